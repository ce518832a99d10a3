#include "viewer/oracles/perf_probe/perf_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include <dozu_du/frame.hpp>
#include <velm_base/utf8.hpp>

#include "viewer/present/diag.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/present/presenter.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::oracles {

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<dozu_du::Rect> region_centre_target(const dozu_du::Frame& frame, bool last, bool menu_only) {
  std::optional<dozu_du::Rect> found;
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (menu_only && region.id.kind() != dozu_du::WidgetKind::MenuTop) continue;
    found = region.rect;
    if (!last) break;
  }
  return found;
}

}  // namespace

PerfHost::PerfHost(PerfProbeSetup setup) : setup_(std::move(setup)) {
  end_ = Clock::time_point::max();
  limit_ = saturating_deadline(setup_.start,
                               std::max(setup_.seconds, static_cast<double>(kPerfLimitFloor.count())));
}

void PerfHost::loop_starting(shell::AppState& app) {
  if (setup_.check) {
    if (!app.redraw_cache) app.redraw_cache = std::make_unique<shell::RedrawCache>();
    app.redraw_cache->check.emplace();
  }
  if (setup_.needs_document && !app.doc) {
    fmt::print(stderr,
               "perf-probe: {}: không mở được tài liệu {} — dừng, không đo trạng thái không-tài-liệu\n",
               perf_scenario_name(setup_.scenario), setup_.file);
    refused_ = true;
    app.exit_requested = true;
    return;
  }
  if (setup_.scenario == PerfScenario::CalibSleep50 || setup_.scenario == PerfScenario::Startup) {
    measuring_ = true;
    return;
  }
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    fmt::print(stderr, "perf-probe: không đăng ký được sự kiện người dùng: {}\n", SDL_GetError());
    refused_ = true;
    app.exit_requested = true;
    return;
  }
  proxy_ = std::make_shared<PumpProxy>(type);
  pumped_ = std::make_shared<std::atomic<std::uint64_t>>(0);
}

void PerfHost::sdl_event(shell::AppState& app, const SDL_Event& event, Instant now) {
  if (!proxy_) return;
  const auto input = synthetic_input_of(event, proxy_->event_type());
  if (!input) return;
  measuring_ = true;
  // A resize blocks the loop for its settling time while the pump goes on
  // posting; the resizes queued meanwhile are superseded, otherwise the
  // queue would grow without end and no frame would ever be drawn.
  const bool stale = std::holds_alternative<input::Resize>(*input) &&
                     static_cast<std::int32_t>(event.user.timestamp - resize_shown_ticks_) < 0;
  if (!verdict_ && !stale) apply(app, *input, now);
  check_end(app, now);
}

void PerfHost::apply(shell::AppState& app, const SyntheticInput& input, Instant now) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, input::Scroll>) {
          shell::on_mouse_wheel(app, shell::MouseWheel{0.0f, e.amount, false}, now);
        } else if constexpr (std::is_same_v<E, input::TypeChar>) {
          std::string text;
          velm_base::append_utf8(text, e.ch);
          shell::on_window_event(app, shell::TextCommitted{text}, now);
        } else if constexpr (std::is_same_v<E, input::ZoomIn>) {
          shell::set_zoom(app, shell::effective_zoom(app) * 1.25f);
        } else if constexpr (std::is_same_v<E, input::ZoomOut>) {
          shell::set_zoom(app, shell::effective_zoom(app) * 0.8f);
        } else if constexpr (std::is_same_v<E, input::MenuClick>) {
          if (const auto rect = region_centre_target(shell::chrome_session(app).frame, false, true)) {
            const float x = (rect->x0 + rect->x1) / 2.0f;
            const float y = (rect->y0 + rect->y1) / 2.0f;
            shell::on_window_event(app, shell::MousePressed{x, y, false, 0}, now);
            shell::on_window_event(app, shell::MouseReleased{x, y}, now);
          }
        } else if constexpr (std::is_same_v<E, input::HomeHover>) {
          if (const auto rect = region_centre_target(shell::chrome_session(app).frame, e.last, false)) {
            shell::on_window_event(
                app, shell::PointerMoved{(rect->x0 + rect->x1) / 2.0f, (rect->y0 + rect->y1) / 2.0f}, now);
          }
        } else if constexpr (std::is_same_v<E, input::Resize>) {
          resize_window(app, e);
        }
      },
      input);
}

void PerfHost::resize_window(shell::AppState& app, const input::Resize& size) {
  SDL_Window* window = SDL_GetKeyboardFocus();
  if (window == nullptr) window = SDL_GetWindowFromID(1);
  if (window == nullptr) return;
  SDL_SetWindowSize(window, static_cast<int>(std::min<std::uint32_t>(size.width, 1 << 15)),
                    static_cast<int>(std::min<std::uint32_t>(size.height, 1 << 15)));
  // The presenter meets the new size before any redraw does: one grey pixel
  // over the whole window, the rest being the presenter's own background.
  std::this_thread::sleep_for(kResizeSettle);
  if (app.presenter && app.window) {
    const auto [width, height] = app.window->inner_size();
    static constexpr std::uint32_t grey = kResizeProbeGrey;
    present::present_in_window(*app.presenter, std::max<std::uint32_t>(width, 1),
                               std::max<std::uint32_t>(height, 1), {&grey, 1, 1, 1});
  }
  resize_shown_ticks_ = SDL_GetTicks();
}

void PerfHost::memory_line(shell::AppState& app, Instant now) {
  if (!app.present_diag || !app.present_diag->writer || !app.presenter) return;
  if (next_memory_line_ && now < *next_memory_line_) return;
  next_memory_line_ = now + kMemoryLinePeriod;
  present::diag_write_fmt(*app.present_diag->writer,
                          present::gpu_mem_line(present::probe_memory_figures(*app.presenter),
                                                present::resident_set_mb(), present::GpuMemKeys::PerfHost));
}

void PerfHost::frame_started(shell::AppState&, Instant now) {
  frame_start_ = now;
  if (setup_.scenario != PerfScenario::CalibSleep50 || painted_ == 0 || verdict_) return;
  // The calibration's frame is the sleep alone, timed as every frame is.
  const auto before = Clock::now();
  std::this_thread::sleep_for(kCalibFrame);
  if (before < end_) samples_.push_back(ms_between(before, Clock::now()));
}

void PerfHost::frame_done(shell::AppState& app, Instant now) {
  if (verdict_) return;
  memory_line(app, now);
  if (++painted_ == 1) {
    // The measuring window opens with the window's first paint, so a slow
    // start (a loaded machine, a large document) does not eat into it; the
    // first paint itself is what "startup" measures.
    end_ = saturating_deadline(now, setup_.seconds);
    // The pump starts with the measuring window. Nobody waits for it: it
    // stops at its deadline or at its first post after the loop has ended.
    if (proxy_)
      std::thread(perf_input_pump, PumpConfig{proxy_, pumped_, setup_.seconds, setup_.size, setup_.scenario})
          .detach();
    if (setup_.scenario == PerfScenario::Startup) {
      samples_.push_back(ms_between(setup_.start, now));
      verdict_ = perf_stats_report(samples_, setup_.scenario, std::nullopt);
      app.exit_requested = true;
      return;
    }
    if (setup_.size && setup_.scenario != PerfScenario::Resize &&
        setup_.scenario != PerfScenario::CalibSleep50) {
      resize_window(app, input::Resize{setup_.size->first, setup_.size->second});
      skip_next_sample_ = true;
    }
  } else if (setup_.scenario != PerfScenario::CalibSleep50 && measuring_ && frame_start_ < end_) {
    // Frames before the one at the asked size are not measured.
    if (!skip_next_sample_) {
      samples_.push_back(ms_between(frame_start_, now));
    } else if (app.window && setup_.size) {
      const auto [width, height] = app.window->inner_size();
      skip_next_sample_ = WindowSize{width, height} != *setup_.size;
    }
  }
  if (setup_.scenario == PerfScenario::CalibSleep50)
    shell::request_redraw(app);  // the next calibration frame
  check_end(app, now);
}

void PerfHost::check_end(shell::AppState& app, Instant now) {
  if (verdict_) return;
  // Before the first paint only the limit ends the probe (with no frame).
  if (painted_ == 0 ? now < limit_ : now < end_) return;
  std::optional<std::uint64_t> pumped;
  if (pumped_) pumped = pumped_->load();
  verdict_ = perf_stats_report(samples_, setup_.scenario, pumped);
  if (setup_.check) verdict_ = report_check(app) && *verdict_;
  app.exit_requested = true;
}

bool PerfHost::report_check(shell::AppState& app) const {
  if (!app.redraw_cache || !app.redraw_cache->check) return false;
  const shell::DamageCheck& c = *app.redraw_cache->check;
  const double share = c.window_pixels == 0 ? 0.0
                                            : 100.0 * static_cast<double>(c.repainted_pixels) /
                                                  static_cast<double>(c.window_pixels);
  fmt::print(
      "DAMAGE-CHECK {} presenter={} frames={} damaged_frames={} repainted={:.2f}% differing_frames={} "
      "differing_pixels={} presented_frames={} presented_differing_pixels={}\n",
      perf_scenario_name(setup_.scenario), app.presenter_line, c.frames, c.damaged_frames, share,
      c.differing_frames, c.differing_pixels, c.presented_frames, c.presented_differing_pixels);
  std::fflush(stdout);
  return c.differing_pixels == 0 && c.presented_differing_pixels == 0 && c.damaged_frames > 0;
}

void PerfHost::loop_ended(shell::AppState&) {
  if (proxy_) proxy_->close();
}

}  // namespace viewer::oracles

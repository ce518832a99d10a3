/*
 * Runs one performance scenario through the event loop's hooks and times its frames. Starting the
 * loop either refuses the run or prepares the channel for synthetic events; the first finished
 * frame opens the measuring window and launches the detached pump. The pump's events return
 * through the loop and are applied as ordinary shell input, while the frame hooks bracket each
 * sample. Input and finished frames both check the deadline, and the first check past it fixes the
 * verdict and requests exit. After that, no more samples or input are taken.
 */
#include "viewer/oracles/perf_probe/perf_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include <dozu_du/frame.hpp>
#include <velm_base/utf8.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/present/diag.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/pointer.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::oracles {

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<dozu_du::Rect> first_menu_top(const dozu_du::Frame& frame) {
  for (const dozu_du::HitRegion& region : frame.regions) {
    if (region.id.kind() == dozu_du::WidgetKind::MenuTop && region.id.index() == 0) return region.rect;
  }
  return std::nullopt;
}

bool start_screen_item(dozu_du::WidgetKind kind) {
  return kind == dozu_du::WidgetKind::Nav || kind == dozu_du::WidgetKind::Template ||
         kind == dozu_du::WidgetKind::Recent;
}

}  // namespace

PointerTarget point_at_target(shell::AppState& app, bool last) {
  const float across = last ? 0.6f : 0.3f;
  if (app.frame.last_frame) {
    std::vector<dozu_du::Rect> items;
    for (const dozu_du::HitRegion& region : shell::chrome_session(app.chrome, app.prefs).frame.regions) {
      if (start_screen_item(region.id.kind())) items.push_back(region.rect);
    }
    // With a single item the first and last targets would coincide and the pointer would not move
    // between them, so that case falls through to the document view.
    if (items.size() >= 2) {
      // Reading order: top edge, then left edge.
      std::ranges::stable_sort(items, [](const dozu_du::Rect& a, const dozu_du::Rect& b) {
        return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
      });
      const dozu_du::Rect& item = last ? items.back() : items.front();
      return {item.x0 + (item.x1 - item.x0) * 0.5f, item.y0 + (item.y1 - item.y0) * 0.5f};
    }
  }
  // The document view, or before any frame the window's inner area.
  const shell::Rect view = shell::document_view(app.frame);
  // For a view starting at x 50 and 1000 wide, the first target lies at x 350 and the last at 650.
  return {view.x0 + view.width() * across, view.y0 + view.height() * 0.3f};
}

std::optional<shell::MonitorArea> largest_monitor(std::span<const shell::MonitorArea> monitors) {
  std::optional<shell::MonitorArea> largest;
  for (const shell::MonitorArea& monitor : monitors) {
    // Widening one side first makes the multiplication run in 64 bits.
    const auto area = [](const shell::MonitorArea& m) { return std::uint64_t{m.width} * m.height; };
    if (!largest || area(monitor) >= area(*largest)) largest = monitor;
  }
  return largest;
}

void resize_to(shell::AppState& app, std::uint32_t width, std::uint32_t height, shell::Instant now) {
  if (!app.frame.window) return;
  if (velm_base::env_switch_is_one(velm_base::EnvSwitch::PerfMoveToLargestMonitor)) {
    if (const auto monitor = largest_monitor(app.frame.window->monitors()))
      app.frame.window->set_outer_position(monitor->x, monitor->y);
  }
  if (app.frame.window->request_inner_size(width, height)) {
    // Applied at once: no resize event follows, so it is recorded here.
    if (!app.timers.resize_burst) app.timers.resize_burst = shell::ResizeBurst{now, now};
    // A burst already open is kept and only its latest moment advances, so a series of resizes
    // stays one burst.
    app.timers.resize_burst->latest = now;
    shell::request_redraw(app.frame);
  }
}

PerfHost::PerfHost(PerfProbeSetup setup) : setup_(std::move(setup)) {
  // The end is unknown until the first paint sets it, so until then no deadline comparison against
  // it can succeed.
  end_ = Clock::time_point::max();
  // Counted from the probe's start, not from the first paint: a 10 second run waits up to 30
  // seconds for its first frame, a 60 second run up to 60.
  limit_ = saturating_deadline(setup_.start,
                               std::max(setup_.seconds, static_cast<double>(kPerfLimitFloor.count())));
}

void PerfHost::loop_starting(shell::AppState& app) {
  if (setup_.check) {
    if (!app.frame.redraw_cache) app.frame.redraw_cache = std::make_unique<shell::RedrawCache>();
    // Begins a fresh set of counters, which report_check reads when the measuring window closes.
    app.frame.redraw_cache->check.emplace();
  }
  // Refusing comes before the proxy is created, so no pump can start. The refused flag tells this
  // apart from a run that was measured and failed.
  if (setup_.needs_document && !app.session.doc) {
    fmt::print(stderr,
               "perf-probe: {}: không mở được tài liệu {} — dừng, không đo trạng thái không-tài-liệu\n",
               perf_scenario_name(setup_.scenario), setup_.file);
    refused_ = true;
    app.frame.exit_requested = true;
    return;
  }
  // These two scenarios take no synthetic input. Without a proxy, sdl_event ignores everything,
  // frame_done starts no pump, and the report gets no pumped count.
  if (setup_.scenario == PerfScenario::CalibSleep50 || setup_.scenario == PerfScenario::Startup) {
    measuring_ = true;
    return;
  }
  // SDL hands out a user event type, or the value -1 when none are left; the type is how sdl_event
  // recognizes the pump's events among the others.
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    fmt::print(stderr, "perf-probe: không đăng ký được sự kiện người dùng: {}\n", SDL_GetError());
    refused_ = true;
    app.frame.exit_requested = true;
    return;
  }
  // The proxy and the counter are shared pointers because the detached pump thread holds them too
  // and may outlive this object.
  proxy_ = std::make_shared<PumpProxy>(type);
  pumped_ = std::make_shared<std::atomic<std::uint64_t>>(0);
}

void PerfHost::sdl_event(shell::AppState& app, const SDL_Event& event, Instant now) {
  if (!proxy_) return;
  const auto input = synthetic_input_of(event, proxy_->event_type());
  if (!input) return;
  // Sampling waits for the first synthetic event, so frames painted before any input are left out.
  measuring_ = true;
  // Input still queued after the verdict is dropped.
  if (!verdict_) apply(app, *input, now);
  // Checked here as well as after each frame, so the probe can end even when an input causes no
  // repaint.
  check_end(app, now);
}

// Input goes through the shell's own handlers and setters, so the frames that follow do the work
// real use would cause. The branch is chosen at compile time for each input type.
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
          // The factors 1.25 here and 0.8 below are reciprocal, so one step in and one step out
          // bring a zoom of 1.0 to 1.25 and back.
          shell::set_zoom(app.frame, app.session, shell::effective_zoom(app.frame, app.session) * 1.25f);
        } else if constexpr (std::is_same_v<E, input::ZoomOut>) {
          shell::set_zoom(app.frame, app.session, shell::effective_zoom(app.frame, app.session) * 0.8f);
        } else if constexpr (std::is_same_v<E, input::MenuClick>) {
          // Menu positions come from the last frame, so without one there is nothing to click.
          // Press and release share the region's centre: a menu from x 10 to 50 is clicked at 30.
          if (!app.frame.last_frame) return;
          if (const auto rect = first_menu_top(shell::chrome_session(app.chrome, app.prefs).frame)) {
            const float x = (rect->x0 + rect->x1) / 2.0f;
            const float y = (rect->y0 + rect->y1) / 2.0f;
            shell::on_window_event(app, shell::MousePressed{x, y, false, 0}, now);
            shell::on_window_event(app, shell::MouseReleased{x, y}, now);
          }
        } else if constexpr (std::is_same_v<E, input::HomeHover>) {
          // Worked out anew for each event, since the items may have moved since the previous
          // frame.
          const PointerTarget target = point_at_target(app, e.last);
          shell::on_window_event(app, shell::PointerMoved{target.x, target.y}, now);
        } else if constexpr (std::is_same_v<E, input::Resize>) {
          // The size arrives as a resize event (X11) or is recorded at once;
          // the frame after it is drawn as any resized window's is.
          resize_to(app, e.width, e.height, now);
        }
      },
      input);
}

// The first call that finds a diagnostics writer and a presenter writes at once; later ones wait
// out the period. After a line at 12 s, calls before 17 s return early.
void PerfHost::memory_line(shell::AppState& app, Instant now) {
  if (!app.frame.present_diag || !app.frame.present_diag->writer || !app.frame.presenter) return;
  if (next_memory_line_ && now < *next_memory_line_) return;
  next_memory_line_ = now + kMemoryLinePeriod;
  present::diag_write_fmt(*app.frame.present_diag->writer,
                          present::gpu_mem_line(present::probe_memory_figures(*app.frame.presenter),
                                                present::resident_set_mb(), present::GpuMemKeys::PerfHost));
}

void PerfHost::frame_started(shell::AppState&, Instant now) {
  // Recorded for every scenario, because frame_done measures from this moment.
  frame_start_ = now;
  // Calibration frames before the first paint are not timed, as the measuring window is not open
  // yet.
  if (setup_.scenario != PerfScenario::CalibSleep50 || painted_ == 0 || verdict_) return;
  // The calibration's frame is the sleep alone, timed as every frame is.
  const auto before = Clock::now();
  std::this_thread::sleep_for(kCalibFrame);
  // What counts is when the sleep began: one started just before the end is kept although it
  // finishes after it.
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
      // Startup has this single sample, from the probe's start to the first paint, and is judged
      // immediately.
      samples_.push_back(ms_between(setup_.start, now));
      verdict_ = perf_stats_report(samples_, setup_.scenario, std::nullopt);
      app.frame.exit_requested = true;
      return;
    }
    // The resize scenario is left out because its pump receives the size as a base; calibration
    // measures only its sleep.
    if (setup_.size && setup_.scenario != PerfScenario::Resize &&
        setup_.scenario != PerfScenario::CalibSleep50) {
      resize_to(app, setup_.size->first, setup_.size->second, now);
      skip_next_sample_ = true;
    }
  } else if (setup_.scenario != PerfScenario::CalibSleep50 && measuring_ && frame_start_ < end_) {
    // Frames before the one at the asked size are not measured.
    if (!skip_next_sample_) {
      samples_.push_back(ms_between(frame_start_, now));
    } else if (app.frame.window && setup_.size) {
      // The flag clears after the frame whose window has the asked size, and sampling resumes with
      // the next one. With 1280 by 720 asked, a frame at 800 by 600 keeps it set.
      const auto [width, height] = app.frame.window->inner_size();
      skip_next_sample_ = WindowSize{width, height} != *setup_.size;
    }
  }
  if (setup_.scenario == PerfScenario::CalibSleep50)
    shell::request_redraw(app.frame);  // the next calibration frame
  // Must follow the sampling above, so that a frame begun before the end and finished after it is
  // still counted in the report.
  check_end(app, now);
}

void PerfHost::check_end(shell::AppState& app, Instant now) {
  // The first verdict stands, and the report is printed once.
  if (verdict_) return;
  // Before the first paint only the limit ends the probe (with no frame).
  if (painted_ == 0 ? now < limit_ : now < end_) return;
  std::optional<std::uint64_t> pumped;
  if (pumped_) pumped = pumped_->load();
  verdict_ = perf_stats_report(samples_, setup_.scenario, pumped);
  // report_check stands on the left so that its line is printed even when the timing verdict has
  // already failed.
  if (setup_.check) verdict_ = report_check(app) && *verdict_;
  app.frame.exit_requested = true;
}

// Fails when the cache or its check is absent, since then nothing was compared.
bool PerfHost::report_check(shell::AppState& app) const {
  if (!app.frame.redraw_cache || !app.frame.redraw_cache->check) return false;
  const shell::DamageCheck& c = *app.frame.redraw_cache->check;
  // The zero test avoids a division by zero when no frame was checked; 250,000 repainted of
  // 1,000,000 window pixels gives 25.00%.
  const double share = c.window_pixels == 0 ? 0.0
                                            : 100.0 * static_cast<double>(c.repainted_pixels) /
                                                  static_cast<double>(c.window_pixels);
  fmt::print(
      "DAMAGE-CHECK {} presenter={} frames={} damaged_frames={} repainted={:.2f}% differing_frames={} "
      "differing_pixels={} presented_frames={} presented_differing_pixels={}\n",
      perf_scenario_name(setup_.scenario), app.frame.presenter_line, c.frames, c.damaged_frames, share,
      c.differing_frames, c.differing_pixels, c.presented_frames, c.presented_differing_pixels);
  std::fflush(stdout);
  // At least one damaged frame is required, so zero differing pixels alone do not pass a run that
  // never exercised partial repainting.
  return c.differing_pixels == 0 && c.presented_differing_pixels == 0 && c.damaged_frames > 0;
}

void PerfHost::loop_ended(shell::AppState&) {
  // Refused, calibration and startup runs have no proxy. Elsewhere the pump may still hold it, so
  // it is closed explicitly and not just released.
  if (proxy_) proxy_->close();
}

}  // namespace viewer::oracles

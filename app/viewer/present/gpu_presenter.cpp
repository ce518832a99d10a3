/*
 * Draws a frame through the GPU backend and decides when to give the GPU up. A call to
 * present_layers sizes surface and source, brings the document texture up to date, builds a scene,
 * renders it under the scratch budgets and shows it. Errors are not thrown: they set the
 * presenter's failed flag or lost_pending, and present_fallback, a separate step, reads these to
 * rebuild the GPU path or switch to the CPU. The presenter's counters and memos carry state
 * between frames, and a process-wide copy of the budgets serves the memory probe.
 */
#include "viewer/present/gpu_presenter.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <velm_base/saturating.hpp>

#include "app_state/journal.hpp"
#include "velm_base/env_switch.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/render/glyph_stamp.hpp"

namespace viewer::present {

namespace {

// The budgets last stored in the process. They outlive the presenter, so the probe can read them
// after a switch to the CPU; all zeros means none were stored yet. Each count is atomic on its
// own, not the array as a whole.
std::array<std::atomic<std::uint32_t>, kBudgetCount> process_budgets{};
// The resize probe's frame count (wrapping) and the size it last probed.
std::atomic<std::uint8_t> resize_probe_count{0};
// Width in the high 32 bits, height in the low 32, so that one exchange both records the new size
// and tells whether it differs from the last.
std::atomic<std::uint64_t> resize_probe_last_size{0};

constexpr std::uint32_t kTileSide = 16;
// A floor for small windows: 800x600 gives 8 * 50 * 38 = 15200 tiles, which is raised to 16384.
constexpr std::uint32_t kMinTiles = 16384;
// The CPU layer of fallback text is never larger than this on a side.
constexpr std::uint32_t kMaxFallbackLayerSide = 16384;
// Limits the journal's copy of the message; the spoken line carries it whole.
constexpr std::size_t kUncapturedMessageChars = 500;

// Reported on the first occurrence and every 60th after.
bool worth_reporting(std::uint32_t count) { return count == 1 || count % 60 == 0; }

// Sums count times element size over the budgets, in 64 bits. With every budget at its ceiling the
// total is 165 MB of 1048576 bytes each.
std::uint64_t budget_bytes(const ScratchBudgets& budgets) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < kBudgetCount; ++i) total += std::uint64_t{budgets[i]} * kBudgetElementBytes[i];
  return total;
}

double mb_of(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Megabytes a report says were used. A count of zero is taken as one element, so an empty report
// still gives 2 * 4 + 2 * 8 + 2 * 24 = 72 bytes. The indices follow kBudgetNames, and blend_spill
// (index 5) is not in the sum.
float used_mb(const ScratchBudgets& used) {
  const auto at_least_one = [](std::uint32_t v) { return std::uint64_t{std::max<std::uint32_t>(v, 1)}; };
  const std::uint64_t bytes = (at_least_one(used[0]) + at_least_one(used[6])) * 4 +
                              (at_least_one(used[1]) + at_least_one(used[3])) * 8 +
                              (at_least_one(used[4]) + at_least_one(used[2])) * 24;
  return static_cast<float>(mb_of(bytes));
}

// A non-zero failed decides alone, whatever the counts say. A budget used exactly to its limit
// still fits.
bool report_fits(const ScratchReport& report, const ScratchBudgets& budgets) {
  if (report.failed != 0) return false;
  for (std::size_t i = 0; i < kBudgetCount; ++i) {
    if (report.used[i] > budgets[i]) return false;
  }
  return true;
}

// Doubles the budgets the report exceeds, up to their ceilings: tiles at 16384 with 20000 used
// become 32768. The step is a doubling however large the need, so a big shortfall takes several
// rounds. If nothing can grow, the result equals the input, and the caller relies on that to stop
// retrying.
ScratchBudgets grown_budgets(const ScratchBudgets& budgets, const ScratchReport& report) {
  ScratchBudgets grown = budgets;
  bool any_over = false;
  for (std::size_t i = 0; i < kBudgetCount; ++i) {
    if (report.used[i] > budgets[i]) {
      any_over = true;
      grown[i] = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{budgets[i]} * 2, kBudgetCeilings[i]));
    }
  }
  // The render failed without naming a budget that was too small, so all of them grow.
  if (!any_over && report.failed != 0) {
    for (std::size_t i = 0; i < kBudgetCount; ++i) {
      grown[i] = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{budgets[i]} * 2, kBudgetCeilings[i]));
    }
  }
  return grown;
}

// Keeps the presenter's budgets and the process-wide copy in step; a change made to one alone
// would make the probe report stale figures.
void store_budgets(GpuPresenter& presenter, const ScratchBudgets& budgets) {
  presenter.budgets = budgets;
  set_process_budgets(budgets);
}

// Counts a dropped frame. A successful render in present_layers sets the count back to zero, so it
// takes four failures in a row to set the failed flag.
void render_failure(GpuPresenter& presenter, std::string_view error) {
  const std::uint32_t count = ++presenter.counters.render_failures;
  if (worth_reporting(count)) {
    presenter.sink.say(
        fmt::format("present_layers: {} render_to_texture lỗi (lần {}, {}) — bỏ khung này, giữ "
                    "nguyên nội dung cũ trên màn hình",
                    kRendererName, count, error));
    presenter.sink.log("gpu_surface_error", {{"kind", "render_to_texture"}, {"count", count}});
  }
  if (count > 3) presenter.failed->store(true);
}

// Closes a measured frame that is accepted. Growth restarts the count, so the next frames are
// measured under the new budgets. Clearing the memos lets the next trouble be logged again even if
// it is the same as the last.
void frame_fits(GpuPresenter& presenter, bool grew) {
  GpuCounters& c = presenter.counters;
  c.frames_since_change = grew ? 0 : velm_base::saturating_add<std::uint32_t>(c.frames_since_change, 1);
  presenter.grown_total_memo.reset();
  presenter.fallback_error_memo.reset();
  presenter.give_up_memo.reset();
}

// The render of one frame under the scratch rules; false when it failed
// and the frame must not be presented.
bool render_with_budgets(GpuPresenter& presenter, const render::GpuScene& scene, render::SceneColour base) {
  GpuCounters& c = presenter.counters;
  GpuBackend& gpu = *presenter.backend;
  // Measuring may make the backend wait for the device, so it is done for counts 0 to 7 after a
  // change and then at each multiple of 60. Other frames take this path, with no report and no
  // retry.
  if (c.frames_since_change >= 8 && c.frames_since_change % 60 != 0) {
    const auto rendered = gpu.render(scene, presenter.budgets.value_or(kBudgetCeilings), base, false);
    if (!rendered) {
      render_failure(presenter, display(rendered.error()));
      return false;
    }
    c.frames_since_change = velm_base::saturating_add<std::uint32_t>(c.frames_since_change, 1);
    return true;
  }
  ScratchBudgets budgets = presenter.budgets.value_or(kBudgetCeilings);
  bool grew = false;
  // At most three renders for one frame, so at most two growths: a budget can reach four times its
  // size here, and the next frame goes on from there.
  for (std::uint32_t attempt = 1; attempt <= 3; ++attempt) {
    const auto rendered = gpu.render(scene, budgets, base, true);
    if (!rendered) {
      // The same error is logged once until a measured frame is accepted and clears the memo.
      if (std::string why = display(rendered.error()); presenter.fallback_error_memo != why) {
        presenter.fallback_error_memo = why;
        presenter.sink.log("gpu_bump_fallback", {{"error", std::move(why)}});
      }
      // The measured render failed, so the frame is tried once more without a report. The frame
      // count stays as it is on this path, so the next frame tries to measure again.
      const auto plain = gpu.render(scene, budgets, base, false);
      if (!plain) {
        render_failure(presenter, display(plain.error()));
        return false;
      }
      return true;
    }
    // A backend that returns no report gives nothing to judge by, and its frame is accepted as it
    // is.
    if (!rendered->has_value() || report_fits(**rendered, budgets)) {
      frame_fits(presenter, grew);
      return true;
    }
    const ScratchReport& report = **rendered;
    presenter.last_used_mb = used_mb(report.used);
    const ScratchBudgets grown = grown_budgets(budgets, report);
    // The budgets that would have to grow are at their ceilings. Another render would end the same
    // way, so this one is kept.
    if (grown == budgets) {
      frame_fits(presenter, grew);
      return true;
    }
    // The last attempt is shown even though it ran out of room. Setting the count to zero makes
    // the next frame a measured one, which can grow the budgets further.
    if (attempt == 3) {
      presenter.sink.say(
          fmt::format("present_layers: gpu_bump_give_up sau {} lượt vẽ — giữ khung hiện tại (có thể "
                      "thiếu một phần), ngân sách bump-buffer vẫn không đủ",
                      attempt));
      if (presenter.give_up_memo != attempt) {
        presenter.give_up_memo = attempt;
        presenter.sink.log("gpu_bump_give_up", {{"attempts", attempt}});
      }
      c.frames_since_change = 0;
      return true;
    }
    const std::uint64_t new_total = budget_bytes(grown);
    // Journals a growth once for each new total, so a repeat of the same step does not fill the
    // journal.
    if (presenter.grown_total_memo != new_total) {
      presenter.grown_total_memo = new_total;
      nlohmann::json which = nlohmann::json::array();
      for (std::size_t i = 0; i < kBudgetCount; ++i) {
        if (grown[i] != budgets[i]) which.push_back(std::string(kBudgetNames[i]));
      }
      presenter.sink.log("gpu_bump_grow", {{"failed", report.failed},
                                           {"from_mb", mb_of(budget_bytes(budgets))},
                                           {"to_mb", mb_of(new_total)},
                                           {"which", which}});
    }
    budgets = grown;
    // Stored before the retry, so that later frames start from the grown budgets even if this one
    // fails.
    store_budgets(presenter, budgets);
    grew = true;
  }
  return true;
}

struct ClampedSize {
  std::uint32_t width;
  std::uint32_t height;
};

// Gives the size the document texture should have; it creates nothing. The device limit is applied
// first and the atlas limit second: under a limit of 16384 a 10000x3000 picture passes the first
// and becomes 8192x3000 at the second. Each clamp is reported once for a presenter. A result
// smaller than the picture also makes the caller send it whole, not in boxes.
ClampedSize ensure_doc_override(GpuPresenter& presenter, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t limit = presenter.max_texture_dim;
  ClampedSize size{std::min(width, limit), std::min(height, limit)};
  if ((size.width != width || size.height != height) && !presenter.doc_device_clamp_said) {
    presenter.doc_device_clamp_said = true;
    presenter.sink.say(
        fmt::format("present: ảnh tài liệu {}x{} vượt max_texture_dimension_2d={} của GPU — kẹp còn "
                    "{}x{}, ảnh có thể bị cắt (ensure_doc_override)",
                    width, height, limit, size.width, size.height));
    presenter.sink.log("gpu_doc_override_clamp", {{"reason", "max_texture_dim"},
                                                  {"w", width},
                                                  {"h", height},
                                                  {"clamped_w", size.width},
                                                  {"clamped_h", size.height}});
  }
  const ClampedSize atlas{std::min(size.width, kMaxDocOverrideDim),
                          std::min(size.height, kMaxDocOverrideDim)};
  if ((atlas.width != size.width || atlas.height != size.height) && !presenter.doc_atlas_clamp_said) {
    presenter.doc_atlas_clamp_said = true;
    presenter.sink.say(
        fmt::format("present: ảnh tài liệu {}x{} vượt giới hạn atlas ảnh của {} "
                    "(MAX_DOC_OVERRIDE_DIM={}) — kẹp còn {}x{}, PHẦN THỪA sẽ không hiện (cửa sổ "
                    "quá lớn cho GPU)",
                    width, height, kRendererName, kMaxDocOverrideDim, atlas.width, atlas.height));
    presenter.sink.log("gpu_doc_override_clamp", {{"reason", "atlas_limit"},
                                                  {"w", width},
                                                  {"h", height},
                                                  {"clamped_w", atlas.width},
                                                  {"clamped_h", atlas.height}});
  }
  return atlas;
}

// The interface text the scene could not show as images, painted on a
// transparent CPU layer the size of the surface.
void add_fallback_layer(GpuPresenter& presenter, render::GpuScene& scene,
                        const std::vector<dozu_du::DrawCmd>& fallback, const ui::painter::Painter& painter) {
  // At least 1, because a surface size of zero would give no layer to paint on.
  const std::uint32_t w = std::clamp<std::uint32_t>(presenter.width, 1, kMaxFallbackLayerSide);
  const std::uint32_t h = std::clamp<std::uint32_t>(presenter.height, 1, kMaxFallbackLayerSide);
  auto layer = render::FramePixmap::make(w, h);
  // Without a layer this text is left out of the frame, and the rest of the scene is still drawn.
  if (!layer) return;
  layer->clear(0);
  for (const dozu_du::DrawCmd& command : fallback) {
    // Commands of other kinds in the list are passed over.
    if (const auto* text = std::get_if<dozu_du::cmd::Text>(&command)) {
      render::paint_ui_text(painter, layer->cairo(), text->s, text->col, text->role, text->at.x, text->at.y);
    }
  }
  auto sprite = std::make_shared<ui::painter::SpritePixels>();
  sprite->width = w;
  sprite->height = h;
  sprite->words = layer->words();
  // Added as the last item, after the document picture and the overlay, at the surface's origin.
  scene.items.emplace_back(render::SceneImage{ui::painter::gpu_image_of(std::move(sprite)), 0.0f, 0.0f});
}

}  // namespace

void GpuPresenterDeleter::operator()(GpuPresenter* presenter) const noexcept { delete presenter; }

// Lines go to standard error and events to the application's journal.
PresentSink default_sink() {
  return {
      [](std::string_view line) { fmt::print(stderr, "{}\n", line); },
      [](std::string_view event, nlohmann::json fields) { app_state::log_event(event, std::move(fields)); }};
}

GpuPresenter::GpuPresenter(std::unique_ptr<GpuBackend> gpu, AdapterFacts adapter, bool vsync_off,
                           PresentSink out)
    : backend(std::move(gpu)), facts(std::move(adapter)), sink(std::move(out)), no_vsync(vsync_off) {
  // Read once and kept. The floor of 1 keeps the later std::min clamps from producing a zero width
  // or height.
  max_texture_dim = std::max<std::uint32_t>(backend->max_texture_dim(), 1);
}

std::string gpu_adapter_line(const AdapterFacts& facts) {
  return fmt::format("gpu name={} backend={} device_type={}", facts.name, facts.backend, facts.device_type);
}

// Cuts after max_chars UTF-8 characters, not bytes, so a character is not split. The ellipsis is
// added only when something was cut: "añb" with a limit of 2 gives "añ…", and with 3 it comes back
// unchanged.
std::string diag_text_prefix(std::string_view text, std::size_t max_chars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A continuation byte (binary 10xxxxxx) belongs to the character before it and is not counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == max_chars) return std::string(text.substr(0, i)) + "…";
    ++count;
  }
  return std::string(text);
}

// The end of the road for this presenter. It is also called for errors the backend returns from
// configuring, creating textures, uploading and showing. The flag set here makes present_layers
// stop and present_fallback switch to the CPU without trying a rebuild.
void on_gpu_uncaptured_error(GpuPresenter& presenter, std::string_view message) {
  presenter.sink.say(
      fmt::format("present: GPU uncaptured error ({}) — chuyển hẳn sang --cpu-present", message));
  presenter.sink.log("gpu_uncaptured_error",
                     {{"message", diag_text_prefix(message, kUncapturedMessageChars)}});
  presenter.failed->exchange(true);
}

// Starting budgets for a surface size, in the order of kBudgetNames. The sides are rounded up to
// 16-pixel tiles: 1920x1080 is 120 x 68 tiles, times 8 is 65280 for tiles, four times that
// (261120) for lines, seg_counts and segments, and sixteen times (1044480) for ptcl. The 64-bit
// products are capped before they are narrowed, and no result is above its ceiling.
ScratchBudgets candidate_budgets(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t tiles = std::uint64_t{8} * ((std::uint64_t{width} + kTileSide - 1) / kTileSide) *
                              ((std::uint64_t{height} + kTileSide - 1) / kTileSide);
  const std::uint64_t t = std::max<std::uint64_t>(tiles, kMinTiles);
  const auto f = static_cast<std::uint32_t>(std::min<std::uint64_t>(t, 2097152));
  const auto e = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{4} * f, 2097152));
  const auto g = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{16} * f, 8388608));
  return {65536, f, e, e, e, 65536, g};
}

ScratchBudgets current_scratch_budgets() {
  ScratchBudgets out{};
  for (std::size_t i = 0; i < kBudgetCount; ++i) out[i] = process_budgets[i].load();
  return out;
}

void set_process_budgets(const ScratchBudgets& budgets) {
  for (std::size_t i = 0; i < kBudgetCount; ++i) process_budgets[i].store(budgets[i]);
}

// Brings budgets and surface to a window size. A side of zero counts as 1, and both sides are
// clamped to the device limit. The budgets are settled before the early return, so they are
// checked even when the surface needs nothing.
void gpu_reconfigure(GpuPresenter& presenter, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t want_w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t want_h = std::max<std::uint32_t>(height, 1);
  const std::uint32_t w = std::min(want_w, presenter.max_texture_dim);
  const std::uint32_t h = std::min(want_h, presenter.max_texture_dim);
  if ((w != want_w || h != want_h) && !presenter.window_clamp_said) {
    presenter.window_clamp_said = true;
    presenter.sink.say(
        fmt::format("present: cửa sổ {}x{} vượt max_texture_dimension_2d={} của GPU — kẹp còn "
                    "{}x{}, ảnh có thể lệch góc (build_matched_frame)",
                    want_w, want_h, presenter.max_texture_dim, w, h));
  }
  const ScratchBudgets candidate = candidate_budgets(w, h);
  if (!presenter.budgets) {
    store_budgets(presenter, candidate);
    presenter.counters.frames_since_change = 0;
  } else {
    ScratchBudgets merged = *presenter.budgets;
    // Takes the larger of each pair, so budgets that grew under load are not lost when the window
    // shrinks.
    for (std::size_t i = 0; i < kBudgetCount; ++i) merged[i] = std::max(merged[i], candidate[i]);
    if (merged != *presenter.budgets) {
      store_budgets(presenter, merged);
      presenter.counters.frames_since_change = 0;
    }
  }
  // An unchanged size is skipped only while configured is set; clearing that flag is how a caller
  // forces the surface to be configured again at the same size.
  if (presenter.configured && presenter.width == w && presenter.height == h) return;
  const std::uint32_t count = ++presenter.counters.reconfigure;
  if (worth_reporting(count)) {
    presenter.sink.log("gpu_reconfigure",
                       {{"from_w", presenter.width}, {"from_h", presenter.height}, {"to_w", w}, {"to_h", h}});
  }
  // Set after the log line, which needs the old size, and before the configuring, so the size
  // asked for is kept even if that fails.
  presenter.width = w;
  presenter.height = h;
  if (const auto done = presenter.backend->configure_surface(w, h, presenter.no_vsync); !done) {
    on_gpu_uncaptured_error(presenter, display(done.error()));
    return;
  }
  presenter.configured = true;
}

// Makes the source texture match the size given and does nothing when it does already. The size is
// recorded only after success, because read-back and the memory figures take source_size as that
// of a real texture.
void ensure_src(GpuPresenter& presenter, std::uint32_t width, std::uint32_t height) {
  if (presenter.source_size == std::pair{width, height}) return;
  const std::uint32_t count = ++presenter.counters.ensure_src;
  if (worth_reporting(count)) presenter.sink.log("gpu_ensure_src", {{"w", width}, {"h", height}});
  if (const auto made = presenter.backend->ensure_source(width, height); !made) {
    on_gpu_uncaptured_error(presenter, display(made.error()));
    return;
  }
  presenter.source_size = std::pair{width, height};
}

// Returns true only when there is a surface texture to draw on; otherwise the frame is dropped. It
// leads to one of three recoveries: configuring again (outdated), a rebuild by present_fallback
// (lost), or simply the next frame (timeout, occluded, validation).
bool acquire_surface_texture(GpuPresenter& presenter) {
  GpuCounters& c = presenter.counters;
  switch (presenter.backend->acquire()) {
    case AcquireOutcome::Success:
    case AcquireOutcome::Suboptimal:
      // Only a successful acquire ends a run of losses, so the limit below counts losses in a row.
      c.lost = 0;
      c.outdated = 0;
      presenter.lost_pending = false;
      return true;
    case AcquireOutcome::Timeout:
      if (worth_reporting(++c.timeouts)) {
        presenter.sink.say(fmt::format("present: GPU surface timeout (lần {}) — bỏ khung này", c.timeouts));
        presenter.sink.log("gpu_surface_error", {{"kind", "timeout"}, {"count", c.timeouts}});
      }
      return false;
    case AcquireOutcome::Occluded:
      return false;
    case AcquireOutcome::Outdated:
      if (worth_reporting(++c.outdated)) {
        presenter.sink.log("gpu_surface_error", {{"kind", "outdated"}, {"count", c.outdated}});
      }
      // The size has not changed, so without this gpu_reconfigure would return early and leave the
      // outdated surface in place.
      presenter.configured = false;
      gpu_reconfigure(presenter, presenter.width, presenter.height);
      return false;
    case AcquireOutcome::Lost:
      ++c.lost;
      presenter.sink.say(fmt::format("present: GPU surface lost (lần {}/{}) — dựng lại", c.lost, 3));
      presenter.sink.log("gpu_surface_error", {{"kind", "lost"}, {"count", c.lost}});
      // Losses one to three ask for a rebuild. The fourth in a row sets the failed flag, and the
      // presenter goes to the CPU.
      if (c.lost <= 3) {
        presenter.lost_pending = true;
      } else {
        presenter.failed->store(true);
      }
      return false;
    case AcquireOutcome::Validation:
      if (worth_reporting(++c.validation)) {
        presenter.sink.say(
            fmt::format("present: GPU surface validation error (lần {}) — bỏ khung này", c.validation));
        presenter.sink.log("gpu_surface_error", {{"kind", "validation"}, {"count", c.validation}});
      }
      return false;
  }
  return false;
}

bool resize_probe_switched_on() { return velm_base::env_switch_is_one(velm_base::EnvSwitch::GpuResizeProbe); }

// Compares one pixel of the rendered source with the same pixel of the document picture, to show
// whether the picture lands where it should after a resize. It changes nothing in the frame. The
// read-back waits for the device, so the cheap checks come first.
void gpu_resize_probe(GpuPresenter& presenter, const LayersInput& input) {
  if (!presenter.source_size || input.doc.words == nullptr) return;
  const std::uint32_t sw = presenter.width;
  const std::uint32_t sh = presenter.height;
  // The point is 20 pixels in from the picture's left edge and 20 up from its bottom, but at least
  // 20 below its top: a height of 600 gives row 580, a height of 30 gives row 20. Signed 64-bit
  // sums keep a negative offset or a height under 20 from wrapping.
  const std::int64_t px = std::int64_t{input.doc_x} + 20;
  const std::int64_t py =
      std::int64_t{input.doc_y} + std::max<std::int64_t>(20, std::int64_t{input.doc.height} - 20);
  if (px < 0 || py < 0 || px >= sw || py >= sh) {
    presenter.sink.say(
        fmt::format("gpu_resize_probe: size={}x{} doc_offset=({}, {}) doc={}x{} — điểm thăm dò ({},{}) NGOÀI "
                    "surface, bỏ qua "
                    "khung này",
                    sw, sh, input.doc_x, input.doc_y, input.doc.width, input.doc.height, px, py));
    return;
  }
  if (sw >= (1u << 30)) return;
  const auto [source_w, source_h] = *presenter.source_size;
  const auto pixels = presenter.backend->read_source();
  if (!pixels || pixels->size() < std::size_t{source_w} * source_h) {
    presenter.sink.say(
        fmt::format("gpu_resize_probe: size={}x{} — doc lai src that bai (timeout/poll loi)", sw, sh));
    return;
  }
  const std::int64_t dx = px - input.doc_x;
  const std::int64_t dy = py - input.doc_y;
  // Keeps both indexes below in bounds. A picture less than 21 pixels high or wide ends here
  // without a message.
  if (px >= source_w || py >= source_h || dx < 0 || dy < 0 || dx >= input.doc.width ||
      dy >= input.doc.height) {
    return;
  }
  const std::uint32_t gpu = (*pixels)[static_cast<std::size_t>(py) * source_w + static_cast<std::size_t>(px)];
  const std::uint32_t doc =
      input.doc.words[static_cast<std::size_t>(dy) * input.doc.stride_words + static_cast<std::size_t>(dx)];
  const auto channel = [](std::uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xFF); };
  bool match = true;
  // Colours may differ by up to 23 in each channel: 200 matches 223 but not 224. Alpha is not
  // compared.
  for (const int shift : {16, 8, 0})
    match = match && std::abs(channel(gpu, shift) - channel(doc, shift)) < 24;
  const std::uint8_t previous = resize_probe_count.fetch_add(1);
  const std::uint64_t size_key = (std::uint64_t{sw} << 32) | sh;
  const std::uint64_t previous_size = resize_probe_last_size.exchange(size_key);
  // Speaks on the first probe, at each multiple of 30 of the 8-bit count, at a new size and on a
  // mismatch. The count wraps from 255 to 0, so 240 is followed by 0 after 16 probes.
  if (previous % 30 == 0 || previous_size != size_key || !match) {
    presenter.sink.say(
        fmt::format("gpu_resize_probe: size={}x{} doc_offset=({}, {}) point=({},{}) gpu_px=({}, {}, {}) "
                    "doc_px=({}, {}, {}) "
                    "match={}",
                    sw, sh, input.doc_x, input.doc_y, px, py, channel(gpu, 16), channel(gpu, 8),
                    channel(gpu, 0), channel(doc, 16), channel(doc, 8), channel(doc, 0), match));
  }
  if (!match) {
    presenter.sink.log("gpu_resize_probe_mismatch", {{"sw", sw},
                                                     {"sh", sh},
                                                     {"doc_offset_x", input.doc_x},
                                                     {"doc_offset_y", input.doc_y},
                                                     {"point_x", px},
                                                     {"point_y", py},
                                                     {"gpu_r", channel(gpu, 16)},
                                                     {"gpu_g", channel(gpu, 8)},
                                                     {"gpu_b", channel(gpu, 0)},
                                                     {"doc_r", channel(doc, 16)},
                                                     {"doc_g", channel(doc, 8)},
                                                     {"doc_b", channel(doc, 0)}});
  }
}

// Returns whether the document picture was uploaded in this call, not whether the frame reached
// the screen: a frame can fail to render or be shown after its upload and still return true.
bool present_layers(GpuPresenter& presenter, const LayersInput& input) {
  if (!presenter.configured) gpu_reconfigure(presenter, presenter.width, presenter.height);
  // Configuring the surface or making the source reports failure through this flag, so it is read
  // again after each.
  if (presenter.failed->load()) return false;
  ensure_src(presenter, presenter.width, presenter.height);
  if (presenter.failed->load()) return false;

  bool uploaded = false;
  const bool has_doc = input.doc.words != nullptr && input.doc.width > 0 && input.doc.height > 0;
  // The picture's changed boxes, when only they changed in it (after its
  // scrolled area moved, when it did).
  std::optional<std::span<const render::PixelBox>> doc_changed;
  bool doc_shifted = false;
  if (has_doc) {
    const ClampedSize size = ensure_doc_override(presenter, input.doc.width, input.doc.height);
    bool recreated = false;
    // A texture of a new size holds none of the picture, so recreated forces a whole upload even
    // when the picture itself is not dirty.
    if (presenter.doc_size != std::pair{size.width, size.height}) {
      if (const auto made = presenter.backend->ensure_doc_texture(size.width, size.height); !made) {
        on_gpu_uncaptured_error(presenter, display(made.error()));
        return false;
      }
      presenter.doc_size = std::pair{size.width, size.height};
      recreated = true;
    }
    if (input.doc_dirty || recreated) {
      // Sending boxes alone is right only if the texture already holds the rest: it must not be
      // new, a whole upload must have succeeded with no failure since, and the picture must not be
      // clamped.
      bool in_part = input.doc_damage && !recreated && presenter.doc_whole_sent &&
                     size.width == input.doc.width && size.height == input.doc.height;
      // A scrolled picture moves in the texture first; a texture that
      // cannot move takes the picture whole.
      if (in_part && input.doc_scroll) {
        doc_shifted = presenter.backend->shift_doc(*input.doc_scroll);
        in_part = doc_shifted;
      }
      if (in_part) doc_changed = *input.doc_damage;
      if (in_part && !doc_shifted && input.doc_damage->empty()) {
        // Nothing changed: a frame of the picture alone that reached the
        // screen stays there.
        if (input.frame == nullptr && presenter.last_frame_shown) return false;
      } else {
        const auto sent = in_part ? presenter.backend->upload_doc_boxes(input.doc, size.width, size.height,
                                                                        *input.doc_damage)
                                  : presenter.backend->upload_doc(input.doc, size.width, size.height);
        if (!sent) {
          // After a failed upload the texture's contents are not known, so the next one must be
          // whole.
          presenter.doc_whole_sent = false;
          on_gpu_uncaptured_error(presenter, display(sent.error()));
          return false;
        }
        presenter.doc_whole_sent = true;
        uploaded = true;
      }
    }
  }
  // Cleared before any drawing, so each exit below that shows nothing leaves it false and the
  // shortcut for an unchanged picture is not taken next time.
  presenter.last_frame_shown = false;
  // A scene of the picture alone, where the last one put it, changes only
  // where the picture did (an unchanged picture there changes nothing).
  const bool doc_alone = has_doc && input.frame == nullptr;
  const std::pair<std::int32_t, std::int32_t> doc_at{input.doc_x, input.doc_y};
  std::optional<std::vector<render::PixelBox>> source_damage;
  std::optional<render::ScrolledArea> source_shift;
  // An empty list and no list mean opposite things to the backend: empty says nothing changes,
  // none says all of it does. A dirty picture that was sent whole has no boxes and so falls to
  // none.
  if (doc_alone && presenter.doc_alone_at == doc_at && (doc_changed || !input.doc_dirty)) {
    source_damage.emplace();
    if (doc_changed) {
      // From picture to source coordinates: with the picture at (100, 50), the box (10, 20)-(30,
      // 40) becomes (110, 70)-(130, 90).
      for (const render::PixelBox& box : *doc_changed)
        source_damage->push_back(
            {box.x0 + input.doc_x, box.y0 + input.doc_y, box.x1 + input.doc_x, box.y1 + input.doc_y});
    }
    if (doc_shifted) {
      // Only the edges are moved by the picture's offset; the scroll distance is a difference and
      // stays the same.
      render::ScrolledArea area = *input.doc_scroll;
      area.x0 += input.doc_x;
      area.x1 += input.doc_x;
      area.y0 += input.doc_y;
      area.y1 += input.doc_y;
      source_shift = area;
    }
  }
  // Forgotten until the render below succeeds. After a failed render the source cannot be taken to
  // hold the last picture, and the next frame is drawn in full.
  presenter.doc_alone_at.reset();
  presenter.backend->next_frame_shift(source_shift);
  presenter.backend->next_frame_damage(std::move(source_damage));

  render::GpuScene scene;
  std::vector<dozu_du::DrawCmd> fallback;
  if (input.frame != nullptr && input.painter != nullptr) {
    const std::span<const dozu_du::DrawCmd> all = input.frame->commands;
    // Splits the interface commands around the document picture. With 100 commands and a mark at
    // 80, the first 80 go below it and the last 20 above; without a mark all go below. The mark is
    // held to the list's length so that the spans stay valid.
    const std::size_t mark =
        input.frame->overlay_mark ? std::min(input.frame->overlay_mark->commands, all.size()) : all.size();
    render::build_gpu_scene(scene, all.first(mark), *input.painter, fallback);
    if (has_doc) scene.items.emplace_back(render::SceneDocImage{input.doc_x, input.doc_y});
    if (input.with_overlay) render::build_gpu_scene(scene, all.subspan(mark), *input.painter, fallback);
    if (!fallback.empty()) add_fallback_layer(presenter, scene, fallback, *input.painter);
  } else if (has_doc) {
    scene.items.emplace_back(render::SceneDocImage{input.doc_x, input.doc_y});
  }

  GpuCounters& c = presenter.counters;
  if (presenter.doc_stamp) {
    // A stamp that differs, appears or goes away means other content, whose needs are not known,
    // so measuring starts over. With no stamp before or now the count runs on.
    if (!(input.has_doc_stamp && *presenter.doc_stamp == input.doc_stamp)) c.frames_since_change = 0;
  } else if (input.has_doc_stamp) {
    c.frames_since_change = 0;
  }
  presenter.doc_stamp = input.has_doc_stamp ? std::optional(input.doc_stamp) : std::nullopt;

  if (!render_with_budgets(presenter, scene, input.base)) return uploaded;
  if (doc_alone) presenter.doc_alone_at = doc_at;
  c.render_failures = 0;
  // The render can return success while an error arrives by another route and sets the flag, so it
  // is checked once more before anything is shown.
  if (presenter.failed->load()) {
    presenter.sink.say(
        "present_layers: GPU uncaptured error trong lúc render (kênh phụ) — bỏ khung RÁC này, không trình "
        "lên màn "
        "hình");
    return uploaded;
  }
  // Must run between the render and the showing, while the source holds this frame.
  if (resize_probe_switched_on()) gpu_resize_probe(presenter, input);
  // The window's pixels of a picture at the origin may come from the picture itself.
  const std::optional<FrameView> picture =
      has_doc && input.doc_x == 0 && input.doc_y == 0 ? std::optional(input.doc) : std::nullopt;
  // True means the window already has the frame, so the acquire and the copy are skipped.
  if (const auto shown = presenter.backend->show_changed_boxes(picture); !shown) {
    on_gpu_uncaptured_error(presenter, display(shown.error()));
    return uploaded;
  } else if (*shown) {
    presenter.last_frame_shown = true;
    return uploaded;
  }
  if (acquire_surface_texture(presenter)) {
    if (const auto shown = presenter.backend->blit_and_present(); !shown) {
      on_gpu_uncaptured_error(presenter, display(shown.error()));
    } else {
      presenter.last_frame_shown = true;
    }
  }
  return uploaded;
}

// Prefers what the window system holds; failing that, the source texture, which is what was
// rendered and may not have been shown yet.
std::optional<ShownPixels> gpu_shown_pixels(GpuPresenter& presenter) {
  if (auto shown = presenter.backend->read_window()) return shown;
  if (!presenter.source_size) return std::nullopt;
  const auto pixels = presenter.backend->read_source();
  const auto [width, height] = *presenter.source_size;
  if (!pixels || pixels->size() < std::size_t{width} * height) return std::nullopt;
  ShownPixels out{*pixels, width, height};
  out.words.resize(std::size_t{width} * height);
  // Drops the alpha byte of the source's words: 0xFF102030 becomes 0x00102030.
  for (std::uint32_t& word : out.words) word &= 0x00FFFFFFu;
  return out;
}

// Figures worked out from sizes, not asked of the device. A texture counts four bytes a pixel, so
// 1920x1080 is about 7.9 MB, and one not made yet counts as 0. The scratch figures stay unset
// until there are budgets or a report.
GpuMemoryFigures gpu_memory_figures(const GpuPresenter& presenter) {
  const auto texture_mb = [](const std::optional<std::pair<std::uint32_t, std::uint32_t>>& size) {
    return size ? mb_of(std::uint64_t{size->first} * size->second * 4) : 0.0;
  };
  GpuMemoryFigures figures;
  figures.atlas_width = figures.atlas_height =
      std::min(kAtlasSide, std::max<std::uint32_t>(presenter.max_texture_dim, 1));
  figures.source_mb = texture_mb(presenter.source_size);
  figures.doc_mb = texture_mb(presenter.doc_size);
  if (presenter.budgets) figures.scratch_budget_mb = mb_of(budget_bytes(*presenter.budgets));
  if (presenter.last_used_mb) figures.scratch_used_mb = static_cast<double>(*presenter.last_used_mb);
  return figures;
}

GpuMemoryFigures probe_memory_figures(const Presenter& presenter) {
  GpuMemoryFigures figures;
  if (presenter.kind == PresentKind::Gpu && presenter.gpu) figures = gpu_memory_figures(*presenter.gpu);
  const ScratchBudgets budgets = current_scratch_budgets();
  const std::uint64_t bytes = budget_bytes(budgets);
  // Replaces the presenter's own figure with the process-wide one, so that there is a value under
  // CPU presenting too, once a GPU presenter has stored budgets.
  figures.scratch_budget_mb = bytes == 0 ? std::nullopt : std::optional(mb_of(bytes));
  return figures;
}

// Acts on what the last frames left behind: the failed flag leads to the CPU, a pending loss to
// one rebuild and, if that fails, to the CPU. With neither set it does nothing.
void present_fallback(Presenter& presenter) {
  if (presenter.kind != PresentKind::Gpu || !presenter.gpu) return;
  GpuPresenter& gpu = *presenter.gpu;
  const bool failed = gpu.failed->load();
  if (!failed && !gpu.lost_pending) return;
  // Everything needed later is copied out here, because the reset below destroys the presenter
  // that gpu refers to.
  const std::uint32_t width = gpu.width;
  const std::uint32_t height = gpu.height;
  const std::uint32_t losses = gpu.counters.lost;
  const bool no_vsync = gpu.no_vsync;
  const bool force_gpu = no_vsync || velm_base::env_switch_is_one(velm_base::EnvSwitch::ForceGpu);
  const GpuPresenter::Rebuild rebuild = gpu.rebuild;
  const GpuPresenter::MakeCpu make_cpu = gpu.make_cpu;
  const PresentSink sink = gpu.sink;

  // The old surface and device go before anything new is made.
  presenter.kind = PresentKind::Dead;
  presenter.gpu.reset();

  // If no CPU presenter can be made, kind stays Dead and nothing more is presented.
  const auto to_cpu = [&] {
    auto cpu = make_cpu ? make_cpu() : std::unexpected(window_failed("", "no window"));
    if (!cpu) {
      sink.say(fmt::format(
          "present: --cpu-present cũng thất bại ({}) — không còn đường present nào, bỏ khung", cpu.error()));
      return;
    }
    presenter.cpu = std::move(*cpu);
    presenter.kind = PresentKind::Cpu;
  };
  // Checked before the loss: when both are set, the GPU is not rebuilt.
  if (failed) {
    sink.say("present: GPU báo lỗi không phục hồi được — hạ hẳn về --cpu-present từ khung này");
    to_cpu();
    return;
  }
  auto rebuilt = rebuild ? rebuild(no_vsync, force_gpu) : std::unexpected(window_failed("", "no window"));
  if (!rebuilt) {
    sink.say(fmt::format("present: dựng lại GPU thất bại ({}) — chuyển hẳn CPU", rebuilt.error()));
    to_cpu();
    return;
  }
  presenter.gpu = std::move(*rebuilt);
  // Without the carried count each rebuild would start again from zero, and a surface that keeps
  // getting lost would be rebuilt without end.
  presenter.gpu->counters.lost = losses;
  // If configuring fails here, the new presenter's failed flag is set, and the next call of this
  // function moves to the CPU.
  gpu_reconfigure(*presenter.gpu, width, height);
  presenter.kind = PresentKind::Gpu;
}

}  // namespace viewer::present

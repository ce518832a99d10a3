#pragma once
// The GPU presenter: a frame's draw commands become a scene rendered into a
// source texture over the document picture, copied onto the window's surface
// and shown. It owns the surface-acquisition rules, the scratch budgets of
// the renderer and the journal events of the GPU path; `present_fallback`
// acts between frames on what went wrong (a rebuild after a lost surface,
// the CPU presenter for good after an unrecoverable error).

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dozu_du/frame.hpp"
#include "viewer/present/diag.hpp"
#include "viewer/present/gpu_backend.hpp"
#include "viewer/present/presenter.hpp"
#include "viewer/ui/painter/painter.hpp"

struct SDL_Window;

namespace viewer::present {

// Where the presenter's standard-error lines and journal events go (tests
// catch them here).
struct PresentSink {
  std::function<void(std::string_view line)> say;
  std::function<void(std::string_view event, nlohmann::json fields)> log;
};
PresentSink default_sink();

struct GpuCounters {
  std::uint32_t ensure_src = 0;
  std::uint32_t reconfigure = 0;
  std::uint32_t timeouts = 0;
  std::uint32_t outdated = 0;
  std::uint32_t lost = 0;
  std::uint32_t validation = 0;
  std::uint32_t render_failures = 0;
  std::uint32_t frames_since_change = 0;
};

class GpuPresenter {
 public:
  // Rebuilds a GPU presenter for the same window (after a lost surface).
  using Rebuild = std::function<std::expected<GpuPresenterBox, PresentError>(bool no_vsync, bool force_gpu)>;
  using MakeCpu = std::function<std::expected<CpuPresenter, PresentError>()>;

  GpuPresenter(std::unique_ptr<GpuBackend> backend, AdapterFacts facts, bool no_vsync, PresentSink sink);

  std::unique_ptr<GpuBackend> backend;
  AdapterFacts facts;
  PresentSink sink;
  bool no_vsync = false;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool configured = false;
  std::uint32_t max_texture_dim = 1;
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
  bool lost_pending = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> source_size;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> doc_size;
  std::optional<ScratchBudgets> budgets;
  std::optional<float> last_used_mb;
  GpuCounters counters;
  std::optional<std::uint64_t> doc_stamp;
  std::optional<std::uint64_t> grown_total_memo;
  std::optional<std::string> fallback_error_memo;
  std::optional<std::uint32_t> give_up_memo;
  // The document texture holds a whole picture sent earlier, and the last
  // frame reached the screen: a frame then sends only what changed.
  bool doc_whole_sent = false;
  bool last_frame_shown = false;
  // Where the last scene rendered, the picture alone, put it: a frame of
  // the picture alone at the same place renders only its changed boxes.
  std::optional<std::pair<std::int32_t, std::int32_t>> doc_alone_at;
  bool window_clamp_said = false;
  bool doc_device_clamp_said = false;
  bool doc_atlas_clamp_said = false;
  // How the fallback policy replaces this presenter.
  Rebuild rebuild;
  MakeCpu make_cpu;
};

// Builds the GPU presenter for the window over Vulkan: instance, surface,
// adapter (a software one only with `force_gpu`), device, surface format,
// blitter and renderer. The error text names the failing step.
std::expected<GpuPresenterBox, PresentError> gpu_presenter_new(SDL_Window* window, bool no_vsync,
                                                               bool force_gpu);

// Writes "presenter_init" once per process: the GPU kind with its adapter
// line, or the CPU kind with the rejected adapter's facts when given.
bool log_presenter_init(PresentKind kind, const std::optional<AdapterFacts>& facts,
                        std::optional<std::string_view> note);

std::string gpu_adapter_line(const AdapterFacts& facts);

// The first `max_chars` Unicode scalar values and "…", or the whole text.
std::string diag_text_prefix(std::string_view text, std::size_t max_chars);

// An error the GPU reported outside any frame's own checks: said, journalled
// ("gpu_uncaptured_error", message cut at 500 characters) and `failed` set.
void on_gpu_uncaptured_error(GpuPresenter& presenter, std::string_view message);

// The candidate budgets of a surface of this size.
ScratchBudgets candidate_budgets(std::uint32_t width, std::uint32_t height);
// The process-wide budgets, as last set by a presenter (zeros before).
ScratchBudgets current_scratch_budgets();
void set_process_budgets(const ScratchBudgets& budgets);

void gpu_reconfigure(GpuPresenter& presenter, std::uint32_t width, std::uint32_t height);
void ensure_src(GpuPresenter& presenter, std::uint32_t width, std::uint32_t height);
// True when a texture was acquired and the frame may be presented.
bool acquire_surface_texture(GpuPresenter& presenter);

// The frame's inputs besides the presenter.
struct LayersInput {
  FrameView doc;  // the document picture (may be empty)
  std::int32_t doc_x = 0;
  std::int32_t doc_y = 0;
  bool has_doc_stamp = false;
  std::uint64_t doc_stamp = 0;
  bool doc_dirty = false;
  // What changed in the picture since the last frame (none: all of it).
  std::optional<std::span<const render::PixelBox>> doc_damage;
  // With the damage: the picture's area whose pixels moved before the
  // damaged boxes changed (picture pixels).
  std::optional<render::ScrolledArea> doc_scroll;
  const dozu_du::Frame* frame = nullptr;  // the interface's draw commands
  bool with_overlay = false;              // draw the frame's overlay part above the picture
  const ui::painter::Painter* painter = nullptr;
  render::SceneColour base{0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1.0f};
};

// The debugging probe of a rendered frame (VELM_GPU_RESIZE_PROBE=1): one pixel
// near the document picture's bottom-left corner read back from the source
// texture and compared with the picture; said on the first probe, every
// 30th, on a new size and on a mismatch (which is also journalled).
void gpu_resize_probe(GpuPresenter& presenter, const LayersInput& input);
bool resize_probe_switched_on();

// Renders and presents one frame; true when the document picture was uploaded.
bool present_layers(GpuPresenter& presenter, const LayersInput& input);

// What the window shows, else what the source texture holds, for the
// damaged-band check.
std::optional<ShownPixels> gpu_shown_pixels(GpuPresenter& presenter);

// What the presenter holds on the GPU, for the diagnostics.
GpuMemoryFigures gpu_memory_figures(const GpuPresenter& presenter);

// The figures the performance host writes for any presenter: the GPU
// presenter's own (zeros and no scratch use for any other), with the scratch
// budget read from the process-wide cells, absent while no presenter set them.
GpuMemoryFigures probe_memory_figures(const Presenter& presenter);

// Acts on `failed` / `lost_pending` after a GPU frame: rebuild, CPU or dead.
void present_fallback(Presenter& presenter);

}  // namespace viewer::present

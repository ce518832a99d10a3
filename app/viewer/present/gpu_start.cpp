/*
 * Starts the presenter of a window and, for the probe, times the same start-up in stages. Vulkan
 * is tried first, then OpenGL ES when Vulkan yields no instance, surface or adapter, and the CPU
 * presenter when no GPU presenter comes out; once Vulkan has an adapter, a later failure skips
 * OpenGL ES. The probe runs the Vulkan steps in the same order, but it accepts a software adapter
 * and builds no presenter, so a change of order has to be made in both paths. Errors travel up as
 * PresentError values and become text where they are printed or journalled.
 */
#include "viewer/present/gpu_start.hpp"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "velm_base/env_switch.hpp"
#include "viewer/present/diag.hpp"
#include "viewer/present/gles_gpu.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/present/vulkan_gpu.hpp"

namespace viewer::present {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kProbeWidth = 1024;
constexpr std::uint32_t kProbeHeight = 768;
// Instance, adapter, device, blitter, renderer and first frame. A stage added or removed has to
// change this number too, or `total` fails the run.
constexpr int kStages = 6;

// The shift by 20 gives whole mebibytes: 52,428,800 bytes print as 50. The flush puts the line out
// as soon as its stage ends, so a reader on a pipe still has it if a later stage hangs or crashes.
void stage_line(std::string_view stage, const AdapterFacts& facts, Clock::duration took) {
  const nlohmann::json line = {
      {"adapter", facts.name}, {"backend", facts.backend},         {"device_type", facts.device_type},
      {"ms", whole_ms(took)},  {"rss_mb", resident_bytes() >> 20}, {"stage", std::string(stage)}};
  fmt::print("{}\n", app_state::compact_json(line));
  std::fflush(stdout);
}

int probe_failure(std::string_view text) {
  fmt::print(stderr, "--gpu-probe-init: {}\n", text);
  return 1;
}

int probe_failure(const PresentError& error) { return probe_failure(display(error)); }

}  // namespace

// The first two numbers of statm count pages, total and then resident; `size` is read only to get
// past the first. With 4,096-byte pages, 2,560 resident pages give 10,485,760 bytes.
std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * static_cast<std::uint64_t>(page) : 0;
}

namespace {

// Journals the refusal at once as well as building the error. As "presenter_init" is written once
// per process, this entry, with the adapter's facts, takes the place of the plainer
// "gpu_init_failed" one that `choose_presenter` asks for afterwards.
PresentError software_rejected(const AdapterFacts& facts) {
  log_presenter_init(PresentKind::Cpu, facts, "software_adapter_rejected");
  return present_error(
      PresentErrorKind::SoftwareRejected,
      fmt::format("cpu-present (adapter từ chối: name={} backend={} device_type={}) — rơi về "
                  "--cpu-present (đặt VELM_FORCE_GPU=1 hoặc dùng --perf-probe để ép chạy)",
                  facts.name, facts.backend, facts.device_type));
}

// Expects a back end whose device, blitter and renderer are already up, and takes ownership of it.
// Both callbacks keep the bare window pointer, so the window must outlive the presenter. A rebuild
// goes through `gpu_presenter_new` again, so it may end on the other back end.
GpuPresenterBox finish_presenter(SDL_Window* window, std::unique_ptr<GpuBackend> backend,
                                 const AdapterFacts& facts, bool no_vsync) {
  log_presenter_init(PresentKind::Gpu, facts, std::nullopt);
  GpuPresenterBox presenter(new GpuPresenter(std::move(backend), facts, no_vsync, default_sink()));
  presenter->rebuild = [window](bool vsync_off, bool force) {
    return gpu_presenter_new(window, vsync_off, force);
  };
  presenter->make_cpu = [window] { return CpuPresenter::create(window); };
  return presenter;
}

// The second back end, tried when Vulkan gives no adapter at all.
std::expected<GpuPresenterBox, PresentError> gles_presenter_new(SDL_Window* window, bool no_vsync,
                                                                bool force_gpu) {
  auto gpu = GlesGpu::create(window);
  if (!gpu) return std::unexpected(gpu.error());
  const AdapterFacts facts = (*gpu)->facts();
  // The back end already exists here, and returning the error destroys it; the Vulkan path can
  // refuse before it makes a device.
  if (facts.device_type == "Cpu" && !force_gpu) return std::unexpected(software_rejected(facts));
  return finish_presenter(window, std::move(*gpu), facts, no_vsync);
}

}  // namespace

std::expected<GpuPresenterBox, PresentError> gpu_presenter_new(SDL_Window* window, bool no_vsync,
                                                               bool force_gpu) {
  auto gpu = VulkanGpu::create_instance(window);
  // The empty error is only a placeholder, since each branch below overwrites it. Folding three
  // steps into one result gives their failures a single fallback.
  std::expected<AdapterFacts, PresentError> facts = std::unexpected(PresentError{});
  if (!gpu) {
    facts = std::unexpected(gpu.error());
  } else if (auto surface = (*gpu)->create_surface(); !surface) {
    facts = std::unexpected(surface.error());
  } else {
    facts = (*gpu)->pick_adapter();
  }
  if (!facts) {
    // No Vulkan adapter: OpenGL ES is the other back end; both failures are named.
    auto gles = gles_presenter_new(window, no_vsync, force_gpu);
    if (gles) return gles;
    // Vulkan's error stays the main one and the OpenGL ES error is attached to it, so `display`
    // writes the Vulkan text, "; " and then the OpenGL ES text.
    facts.error().also.push_back(std::move(gles.error()));
    return std::unexpected(std::move(facts.error()));
  }
  // A refused software adapter ends the GPU attempt: OpenGL ES is tried only when there is no
  // Vulkan adapter at all.
  if (facts->device_type == "Cpu" && !force_gpu) return std::unexpected(software_rejected(*facts));
  if (auto device = (*gpu)->create_device(); !device) return std::unexpected(device.error());
  if (auto blitter = (*gpu)->create_blitter(); !blitter) return std::unexpected(blitter.error());
  if (auto renderer = (*gpu)->create_renderer(); !renderer) return std::unexpected(renderer.error());
  (*gpu)->prepare_window_pixels();
  return finish_presenter(window, std::move(*gpu), *facts, no_vsync);
}

namespace {

// The name of the OpenGL ES renderer in the probe's renderer stage.
constexpr std::string_view kGlesRendererName = "gles";

// Counts the stages and prints each one's line as it ends.
class ProbeStages {
 public:
  explicit ProbeStages(Clock::time_point began) : began_(began) {}
  void start() { start_ = Clock::now(); }
  Clock::duration took() const { return Clock::now() - start_; }
  // Takes the duration as an argument for stages measured earlier than they are printed; the
  // shorter form below reads the clock at the call.
  void done(std::string_view stage, const AdapterFacts& facts, Clock::duration took) {
    stage_line(stage, facts, took);
    ++count_;
  }
  void done(std::string_view stage, const AdapterFacts& facts) { done(stage, facts, took()); }

  // The time runs from construction, so it also covers work outside the stages, such as making the
  // surface, and can exceed the sum of the stage lines. A wrong count prints no total and returns
  // 1.
  int total() const {
    if (count_ != kStages) {
      return probe_failure(fmt::format("đếm được {} giai đoạn, kỳ vọng {} — thước hỏng", count_, kStages));
    }
    const nlohmann::json total = {{"ms", whole_ms(Clock::now() - began_)},
                                  {"rss_mb", resident_bytes() >> 20},
                                  {"stage", "total"},
                                  {"stages", count_}};
    fmt::print("{}\n", app_state::compact_json(total));
    std::fflush(stdout);
    return 0;
  }

 private:
  Clock::time_point began_;
  Clock::time_point start_;
  int count_ = 0;
};

// The sixth stage on either back end: one red rectangle rendered offscreen
// at 1024 × 768, waited for; the failure text, or nothing.
template <typename Wait>
std::optional<std::string> first_frame(GpuBackend& gpu, Wait wait) {
  const ScratchBudgets budgets = candidate_budgets(kProbeWidth, kProbeHeight);
  set_process_budgets(budgets);
  render::GpuScene scene;
  scene.items.emplace_back(render::SceneRoundedRect{
      {0.0f, 0.0f, static_cast<float>(kProbeWidth), static_cast<float>(kProbeHeight)},
      0.0f,
      0.0f,
      {200.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f, 1.0f}});
  // The source texture has to exist at this size before `render`, which draws into it.
  if (auto target = gpu.ensure_source(kProbeWidth, kProbeHeight); !target) {
    return fmt::format("first_frame: render_to_texture: {}", target.error());
  }
  if (auto rendered = gpu.render(scene, budgets, {1.0f, 1.0f, 1.0f, 1.0f}, false); !rendered) {
    return fmt::format("first_frame: render_to_texture: {}", rendered.error());
  }
  // Waiting makes the stage's time include the GPU's own work and not just handing it over. The 10
  // in the message repeats the limit in seconds that the Vulkan probe passes to its wait, so the
  // two change together.
  if (auto waited = wait(); !waited) {
    return fmt::format("first_frame: device.poll timeout sau {}: {}", 10, waited.error());
  }
  return std::nullopt;
}

// The stages after the adapter, alike on both back ends: device, blitter,
// renderer and the first frame, then the total line.
template <typename Gpu, typename Wait>
int device_to_first_frame(Gpu& gpu, ProbeStages& stages, const AdapterFacts& facts,
                          std::string_view renderer_name, Wait wait) {
  // Each step has its own start, and `done` is reached only on success. A failure therefore leaves
  // the lines of the finished stages on standard output, its reason on standard error, and returns
  // 1 without a total.
  stages.start();
  if (auto device = gpu.create_device(); !device) return probe_failure(device.error());
  stages.done("device", facts);

  stages.start();
  if (auto blitter = gpu.create_blitter(); !blitter) return probe_failure(blitter.error());
  stages.done("blitter", facts);

  stages.start();
  if (auto renderer = gpu.create_renderer(); !renderer) return probe_failure(renderer.error());
  stages.done(fmt::format("{}_renderer", renderer_name), facts);

  stages.start();
  if (auto failed = first_frame(gpu, wait)) return probe_failure(*failed);
  stages.done("first_frame", facts);
  return stages.total();
}

// The six stages on OpenGL ES, the back end start-up takes when Vulkan
// gives no adapter; `vulkan_error` is why it gave none.
int gles_probe_init(SDL_Window* window, ProbeStages& stages, std::string_view vulkan_error) {
  AdapterFacts facts;
  // Restarting the clock keeps the failed Vulkan attempt out of this stage; the total still
  // includes it.
  stages.start();
  auto gpu = GlesGpu::open_display(window);
  // Neither back end could open, so both reasons are given. Failures further down name only the
  // OpenGL ES error.
  if (!gpu) return probe_failure(fmt::format("{}; {}", vulkan_error, gpu.error()));
  // No adapter is known yet, so this line carries default facts, as the Vulkan instance line does.
  stages.done("instance", facts);

  if (auto surface = (*gpu)->create_surface(); !surface) return probe_failure(surface.error());

  stages.start();
  auto picked = (*gpu)->create_context();
  if (!picked) return probe_failure(picked.error());
  facts = *picked;
  stages.done("adapter", facts);

  return device_to_first_frame(**gpu, stages, facts, kGlesRendererName, [&] { return (*gpu)->wait_idle(); });
}

}  // namespace

int gpu_probe_init(SDL_Window* window) {
  ProbeStages stages(Clock::now());
  AdapterFacts facts;

  // Start-up takes OpenGL ES when Vulkan has no instance, no surface or no
  // adapter: so does the probe, and the Vulkan lines are printed only once
  // Vulkan has an adapter.
  stages.start();
  auto gpu = VulkanGpu::create_instance(window);
  // Measured now but printed only after an adapter is picked. Printed here, a later switch to
  // OpenGL ES would add its own six stages to this one, and `total` would reject the count of 7.
  const Clock::duration instance_took = stages.took();
  if (!gpu) return gles_probe_init(window, stages, display(gpu.error()));
  // The Vulkan surface goes before OpenGL ES makes one on the same window.
  const auto on_gles = [&](const PresentError& why) {
    // `why` belongs to the caller's own result and not to the back end, so it can still be read
    // after the reset. The pointer is null from here on, and both callers return straight away.
    gpu->reset();
    return gles_probe_init(window, stages, display(why));
  };
  if (auto surface = (*gpu)->create_surface(); !surface) return on_gles(surface.error());

  stages.start();
  auto picked = (*gpu)->pick_adapter();
  const Clock::duration adapter_took = stages.took();
  if (!picked) return on_gles(picked.error());
  stages.done("instance", facts, instance_took);
  facts = *picked;
  stages.done("adapter", facts, adapter_took);

  return device_to_first_frame(**gpu, stages, facts, kRendererName,
                               [&] { return (*gpu)->wait_idle(std::chrono::seconds(10)); });
}

int run_gpu_probe_init() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "--gpu-probe-init: window: {}\n", SDL_GetError());
    return 1;
  }
  const auto create = [](Uint32 flags) {
    return SDL_CreateWindow("velm-office", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                            SDL_WINDOW_HIDDEN | flags);
  };
  // Without a Vulkan loader SDL refuses a Vulkan window; OpenGL ES needs none.
  SDL_Window* window = create(SDL_WINDOW_VULKAN);
  if (window == nullptr) window = create(0);
  if (window == nullptr) {
    // The error text is read before SDL_Quit, while SDL still holds it.
    fmt::print(stderr, "--gpu-probe-init: window: {}\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // The back end lives inside this call and is gone when it returns, so the window is destroyed
  // after everything that was built on it.
  const int code = gpu_probe_init(window);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return code;
}

}  // namespace viewer::present

namespace viewer::present {

namespace {

bool force_gpu_env() { return velm_base::env_switch_is_one(velm_base::EnvSwitch::ForceGpu); }

}  // namespace

bool gpu_wanted(bool cpu_present_flag, bool renderer_pref_gpu) {
  return !cpu_present_flag && (force_gpu_env() || renderer_pref_gpu);
}

std::expected<Presenter, PresentError> choose_presenter(SDL_Window* window, bool cpu_present_flag,
                                                        bool renderer_pref_gpu) {
  if (gpu_wanted(cpu_present_flag, renderer_pref_gpu)) {
    // The environment switch counts twice: it makes the GPU wanted and it admits a software
    // adapter. With the saved choice alone, a software adapter is refused and the window gets the
    // CPU presenter.
    auto gpu = gpu_presenter_new(window, false, force_gpu_env());
    if (gpu) {
      Presenter presenter;
      presenter.kind = PresentKind::Gpu;
      presenter.gpu = std::move(*gpu);
      return presenter;
    }
    fmt::print(stderr, "present: GPU init thất bại ({}) — rơi về --cpu-present\n", gpu.error());
    log_presenter_init(PresentKind::Cpu, std::nullopt,
                       fmt::format("gpu_init_failed: {}", diag_text_prefix(display(gpu.error()), 200)));
  } else {
    log_presenter_init(PresentKind::Cpu, std::nullopt,
                       cpu_present_flag ? "cpu_present_flag" : "renderer_pref_cpu");
  }
  // Reached both when the GPU was not wanted and when it failed; the journal entry was asked for
  // before this, so it does not show whether the CPU presenter could be built.
  auto cpu = CpuPresenter::create(window);
  if (!cpu) {
    fmt::print(stderr, "present: không dựng được surface nào (GPU lẫn --cpu-present: {}) — thoát\n",
               cpu.error());
    return std::unexpected(cpu.error());
  }
  return Presenter{PresentKind::Cpu, std::move(*cpu), nullptr};
}

}  // namespace viewer::present

#include "viewer/present/gpu_start.hpp"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "viewer/present/diag.hpp"
#include "viewer/present/gles_gpu.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/present/vulkan_gpu.hpp"

namespace viewer::present {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kProbeWidth = 1024;
constexpr std::uint32_t kProbeHeight = 768;
constexpr int kStages = 6;

void stage_line(std::string_view stage, const AdapterFacts& facts, Clock::time_point began) {
  const nlohmann::json line = {{"adapter", facts.name},
                               {"backend", facts.backend},
                               {"device_type", facts.device_type},
                               {"ms", whole_ms(Clock::now() - began)},
                               {"rss_mb", resident_bytes() >> 20},
                               {"stage", std::string(stage)}};
  fmt::print("{}\n", app_state::compact_json(line));
  std::fflush(stdout);
}

int probe_failure(std::string_view text) {
  fmt::print(stderr, "--gpu-probe-init: {}\n", text);
  return 1;
}

}  // namespace

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * static_cast<std::uint64_t>(page) : 0;
}

namespace {

std::string software_rejected(const AdapterFacts& facts) {
  log_presenter_init(PresentKind::Cpu, facts, "software_adapter_rejected");
  return fmt::format(
      "cpu-present (adapter từ chối: name={} backend={} device_type={}) — rơi về "
      "--cpu-present (đặt VELM_FORCE_GPU=1 hoặc dùng --perf-probe để ép chạy)",
      facts.name, facts.backend, facts.device_type);
}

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
std::expected<GpuPresenterBox, std::string> gles_presenter_new(SDL_Window* window, bool no_vsync,
                                                               bool force_gpu) {
  auto gpu = GlesGpu::create(window);
  if (!gpu) return std::unexpected(gpu.error());
  const AdapterFacts facts = (*gpu)->facts();
  if (facts.device_type == "Cpu" && !force_gpu) return std::unexpected(software_rejected(facts));
  return finish_presenter(window, std::move(*gpu), facts, no_vsync);
}

}  // namespace

std::expected<GpuPresenterBox, std::string> gpu_presenter_new(SDL_Window* window, bool no_vsync,
                                                              bool force_gpu) {
  auto gpu = VulkanGpu::create_instance(window);
  std::expected<AdapterFacts, std::string> facts = std::unexpected(std::string());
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
    return std::unexpected(fmt::format("{}; {}", facts.error(), gles.error()));
  }
  if (facts->device_type == "Cpu" && !force_gpu) return std::unexpected(software_rejected(*facts));
  if (auto device = (*gpu)->create_device(); !device) return std::unexpected(device.error());
  if (auto blitter = (*gpu)->create_blitter(); !blitter) return std::unexpected(blitter.error());
  if (auto renderer = (*gpu)->create_renderer(); !renderer) return std::unexpected(renderer.error());
  return finish_presenter(window, std::move(*gpu), *facts, no_vsync);
}

int gpu_probe_init(SDL_Window* window) {
  const Clock::time_point began = Clock::now();
  int stages = 0;
  AdapterFacts facts;

  Clock::time_point start = Clock::now();
  auto gpu = VulkanGpu::create_instance(window);
  if (!gpu) return probe_failure(gpu.error());
  stage_line("instance", facts, start);
  ++stages;

  if (auto surface = (*gpu)->create_surface(); !surface) return probe_failure(surface.error());

  start = Clock::now();
  auto picked = (*gpu)->pick_adapter();
  if (!picked) return probe_failure(picked.error());
  facts = *picked;
  stage_line("adapter", facts, start);
  ++stages;

  start = Clock::now();
  if (auto device = (*gpu)->create_device(); !device) return probe_failure(device.error());
  stage_line("device", facts, start);
  ++stages;

  start = Clock::now();
  if (auto blitter = (*gpu)->create_blitter(); !blitter) return probe_failure(blitter.error());
  stage_line("blitter", facts, start);
  ++stages;

  start = Clock::now();
  if (auto renderer = (*gpu)->create_renderer(); !renderer) return probe_failure(renderer.error());
  stage_line(fmt::format("{}_renderer", kRendererName), facts, start);
  ++stages;

  start = Clock::now();
  const ScratchBudgets budgets = candidate_budgets(kProbeWidth, kProbeHeight);
  set_process_budgets(budgets);
  render::GpuScene scene;
  scene.items.emplace_back(render::SceneRoundedRect{
      {0.0f, 0.0f, static_cast<float>(kProbeWidth), static_cast<float>(kProbeHeight)},
      0.0f,
      0.0f,
      {200.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f, 1.0f}});
  if (auto target = (*gpu)->ensure_source(kProbeWidth, kProbeHeight); !target) {
    return probe_failure(fmt::format("first_frame: render_to_texture: {}", target.error()));
  }
  if (auto rendered = (*gpu)->render(scene, budgets, {1.0f, 1.0f, 1.0f, 1.0f}, false); !rendered) {
    return probe_failure(fmt::format("first_frame: render_to_texture: {}", rendered.error()));
  }
  if (auto waited = (*gpu)->wait_idle(std::chrono::seconds(10)); !waited) {
    return probe_failure(fmt::format("first_frame: device.poll timeout sau {}: {}", 10, waited.error()));
  }
  stage_line("first_frame", facts, start);
  ++stages;

  if (stages != kStages) {
    return probe_failure(fmt::format("đếm được {} giai đoạn, kỳ vọng {} — thước hỏng", stages, kStages));
  }
  const nlohmann::json total = {{"ms", whole_ms(Clock::now() - began)},
                                {"rss_mb", resident_bytes() >> 20},
                                {"stage", "total"},
                                {"stages", stages}};
  fmt::print("{}\n", app_state::compact_json(total));
  std::fflush(stdout);
  return 0;
}

int run_gpu_probe_init() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "--gpu-probe-init: window: {}\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("velm-office", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_VULKAN);
  if (window == nullptr) {
    fmt::print(stderr, "--gpu-probe-init: window: {}\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const int code = gpu_probe_init(window);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return code;
}

}  // namespace viewer::present

namespace viewer::present {

namespace {

bool force_gpu_env() {
  const char* value = std::getenv("VELM_FORCE_GPU");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

bool gpu_wanted(bool cpu_present_flag, bool renderer_pref_gpu) {
  return !cpu_present_flag && (force_gpu_env() || renderer_pref_gpu);
}

std::expected<Presenter, std::string> choose_presenter(SDL_Window* window, bool cpu_present_flag,
                                                       bool renderer_pref_gpu) {
  if (gpu_wanted(cpu_present_flag, renderer_pref_gpu)) {
    auto gpu = gpu_presenter_new(window, false, force_gpu_env());
    if (gpu) {
      Presenter presenter;
      presenter.kind = PresentKind::Gpu;
      presenter.gpu = std::move(*gpu);
      return presenter;
    }
    fmt::print(stderr, "present: GPU init thất bại ({}) — rơi về --cpu-present\n", gpu.error());
    log_presenter_init(PresentKind::Cpu, std::nullopt,
                       fmt::format("gpu_init_failed: {}", diag_text_prefix(gpu.error(), 200)));
  } else {
    log_presenter_init(PresentKind::Cpu, std::nullopt,
                       cpu_present_flag ? "cpu_present_flag" : "renderer_pref_cpu");
  }
  auto cpu = CpuPresenter::create(window);
  if (!cpu) {
    fmt::print(stderr, "present: không dựng được surface nào (GPU lẫn --cpu-present: {}) — thoát\n",
               cpu.error());
    return std::unexpected(cpu.error());
  }
  return Presenter{PresentKind::Cpu, std::move(*cpu), nullptr};
}

}  // namespace viewer::present

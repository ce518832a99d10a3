// deps: viewer-shell viewer-present
// Frame times of the real window on a real document (run under X, e.g. Xvfb):
// the document is opened as the program opens it and each frame goes through
// the window's own redraw and presenter. Two frames are timed:
//   full repaint: the page images are dropped, so the visible pages are
//                 rasterised again, painted and presented;
//   scroll step:  three wheel lines down, then the redraw (pages entering the
//                 view are rasterised, the others come from the cache).
// On the CPU presenter (SDL's window framebuffer) and, when a Vulkan device
// is there, on the GPU path (lavapipe on machines without a GPU: the software
// adapter is accepted and vertical sync is off, as a performance probe runs).
// The two presenters take turns, run after run; the medians over the runs of
// each run's p50 and p95 are printed, with the GPU/CPU ratio.
//   bench-window_frames DOC.docx [runs] [frames]     (or VELM_BENCH_DOCX=...)
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "velm_base/env_switch.hpp"
#include "viewer/present/gpu_presenter.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/window_events.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using viewer::shell::AppState;
constexpr int kWidth = 1000;
constexpr int kHeight = 900;

class BenchWindow final : public viewer::shell::WindowPort {
 public:
  explicit BenchWindow(SDL_Window* window) : window_(window) {}
  void request_redraw() override {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {static_cast<std::uint32_t>(std::max(w, 1)), static_cast<std::uint32_t>(std::max(h, 1))};
  }
  float scale_factor() const override { return 1.0f; }
  void set_title(std::string_view) override {}

 private:
  SDL_Window* window_;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

struct Figures {
  std::vector<double> full_p50, full_p95, scroll_p50, scroll_p95;
};

double since_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One run of `frames` full repaints and `frames` scroll steps on this presenter.
void run_once(AppState& app, Figures& figures, int frames) {
  const auto now = Clock::now();
  std::vector<double> full;
  std::vector<double> scroll;
  app.frame.scroll_y = 0;
  viewer::shell::on_window_event(app, viewer::shell::RedrawRequested{}, now);  // warm: caches, uploads
  for (int i = 0; i < frames; ++i) {
    SDL_PumpEvents();
    const Clock::time_point start = Clock::now();
    if (app.frame.redraw_cache) app.frame.redraw_cache->pages.clear();
    viewer::shell::on_window_event(app, viewer::shell::RedrawRequested{}, now);
    full.push_back(since_ms(start));
  }
  for (int i = 0; i < frames; ++i) {
    SDL_PumpEvents();
    const Clock::time_point start = Clock::now();
    viewer::shell::on_window_event(app, viewer::shell::MouseWheel{0, -3, false}, now);
    viewer::shell::on_window_event(app, viewer::shell::RedrawRequested{}, now);
    scroll.push_back(since_ms(start));
  }
  figures.full_p50.push_back(percentile(full, 0.5));
  figures.full_p95.push_back(percentile(full, 0.95));
  figures.scroll_p50.push_back(percentile(scroll, 0.5));
  figures.scroll_p95.push_back(percentile(scroll, 0.95));
}

void print(const char* name, const Figures& f) {
  std::printf("%-4s full repaint p50 %7.2f ms p95 %7.2f ms | scroll step p50 %7.2f ms p95 %7.2f ms\n", name,
              median(f.full_p50), median(f.full_p95), median(f.scroll_p50), median(f.scroll_p95));
}

}  // namespace

int main(int argc, char** argv) {
  const char* from_env = velm_base::env_switch_value(velm_base::EnvSwitch::BenchDocx);
  const std::string docx = argc > 1 ? argv[1] : (from_env != nullptr ? from_env : "");
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int frames = argc > 3 ? std::max(5, std::atoi(argv[3])) : 40;
  if (docx.empty()) {
    std::printf(
        "bench-window_frames: give a .docx (argument or VELM_BENCH_DOCX); "
        "bench/window_startup_vs_office.sh makes a 100-page one\n");
    return 0;
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::printf("bench-window_frames: needs a display (run it under Xvfb)\n");
    return 0;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench-window_frames: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* cpu_window = SDL_CreateWindow("cpu", 0, 0, kWidth, kHeight, 0);
  SDL_Window* gpu_window = SDL_CreateWindow("gpu", 0, 0, kWidth, kHeight, SDL_WINDOW_VULKAN);
  if (cpu_window == nullptr) {
    std::fprintf(stderr, "bench-window_frames: window: %s\n", SDL_GetError());
    return 1;
  }
  {
    std::unique_ptr<AppState> app = viewer::shell::app_state_new(false, true, Clock::now());
    viewer::shell::open_document_tab(*app, docx, Clock::now());
    if (!app->session.doc) {
      std::fprintf(stderr, "bench-window_frames: cannot open %s\n", docx.c_str());
      return 1;
    }
    auto cpu_made = viewer::present::CpuPresenter::create(cpu_window);
    if (!cpu_made) {
      std::fprintf(stderr, "bench-window_frames: %s\n", display(cpu_made.error()).c_str());
      return 1;
    }
    viewer::present::Presenter cpu{viewer::present::PresentKind::Cpu, std::move(*cpu_made), nullptr};
    cpu.cpu->resize(kWidth, kHeight);
    std::optional<viewer::present::Presenter> gpu;
    if (gpu_window != nullptr) {
      auto made = viewer::present::gpu_presenter_new(gpu_window, true, true);
      if (made) {
        std::printf("GPU: %s\n", viewer::present::gpu_adapter_line((*made)->facts).c_str());
        gpu.emplace();
        gpu->kind = viewer::present::PresentKind::Gpu;
        gpu->gpu = std::move(*made);
      } else {
        std::printf("GPU: not available (%s)\n", display(made.error()).c_str());
      }
    }
    std::printf("document: %s, %zu pages; window %dx%d; %d runs of %d frames each, presenters taking turns\n",
                docx.c_str(), app->session.doc->layout.pages.size(), kWidth, kHeight, runs, frames);
    auto cpu_port = std::make_shared<BenchWindow>(cpu_window);
    auto gpu_port = std::make_shared<BenchWindow>(gpu_window);
    Figures cpu_figures;
    Figures gpu_figures;
    for (int run = 0; run < runs; ++run) {
      app->frame.window = cpu_port;
      app->frame.presenter = std::move(cpu);
      run_once(*app, cpu_figures, frames);
      cpu = std::move(*app->frame.presenter);
      if (gpu && gpu->kind == viewer::present::PresentKind::Gpu) {
        app->frame.window = gpu_port;
        app->frame.presenter = std::move(*gpu);
        run_once(*app, gpu_figures, frames);
        gpu = std::move(*app->frame.presenter);
      }
      app->frame.presenter.reset();
    }
    print("cpu", cpu_figures);
    if (!gpu_figures.full_p50.empty()) {
      print("gpu", gpu_figures);
      std::printf("ratio gpu/cpu: full repaint p50 %.2f, scroll step p50 %.2f\n",
                  median(gpu_figures.full_p50) / median(cpu_figures.full_p50),
                  median(gpu_figures.scroll_p50) / median(cpu_figures.scroll_p50));
    }
    app->frame.window.reset();
  }
  if (gpu_window != nullptr) SDL_DestroyWindow(gpu_window);
  SDL_DestroyWindow(cpu_window);
  SDL_Quit();
  return 0;
}

// deps: viewer-present viewer-render
// Frame times of the two presenters in the same run, on a real window (run
// under X, e.g. Xvfb): a full page repaint (the frame painted on the CPU and
// presented) and a scroll step (the same page 40 pixels further), on the GPU
// path (whatever Vulkan device there is; lavapipe on machines without a GPU)
// and on the CPU presenter. Prints p50 and p95 in milliseconds for the whole
// frame and for the presentation alone.
//   bench-present_frames [frames]
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "viewer/present/gpu_presenter.hpp"
#include "viewer/render/frame_pixmap.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280;
constexpr int kHeight = 900;

// A page of text on the grey desk, scrolled by `offset` pixels.
void paint_page(viewer::render::FramePixmap& frame, int offset) {
  cairo_t* cr = frame.cairo();
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 240, 30 - offset, 800, 1130);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  for (int line = 0; line < 48; ++line) {
    cairo_move_to(cr, 300, 100 + line * 22 - offset);
    cairo_show_text(
        cr, "Báo cáo quý: doanh thu tăng đều ở cả ba miền, chi phí vận hành giảm nhẹ so với năm trước.");
  }
  cairo_surface_flush(cairo_get_target(cr));
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

void run(const char* name, viewer::present::Presenter& presenter, int frames) {
  auto frame = viewer::render::FramePixmap::make(kWidth, kHeight);
  for (const bool scroll : {false, true}) {
    std::vector<double> whole;
    std::vector<double> shown;
    for (int i = 0; i < frames + 5; ++i) {
      SDL_PumpEvents();
      const Clock::time_point start = Clock::now();
      paint_page(*frame, scroll ? (i % 20) * 40 : 0);
      const Clock::time_point painted = Clock::now();
      const std::vector<std::uint32_t>& words = frame->words();
      viewer::present::present(presenter, {words.data(), kWidth, kHeight, kWidth});
      const Clock::time_point end = Clock::now();
      if (i < 5) continue;  // warm-up: first uploads, pipeline caches
      whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      shown.push_back(std::chrono::duration<double, std::milli>(end - painted).count());
    }
    std::printf("%-4s %-12s frame p50 %7.2f ms  p95 %7.2f ms   present p50 %7.2f ms  p95 %7.2f ms\n", name,
                scroll ? "scroll step" : "full repaint", percentile(whole, 0.5), percentile(whole, 0.95),
                percentile(shown, 0.5), percentile(shown, 0.95));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench-present_frames: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* gpu_window = SDL_CreateWindow("gpu", 0, 0, kWidth, kHeight, SDL_WINDOW_VULKAN);
  SDL_Window* cpu_window = SDL_CreateWindow("cpu", 0, 0, kWidth, kHeight, 0);
  if (gpu_window == nullptr || cpu_window == nullptr) {
    std::fprintf(stderr, "bench-present_frames: window: %s\n", SDL_GetError());
    return 1;
  }
  {
    viewer::present::Presenter gpu;
    // As a performance probe does: no vertical sync, a software adapter accepted.
    auto made = viewer::present::gpu_presenter_new(gpu_window, true, true);
    if (made) {
      std::printf("GPU: %s\n", viewer::present::gpu_adapter_line((*made)->facts).c_str());
      gpu.kind = viewer::present::PresentKind::Gpu;
      gpu.gpu = std::move(*made);
      run("gpu", gpu, frames);
    } else {
      std::printf("GPU: not available (%s)\n", display(made.error()).c_str());
    }
    auto cpu = viewer::present::CpuPresenter::create(cpu_window);
    if (!cpu) {
      std::fprintf(stderr, "bench-present_frames: %s\n", display(cpu.error()).c_str());
      return 1;
    }
    viewer::present::Presenter software{viewer::present::PresentKind::Cpu, std::move(*cpu), nullptr};
    run("cpu", software, frames);
  }
  SDL_DestroyWindow(gpu_window);
  SDL_DestroyWindow(cpu_window);
  SDL_Quit();
  return 0;
}

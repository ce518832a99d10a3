// deps: viewer-sheet viewer-render fonts
// Scroll frames of the spreadsheet screen on a workbook of 1,000,000 cells
// (bench/sheet_peers_workbooks.py's load.xlsx: 200,000 rows of 3 numbers and
// 2 texts), in one process and without a window: the open (unzip, parse,
// first grid model), then per frame one wheel step of three lines down (or
// back up at the end of a 400-step run), the grid model rebuilt, the whole
// 1280 × 800 screen painted into its frame of draw commands and rasterised
// on the CPU, as the window does before it presents: into the previous
// frame's pixels, repainting what changed (the strip scrolled into view,
// headers, scroll bar), or with --whole into a cleared frame every time.
// Prints the open time and the scroll frames' p50, p95 and worst in
// milliseconds. --check paints every frame whole as well and counts the
// frames whose pixels differ (not timed). The overlay scroll bar is shown,
// as while the wheel turns in the window; --no-bar leaves it out.
//   bench-sheet_scroll [frames] [--whole] [--check] [--no-bar]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/font_db.hpp"
#include "velm_layout/font_resolution.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/render/scroll_reuse.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kWidth = 1280.0f;
constexpr float kHeight = 800.0f;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

std::filesystem::path workbook() {
  const std::filesystem::path where = std::filesystem::temp_directory_path() / "velm-sheet-peers";
  if (!std::filesystem::exists(where / "load.xlsx")) {
    const std::string script = std::filesystem::path(VELM_SOURCE_DIR) / "bench" / "sheet_peers_workbooks.py";
    const std::string command = "/usr/bin/python3 " + script + " " + where.string();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot write the workbooks\n");
  }
  return where / "load.xlsx";
}

class NoHost final : public viewer::sheet::SheetHost {
 public:
  void request_redraw() override {}
  void show_error_toast(std::string) override {}
  void show_info_toast(std::string) override {}
  void replace_notices(std::string) override {}
  void restart_caret_blink() override {}
  void report_not_in_build(std::string_view) override {}
  bool modal_open() const override { return false; }
  std::optional<std::filesystem::path> ask_save_path(const std::string&) override { return std::nullopt; }
  void refresh_recent_files() override {}
  void close_overlays_and_notices() override {}
};

// One frame as the window paints it: the screen into draw commands, then
// the commands into pixels. The frame's regions stay for the next wheel step.
struct Parts {
  std::vector<double> model;
  std::vector<double> screen;
  std::vector<double> raster;
};

struct Raster {
  bool whole = false;
  bool check = false;
  bool scroll_bar = true;
  viewer::render::ReusedFrame reused;
  std::optional<dozu_du::Rect> viewport;
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  int differing_frames = 0;
  double painted_share = 0.0;
};

void paint(viewer::sheet::SheetApp& app, viewer::render::FramePixmap& target,
           const viewer::ui::painter::Painter& painter, Raster& raster, Parts* parts = nullptr) {
  const Clock::time_point start = Clock::now();
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  // The overlay scroll bar shows while the wheel turns, as in the window.
  const viewer::sheet::SheetScreenInput input{
      *app.session->grid, std::nullopt, std::nullopt, true, true, false, raster.scroll_bar};
  const viewer::sheet::SheetScreenResult result =
      viewer::sheet::paint_sheet_screen(frame, input, {0, 0, kWidth, kHeight}, painter);
  const Clock::time_point painted = Clock::now();
  const float sx = app.session->view.scroll_x;
  const float sy = app.session->view.scroll_y;
  viewer::render::FramePixmap* shown = &target;
  if (raster.whole) {
    target.clear(0);
    viewer::render::paint_frame_cpu(frame.commands, target, painter);
  } else {
    std::optional<viewer::render::ScrolledArea> area;
    if (raster.viewport && result.grid_viewport && *raster.viewport == *result.grid_viewport) {
      area = viewer::render::scrolled_area(*result.grid_viewport, raster.scroll_x, raster.scroll_y, sx, sy);
    }
    shown = raster.reused.paint(frame.commands, static_cast<std::uint32_t>(kWidth),
                                static_cast<std::uint32_t>(kHeight), painter, area);
  }
  if (parts != nullptr) {
    parts->screen.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
    parts->raster.push_back(ms_since(painted));
    if (!raster.whole) {
      raster.painted_share += static_cast<double>(raster.reused.last_painted_pixels()) / (kWidth * kHeight);
    }
  }
  if (raster.check && !raster.whole && shown != nullptr) {
    target.clear(0);
    viewer::render::paint_frame_cpu(frame.commands, target, painter);
    if (shown->words() != target.words()) ++raster.differing_frames;
  }
  raster.viewport = result.grid_viewport;
  raster.scroll_x = sx;
  raster.scroll_y = sy;
  app.last_frame.regions = std::move(frame.regions);
  app.last_frame.grid_viewport = result.grid_viewport;
}

// The timed frames, apart so a profiler can count them alone
// (valgrind --tool=callgrind --toggle-collect='*scroll_frames*').
[[gnu::noinline]] void scroll_frames(viewer::sheet::SheetApp& app, NoHost& host,
                                     viewer::render::FramePixmap& target,
                                     const viewer::ui::painter::Painter& painter, Raster& raster, int frames,
                                     std::vector<double>& times, Parts& parts, float& deepest) {
  for (int i = 0; i < frames; ++i) {
    // Down for the first three quarters of the run, then back up.
    const float lines = i < frames * 3 / 4 ? -3.0f : 3.0f;
    const Clock::time_point start = Clock::now();
    viewer::sheet::sheet_wheel_scroll(app, host, 0.0f, lines, false);
    parts.model.push_back(ms_since(start));
    paint(app, target, painter, raster, &parts);
    times.push_back(ms_since(start));
    deepest = std::max(deepest, app.session->view.scroll_y);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 400;
  Raster raster;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--whole") == 0) {
      raster.whole = true;
    } else if (std::strcmp(argv[i], "--check") == 0) {
      raster.check = true;
    } else if (std::strcmp(argv[i], "--no-bar") == 0) {
      raster.scroll_bar = false;
    } else {
      frames = std::max(20, std::atoi(argv[i]));
    }
  }
  const std::filesystem::path path = workbook();
  std::ifstream in(path, std::ios::binary);
  velm_opc::Bytes bytes;
  for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it) {
    bytes.push_back(static_cast<unsigned char>(*it));
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "sheet_scroll: cannot read %s\n", path.c_str());
    return 2;
  }

  const Clock::time_point opened = Clock::now();
  auto load = viewer::sheet::open_workbook_session(std::move(bytes), viewer::sheet::today_serial());
  if (!load) {
    std::fprintf(stderr, "sheet_scroll: the workbook did not open\n");
    return 2;
  }
  viewer::sheet::SheetApp app;
  app.session = viewer::sheet::sheet_session_new(std::move(*load), path);
  const double open_ms = ms_since(opened);

  velm_layout::LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files({});
  const viewer::ui::painter::Painter painter(dozu_du::defaults().light, 1.0f, std::move(fonts));
  auto target = viewer::render::FramePixmap::make(static_cast<std::uint32_t>(kWidth),
                                                  static_cast<std::uint32_t>(kHeight));
  if (!target) return 2;
  const Clock::time_point first = Clock::now();
  paint(app, *target, painter, raster);
  const double first_paint_ms = ms_since(first);

  NoHost host;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(frames));
  float deepest = 0.0f;
  Parts parts;
  const std::clock_t cpu_start = std::clock();
  scroll_frames(app, host, *target, painter, raster, frames, times, parts, deepest);
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  std::printf(
      "sheet_scroll: open %.1f ms, first paint %.1f ms; scroll frame p50 %.2f ms  p95 %.2f ms  worst %.2f ms"
      " (%d frames, %.0f x %.0f, down to %.0f px)\n",
      open_ms, first_paint_ms, percentile(times, 0.5), percentile(times, 0.95),
      *std::max_element(times.begin(), times.end()), frames, kWidth, kHeight, deepest);
  std::printf(
      "sheet_scroll: p50 of the parts: wheel step and grid model %.2f ms, screen frame %.2f ms, "
      "raster %.2f ms\n",
      percentile(parts.model, 0.5), percentile(parts.screen, 0.5), percentile(parts.raster, 0.5));
  std::printf("sheet_scroll: CPU time of the scroll frames %.2f ms per frame on average%s\n", cpu_ms / frames,
              raster.check ? " (with the checking paints)" : "");
  if (!raster.whole) {
    std::printf("sheet_scroll: raster into the previous frame, %.1f %% of the pixels repainted on average\n",
                100.0 * raster.painted_share / frames);
  } else {
    std::printf("sheet_scroll: raster of the whole frame every time\n");
  }
  if (raster.check)
    std::printf("sheet_scroll: %d frames differ from a whole paint\n", raster.differing_frames);
  return 0;
}

// deps: viewer-ui-chrome viewer-render viewer-ui-painter dozu-du fonts
// The whole chrome of a 1600 × 1000 document window, built by `paint_chrome`
// and painted on the CPU raster as a redraw does: menu bar with the Format
// menu and its Text colour submenu open, the toolbar with a selection's
// formatting, the status bar with the zoom group, and two toasts. The
// steady state is what each redraw costs (shaped runs, stamps and shadow
// sprites cached by the painter). Reports the median and 95th percentile
// per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "fonts/font_db.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace {

using viewer::ui::UiState;

UiState typical_state() {
  UiState s;
  s.document_open = true;
  s.chrome.home_screen = false;
  s.lang = viewer::i18n::Lang::Vi;
  s.facts.document = viewer::ui::DocumentState::Editable;
  s.facts.selection = true;
  s.zoom_percent = 110;
  s.page = viewer::ui::PageInfo{3, 12};
  s.doc_name = viewer::ui::DocName{"Báo cáo quý.docx", true};
  s.words = viewer::ui::WordCounts{4210, 180, 12};
  viewer::ui::ToolbarState t;
  t.font = "Calibri";
  t.style_name = "Normal";
  t.size_half_points = 22;
  t.line_spacing = "1,15";
  t.text_color = "C00000";
  t.highlight = "FFFF00";
  t.marks = {0, 1, 2, 1, 1, 1};
  t.align = 3;
  s.toolbar = t;
  s.chrome.menu.open = viewer::ui::MenuPath{2, {3, 1, 0, 0}};
  s.chrome.notices = {{"Đã lưu tệp", false}, {"Không mở được hình ảnh", true}};
  s.scroll = viewer::ui::ScrollExtents{14000, 1200, 0, 3000};
  s.scroller = dozu_du::ScrollerStyle::Legacy;
  return s;
}

void BM_ChromeFrame(benchmark::State& state) {
  velm_layout::LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files({});
  const viewer::ui::painter::Painter painter(dozu_du::defaults().light, 1.0f, std::move(fonts));
  auto target = viewer::render::FramePixmap::make(1600, 1000);
  const UiState ui = typical_state();
  const dozu_du::Rect window{0, 0, 1600, 1000};
  // The first frame shapes and stamps every label; redraws reuse them.
  viewer::render::paint_frame_cpu(viewer::ui::paint_chrome(ui, window, painter).commands, *target, painter);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const dozu_du::Frame frame = viewer::ui::paint_chrome(ui, window, painter);
    viewer::render::paint_frame_cpu(frame.commands, *target, painter);
    benchmark::DoNotOptimize(frame.regions.data());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}
BENCHMARK(BM_ChromeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

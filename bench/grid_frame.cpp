// deps: dozu-du
// Cost of one spreadsheet grid frame at 1920 × 1080: the geometry of a sheet
// of 1,048,576 rows (every seventh row taller, every thousandth hidden) and
// 16,384 columns with 10,000 merged ranges, two frozen columns and three
// frozen rows, scrolled to the middle of the sheet; per frame a wheel scroll,
// a pointer hit test and every draw command and hit region of the grid
// (lines, borders, cell text with overflow and ellipsis, selection, headers,
// scrollbars) with the fixed-width measurer. Also the one-off cost of
// building that geometry.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dozu_du/grid.hpp"

namespace {

using namespace dozu_du;

constexpr std::uint32_t kScrollRow = 500000;

GridGeometry build_sheet() {
  GridAxisBuilder rows(20.0f, kGridRows);
  for (std::uint32_t r = 0; r < kGridRows; r += 7) rows.set_size(r, 30.0f);
  for (std::uint32_t r = 5; r < kGridRows; r += 1000) rows.hide(r);
  GridAxisBuilder columns(64.0f, kGridColumns);
  for (std::uint32_t c = 0; c < kGridColumns; c += 5) columns.set_size(c, 100.0f);
  std::vector<CellRange> merges;
  // 9,900 merges over the whole sheet, 100 around the scrolled-to rows.
  for (std::uint32_t k = 0; k < 9900; ++k) {
    const std::uint32_t r = k * 105 + 1;
    const std::uint32_t c = (k * 7) % 40 + 3;
    merges.push_back({c, r, c + 1, r + 1});
  }
  for (std::uint32_t k = 0; k < 100; ++k) {
    const std::uint32_t r = kScrollRow + k * 2;
    const std::uint32_t c = 3 + (k * 5) % 20;
    merges.push_back({c, r, c + 1 + k % 2, r});
  }
  GridGeometry g;
  g.rows = std::move(rows).build();
  g.columns = std::move(columns).build();
  g.merges.assign(std::move(merges));
  g.frozen_cols = 2;
  g.frozen_rows = 3;
  return g;
}

// Every cell holds something: numbers (right-aligned), labels (left-aligned,
// some long enough to overflow or be cut), a wrapped note now and then, and
// borders on a checkerboard of cells.
class SyntheticSource final : public CellSource {
 public:
  std::optional<CellView> cell_view(std::uint32_t col, std::uint32_t row) const override {
    if ((col + row) % 11 == 0) return std::nullopt;
    CellView view;
    view.font = DocFont{"Calibri", 11.0f, col == 0, false, false};
    switch ((col * 3 + row) % 4) {
      case 0:
        view.text = std::to_string(row * 16384ull + col);
        view.halign = HAlign::Right;
        break;
      case 1:
        view.text = "Item " + std::to_string(row);
        break;
      case 2:
        view.text = row % 3 == 0 ? "A rather long description that overflows its cell" : "Total";
        break;
      default:
        view.text = "Note: wraps over several lines in its cell";
        view.wrap = row % 5 == 0;
        view.valign = VAlign::Center;
        break;
    }
    return view;
  }
  std::optional<CellBorders> cell_borders(std::uint32_t col, std::uint32_t row) const override {
    if ((col + row) % 2 != 0) return std::nullopt;
    CellBorders borders;
    borders.bottom = BorderEdge{std::nullopt, BorderClass::Thin};
    if (row % 4 == 0) borders.top = BorderEdge{Rgba{200, 0, 0}, BorderClass::Double};
    return borders;
  }
};

void BM_GridFrame(benchmark::State& state) {
  GridGeometry g = build_sheet();
  const SyntheticSource source;
  const FixedMeasure measure;
  const Rect window{0.0f, 0.0f, 1920.0f, 1080.0f};
  const Rect cells{46.0f, 24.0f, 1910.0f, 1070.0f};
  g.scroll_y = axis_offset_of(g.rows, kScrollRow) - axis_offset_of(g.rows, 3);
  g.scroll_x = 640.0f;
  const GridSelection selection{CellRange{4, kScrollRow + 2, 9, kScrollRow + 12}, 4, kScrollRow + 2};
  const std::vector<RangeHighlight> highlights{
      {CellRange{1, kScrollRow, 3, kScrollRow + 4}, ThemeToken::DocumentRef1},
      {CellRange{6, kScrollRow + 20, 6, kScrollRow + 30}, ThemeToken::DocumentRef2}};
  Frame frame = frame_start(std::nullopt);
  std::size_t commands = 0;
  float direction = 20.0f;
  for (auto _ : state) {
    direction = -direction;
    grid_scroll_by(g, cells, 0.0f, direction);
    benchmark::DoNotOptimize(grid_hit_test(g, cells, 900.0f, 500.0f));
    frame_restart(frame, std::nullopt);
    const GridPaintInput input{std::nullopt, source, highlights, g,    selection, 46.0f,
                               24.0f,        2.0e5f, 2.0e7f,     true, false,     true};
    benchmark::DoNotOptimize(grid_paint(input, frame, window, measure));
    commands = frame.commands.size();
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["regions"] = static_cast<double>(frame.regions.size());
}
BENCHMARK(BM_GridFrame)->Unit(benchmark::kMicrosecond);

void BM_GridGeometryBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_sheet());
}
BENCHMARK(BM_GridGeometryBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

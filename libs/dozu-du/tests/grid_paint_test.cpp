#include <gtest/gtest.h>

#include <algorithm>

#include "dozu_du/grid.hpp"
#include "draw_text.hpp"
#include "grid_test_support.hpp"

namespace dozu_du {
namespace {

using testing::commands_text;
using testing::MapSource;
using testing::small_sheet;

struct Painted {
  Frame frame;
  Rect cells;
};

struct Options {
  GridSelection selection;
  std::vector<RangeHighlight> highlights;
  float row_header = 30.0f;
  float col_header = 20.0f;
  bool legacy = false;
  bool overlay_visible = false;
  bool grid_lines = true;
  float used_width = 0.0f;
  float used_height = 0.0f;
};

Painted paint(const GridGeometry& g, const CellSource& source, const Rect& r, const Options& o = {}) {
  const FixedMeasure measure;
  Painted out{frame_start(std::nullopt), {}};
  const GridPaintInput input{std::nullopt,  source,       o.highlights,      g,
                             o.selection,   o.row_header, o.col_header,      o.used_width,
                             o.used_height, o.legacy,     o.overlay_visible, o.grid_lines};
  out.cells = grid_paint(input, out.frame, r, measure);
  return out;
}

std::vector<std::string> region_texts(const Frame& frame) {
  std::vector<std::string> out;
  for (const HitRegion& region : frame.regions) {
    const GridHit hit = region.id.grid_hit();
    out.push_back(
        fmt::format("{}:{} {}", static_cast<int>(hit.kind), hit.index, testing::rect_short(region.rect)));
  }
  return out;
}

// Three columns 50 wide and two rows 20 high fill the cells area exactly.
TEST(GridPaint, SmallGridDrawsItsCommandsInPaintOrder) {
  const GridGeometry g = small_sheet(50.0f, 20.0f, 3, 2);
  const MapSource source;
  const Painted p = paint(g, source, {0.0f, 0.0f, 180.0f, 60.0f});
  EXPECT_EQ(p.cells, (Rect{30.0f, 20.0f, 180.0f, 60.0f}));
  const std::vector<std::string> expected = {
      "Rect [30 20 180 60] DocumentPage r=0",
      // Grid lines along the right and bottom edges inside each cell.
      "Rect [79 20 80 60] GridLine r=0",
      "Rect [129 20 130 60] GridLine r=0",
      "Rect [179 20 180 60] GridLine r=0",
      "Rect [30 39 180 40] GridLine r=0",
      "Rect [30 59 180 60] GridLine r=0",
      // Active cell A1 and its fill handle centred on the bottom-right corner.
      "Border [30 20 80 40] Accent w=2 r=0",
      "Rect [77 37 83 43] Accent r=0",
      "Border [77 37 83 43] DocumentPage w=1 r=0",
      // Corner, column headers (A highlighted as the active column).
      "Rect [0 0 30 20] GridHeader r=0",
      "Rect [30 0 180 20] GridHeader r=0",
      "Rect [30 0 80 20] ElementActive r=0",
      "Text (51 13.696) 'A' ElementActiveForeground role=4",
      "Rect [79 0 80 20] BorderSubtle r=0",
      "Text (101 13.696) 'B' GridHeaderForeground role=4",
      "Rect [129 0 130 20] BorderSubtle r=0",
      "Text (151 13.696) 'C' GridHeaderForeground role=4",
      "Rect [179 0 180 20] BorderSubtle r=0",
      "Rect [30 19 180 20] BorderSubtle r=0",
      // Row headers.
      "Rect [0 20 30 60] GridHeader r=0",
      "Rect [0 20 30 40] ElementActive r=0",
      "Text (11 33.696) '1' ElementActiveForeground role=4",
      "Rect [0 39 30 40] BorderSubtle r=0",
      "Text (11 53.696) '2' GridHeaderForeground role=4",
      "Rect [0 59 30 60] BorderSubtle r=0",
      "Rect [29 20 30 60] BorderSubtle r=0",
  };
  EXPECT_EQ(commands_text(p.frame), expected);
  const std::vector<std::string> regions = {
      "0:0 [30 20 180 60]",                                                     // cells
      "6:0 [71.6 31.6 88.4 48.4]",                                              // fill handle
      "3:0 [0 0 30 20]",                                                        // corner
      "1:0 [30 0 80 20]",          "1:1 [80 0 130 20]",  "1:2 [130 0 180 20]",  // column headers
      "4:0 [77 0 83 20]",          "4:1 [127 0 133 20]", "4:2 [177 0 180 20]",  // column grips after them
      "2:0 [0 20 30 40]",          "2:1 [0 40 30 60]",                          // row headers
      "5:0 [0 37 30 43]",          "5:1 [0 57 30 60]",
  };
  EXPECT_EQ(region_texts(p.frame), regions);
  // A grip wins over both header cells beside its boundary.
  EXPECT_EQ(frame_topmost_hit(p.frame, 78.0f, 10.0f), WidgetId::grid({GridHitKind::ColEdge, 0}));
  EXPECT_EQ(frame_topmost_hit(p.frame, 82.5f, 10.0f), WidgetId::grid({GridHitKind::ColEdge, 0}));
  EXPECT_EQ(frame_topmost_hit(p.frame, 83.0f, 10.0f), WidgetId::grid({GridHitKind::ColHeader, 1}));
  EXPECT_EQ(frame_topmost_hit(p.frame, 100.0f, 30.0f), WidgetId::grid({GridHitKind::Cell, 0}));
  ASSERT_EQ(p.frame.scroll_areas.size(), 1u);
  EXPECT_EQ(p.frame.scroll_areas[0].first, ScrollId::Grid);
  // Content 150 × 40 fits the view: the extents are the view.
  EXPECT_EQ(p.frame.content_widths, (std::vector<std::pair<ScrollId, float>>{{ScrollId::Grid, 150.0f}}));
  EXPECT_EQ(p.frame.content_heights, (std::vector<std::pair<ScrollId, float>>{{ScrollId::Grid, 40.0f}}));
}

TEST(GridPaint, MergedRangeCutsInnerLinesAndDrawsBordersAndTextOnce) {
  GridGeometry g = small_sheet(50.0f, 20.0f, 4, 4);
  g.merges.assign({{0, 0, 1, 1}});  // A1:B2
  MapSource source;
  source.put(0, 0, "M");
  source.put(1, 1, "hidden");
  for (std::uint32_t c = 0; c < 2; ++c) {
    for (std::uint32_t r = 0; r < 2; ++r) source.borders[{c, r}] = CellBorders{{}, {}, BorderEdge{}, {}};
  }
  const Painted p = paint(g, source, {0.0f, 0.0f, 230.0f, 100.0f}, {.selection = {std::nullopt, 3, 3}});
  const auto commands = commands_text(p.frame);
  const auto has = [&](const std::string& text) {
    return std::find(commands.begin(), commands.end(), text) != commands.end();
  };
  // The line between A and B stops below the range; between rows 1 and 2 right of it.
  EXPECT_TRUE(has("Rect [79 60 80 100] GridLine r=0"));
  EXPECT_FALSE(has("Rect [79 20 80 100] GridLine r=0"));
  EXPECT_TRUE(has("Rect [130 39 230 40] GridLine r=0"));
  // The range's outer lines are whole.
  EXPECT_TRUE(has("Rect [129 20 130 100] GridLine r=0"));
  EXPECT_TRUE(has("Rect [30 59 230 60] GridLine r=0"));
  // One top border over the whole range, one text run.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.starts_with("DocRect"); }),
            1);
  EXPECT_TRUE(has("DocRect [30 20 130 21] none"));
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.starts_with("DocText"); }),
            1);
}

// A merge running from the frozen rows into the scrolled ones is found by
// the pane-by-pane search and cuts its inner line in both panes; one wholly
// scrolled away under the frozen rows draws nothing.
TEST(GridPaint, MergesAcrossTheFrozenBoundaryCutLinesInBothPanes) {
  GridGeometry g = small_sheet(50.0f, 20.0f, 8, 2000);
  g.frozen_rows = 1;
  g.scroll_y = 20.0f * 500.0f;
  g.merges.assign({{0, 0, 1, 999}, {2, 2, 3, 3}});
  MapSource source;
  source.put(2, 2, "gone");
  const Painted p = paint(g, source, {0.0f, 0.0f, 230.0f, 100.0f}, {.selection = {std::nullopt, 7, 7}});
  const auto commands = commands_text(p.frame);
  for (const std::string& c : commands) {
    EXPECT_FALSE(c.starts_with("Rect [79 ") && c.ends_with("GridLine r=0")) << c;
    EXPECT_FALSE(c.starts_with("DocText")) << c;
  }
  // Column C's line is whole: the merge C3:D4 is not on screen.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "Rect [179 20 180 100] GridLine r=0"),
            commands.end());
}

TEST(GridPaint, BorderClassesWidthsAndDoubleLines) {
  const GridGeometry g = small_sheet(50.0f, 20.0f, 4, 4);
  MapSource source;
  const Rgba red{255, 0, 0};
  source.borders[{1, 1}] =
      CellBorders{BorderEdge{red, BorderClass::Medium}, BorderEdge{std::nullopt, BorderClass::Thick},
                  BorderEdge{std::nullopt, BorderClass::Double}, BorderEdge{red, BorderClass::Thin}};
  const Painted p = paint(g, source, {0.0f, 0.0f, 230.0f, 100.0f}, {.selection = {std::nullopt, 3, 3}});
  std::vector<std::string> borders;
  for (const std::string& c : commands_text(p.frame)) {
    if (c.starts_with("DocRect")) borders.push_back(c);
  }
  const std::vector<std::string> expected = {
      "DocRect [80 40 130 41] none",  // top, double: two 1 px lines in a 3 px band
      "DocRect [80 42 130 43] none",
      "DocRect [80 59 130 60] #FF0000",  // bottom, thin
      "DocRect [80 40 82 60] #FF0000",   // left, medium
      "DocRect [127 40 130 60] none",    // right, thick
  };
  EXPECT_EQ(borders, expected);
}

// A fill covers the cell's own grid lines and lies under its borders and
// text; a merge is filled once over its whole range; a cell inside the
// selected range shows the selection instead.
TEST(GridPaint, FillsLieOverTheLinesAndUnderBordersAndText) {
  GridGeometry g = small_sheet(50.0f, 20.0f, 4, 4);
  g.merges.assign({{2, 2, 3, 3}});  // C3:D4
  MapSource source;
  const Rgba navy{0x1F, 0x4E, 0x78};
  source.fills[{1, 0}] = navy;
  source.put(1, 0, "Head");
  source.borders[{1, 0}] = CellBorders{{}, {}, {}, BorderEdge{}};
  source.fills[{2, 2}] = Rgba{0, 255, 0};
  source.fills[{3, 3}] = Rgba{255, 0, 0};  // covered by the merge
  source.fills[{0, 1}] = Rgba{0, 0, 255};  // inside the selection
  const Painted p =
      paint(g, source, {0.0f, 0.0f, 230.0f, 100.0f}, {.selection = {CellRange{0, 1, 0, 1}, 3, 3}});
  const auto commands = commands_text(p.frame);
  const auto at = [&](const std::string& text) {
    return std::find(commands.begin(), commands.end(), text) - commands.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(commands.size());
  const auto fill = at("DocRect [80 20 130 40] #1F4E78");
  ASSERT_LT(fill, end);
  EXPECT_LT(at("Rect [129 20 130 100] GridLine r=0"), fill);
  EXPECT_LT(fill, at("DocRect [80 39 130 40] none"));
  const auto text = std::find_if(commands.begin(), commands.end(),
                                 [](const std::string& c) { return c.starts_with("DocText"); });
  EXPECT_LT(fill, text - commands.begin());
  EXPECT_LT(at("DocRect [130 60 230 100] #00FF00"), end);
  for (const std::string& c : commands) {
    EXPECT_EQ(c.find("#FF0000"), std::string::npos) << c;
    EXPECT_EQ(c.find("#0000FF"), std::string::npos) << c;
  }
}

TEST(GridPaint, HeaderLabelsAndHitsNeedRoom) {
  GridGeometry g = small_sheet(50.0f, 20.0f, 30, 4);
  axis_set_size(g.rows, 1, 8.0f);
  axis_set_size(g.columns, 28, 4.0f);  // "AC" is 16 wide: no label
  g.scroll_x = 50.0f * 27.0f;
  const MapSource source;
  const Painted p = paint(g, source, {0.0f, 0.0f, 230.0f, 100.0f}, {.selection = {std::nullopt, 29, 3}});
  const auto commands = commands_text(p.frame);
  for (const std::string& c : commands) {
    EXPECT_FALSE(c.find("'2'") != std::string::npos) << c;  // row 2 is 8 px: 8.01 < 9
    EXPECT_FALSE(c.find("'AC'") != std::string::npos) << c;
  }
  for (const HitRegion& region : p.frame.regions) {
    EXPECT_FALSE(region.id == WidgetId::grid({GridHitKind::RowHeader, 1}));
  }
  EXPECT_TRUE(std::find(commands.begin(), commands.end(),
                        "Text (11 61.696) '3' GridHeaderForeground role=4") != commands.end())
      << "row 3 starts at 48";
}

TEST(GridPaint, FillHandleNeedsRoomInsideTheCellsArea) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  const MapSource source;
  struct Case {
    float right;  // the grid's right edge
    bool handle;
  };
  // Column B ends at 130: the handle's half side is 3.
  for (const Case c : {Case{133.0f, true}, Case{132.9f, false}, Case{200.0f, true}}) {
    const Painted p = paint(g, source, {0.0f, 0.0f, c.right, 100.0f}, {.selection = {std::nullopt, 1, 0}});
    const bool registered =
        std::any_of(p.frame.regions.begin(), p.frame.regions.end(), [](const HitRegion& r) {
          return r.id == WidgetId::grid({GridHitKind::FillHandle, 0});
        });
    EXPECT_EQ(registered, c.handle) << c.right;
  }
}

TEST(GridPaint, SelectionHighlightsAndFrozenSeparators) {
  GridGeometry g = small_sheet(50.0f, 20.0f);
  g.frozen_cols = 1;
  g.frozen_rows = 1;
  const MapSource source;
  Options o;
  o.selection = {CellRange{2, 2, 1, 1}, 1, 1};
  o.highlights = {{CellRange{0, 0, 0, 0}, ThemeToken::DocumentRef2}};
  const Painted p = paint(g, source, {0.0f, 0.0f, 230.0f, 100.0f}, o);
  const auto commands = commands_text(p.frame);
  const auto index_of = [&](const std::string& text) {
    return std::find(commands.begin(), commands.end(), text) - commands.begin();
  };
  const auto fill = index_of("Rect [80 40 180 80] DocumentSelection r=0");
  const auto outline = index_of("Border [80 40 180 80] Accent w=1 r=0");
  const auto pattern = index_of("DottedRule [30 20 80 21.5] DocumentRef2");
  ASSERT_LT(fill, outline);
  ASSERT_LT(outline, pattern);
  ASSERT_LT(pattern, static_cast<long>(commands.size()));
  // Both selected columns and rows are highlighted in the headers.
  EXPECT_LT(index_of("Rect [130 0 180 20] ElementActive r=0"), static_cast<long>(commands.size()));
  EXPECT_LT(index_of("Rect [0 60 30 80] ElementActive r=0"), static_cast<long>(commands.size()));
  // The separators end on the frozen boundary and cross the headers.
  EXPECT_EQ(commands[commands.size() - 2], "Rect [78 0 80 100] Border r=0");
  EXPECT_EQ(commands.back(), "Rect [0 38 230 40] Border r=0");
}

TEST(GridPaint, OverlayScrollbarsNeedRoomAndLegacyBandsAreReserved) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  const MapSource source;
  // Cells area 20 × 500: no vertical bar, the horizontal one spans the width.
  {
    const Painted p =
        paint(g, source, {0.0f, 0.0f, 50.0f, 520.0f}, {.overlay_visible = true, .used_width = 1000.0f});
    ASSERT_EQ(p.frame.scroll_thumbs.size(), 1u);
    EXPECT_EQ(p.frame.scroll_thumbs[0].axis, ScrollAxis::Horizontal);
    EXPECT_EQ(p.frame.scroll_thumbs[0].thumb.y0, 510.0f);
    EXPECT_EQ(p.frame.scroll_thumbs[0].thumb.x0, 30.0f);
  }
  // Overlay hidden: no bars, but the extents are registered.
  {
    const Painted p = paint(g, source, {0.0f, 0.0f, 500.0f, 520.0f});
    EXPECT_TRUE(p.frame.scroll_thumbs.empty());
    EXPECT_EQ(p.frame.content_heights.size(), 1u);
  }
  // Content shorter than the view: tracks but no thumbs.
  {
    const Painted p =
        paint(small_sheet(50.0f, 20.0f, 2, 2), source, {0.0f, 0.0f, 500.0f, 520.0f}, {.legacy = true});
    EXPECT_TRUE(p.frame.scroll_thumbs.empty());
    const auto commands = commands_text(p.frame);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Rect [490 20 500 510] SurfaceBackground r=0"),
              commands.end());
  }
  // Legacy with a cells area 25 wide: no band (3 × 10 ≥ 25).
  {
    const Painted p = paint(g, source, {0.0f, 0.0f, 55.0f, 520.0f}, {.legacy = true});
    EXPECT_EQ(p.cells.x1, 55.0f);
    EXPECT_EQ(p.cells.y1, 510.0f);
  }
  // Both bars in the overlay style leave the corner free; a thumb never drops below 18 px.
  {
    const Painted p = paint(g, source, {0.0f, 0.0f, 530.0f, 420.0f},
                            {.overlay_visible = true, .used_width = 5000.0f, .used_height = 1e6f});
    ASSERT_EQ(p.frame.scroll_thumbs.size(), 2u);
    EXPECT_EQ(p.frame.scroll_thumbs[0].axis, ScrollAxis::Vertical);
    EXPECT_EQ(p.frame.scroll_thumbs[0].thumb, (Rect{520.0f, 20.0f, 530.0f, 38.0f}));
    const Rect h = p.frame.scroll_thumbs[1].thumb;
    EXPECT_EQ(h.y0, 410.0f);
    EXPECT_FLOAT_EQ(h.x1 - h.x0, 49.0f);
    EXPECT_EQ(p.frame.content_widths[0].second, 5000.0f);
  }
}

TEST(GridPaint, TooSmallForHeadersGivesEmptyCellsArea) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  const MapSource source;
  const Painted p = paint(g, source, {0.0f, 0.0f, 25.0f, 15.0f});
  EXPECT_FALSE(rect_is_valid(p.cells));
  EXPECT_EQ(commands_text(p.frame), (std::vector<std::string>{"Rect [0 0 25 15] GridHeader r=0"}));
  EXPECT_TRUE(p.frame.regions.empty());
  EXPECT_TRUE(p.frame.scroll_areas.empty());
}

TEST(GridPaint, ColumnLettersSpanGapsAndLineSegments) {
  const std::pair<std::uint32_t, const char*> letters[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {4294967295u, "MWLQKWV"}};
  for (const auto& [col, text] : letters) EXPECT_EQ(grid_column_letters(col), text);

  using Pieces = std::vector<std::pair<float, float>>;
  EXPECT_EQ(span_gaps({}, 0.0f, 10.0f), (Pieces{{0.0f, 10.0f}}));
  EXPECT_EQ(span_gaps({{6.0f, 8.0f}, {2.0f, 3.0f}}, 0.0f, 10.0f),
            (Pieces{{0.0f, 2.0f}, {3.0f, 6.0f}, {8.0f, 10.0f}}));
  EXPECT_EQ(span_gaps({{-5.0f, 4.0f}, {3.0f, 20.0f}}, 0.0f, 10.0f), Pieces{});
  EXPECT_EQ(span_gaps({{0.0f, 4.0f}}, 0.0f, 10.0f), (Pieces{{4.0f, 10.0f}}));

  const MergeRegion regions[] = {{{1, 1, 2, 3}, {50.0f, 20.0f, 150.0f, 80.0f}}};
  const Rect area{0.0f, 0.0f, 300.0f, 200.0f};
  EXPECT_EQ(grid_line_segments(regions, true, 1, area), (Pieces{{0.0f, 50.0f}, {150.0f, 300.0f}}));
  EXPECT_EQ(grid_line_segments(regions, true, 3, area), (Pieces{{0.0f, 300.0f}}));  // the outer edge
  EXPECT_EQ(grid_line_segments(regions, false, 1, area), (Pieces{{0.0f, 20.0f}, {80.0f, 200.0f}}));
  EXPECT_EQ(grid_line_segments(regions, false, 2, area), (Pieces{{0.0f, 200.0f}}));
}

}  // namespace
}  // namespace dozu_du

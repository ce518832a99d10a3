// Table flow: rows stacked and moved whole to the next page, rows taller than
// a page split across pages, vertical merges, row height rules, border lines,
// nested tables, cell paragraph replacement and the nesting limit.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "table_flow_fixture.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

using namespace table_flow_test;

struct Flowed {
  PageCursor cursor;
  StandInFlow flow;
};

// Lays the first table of `body` onto a page whose body runs from `top` to
// `bottom`.
std::unique_ptr<Flowed> flow_first_table(const LoadedBody& body, float top, float bottom,
                                         const CellParagraphMap* map = nullptr) {
  auto flowed = std::make_unique<Flowed>();
  flowed->cursor = cursor_on_page(top, bottom);
  LayoutContext ctx;
  const TableFlowEnv env{ctx, flowed->flow, body.tree, map};
  flow_table_on_page(flowed->cursor, env, table_in(body), 42);
  return flowed;
}

std::string one_column_rows(std::initializer_list<int> lines) {
  std::string rows;
  for (int count : lines) rows += row("", cell("", para(count)));
  return table("", R"(<w:gridCol w:w="3000"/>)", rows);
}

TEST(TableFlow, RowThatDoesNotFitMovesWholeToTheNextPage) {
  const auto body = load_body(one_column_rows({1, 2, 3}));
  const auto flowed = flow_first_table(*body, 1000, 2000);
  const auto& boxes = flowed->cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].page, 0u);
  EXPECT_EQ(boxes[0].y0, 1000);
  EXPECT_EQ(boxes[1].page, 0u);
  EXPECT_EQ(boxes[1].y0, 1000 + kLine);
  EXPECT_EQ(boxes[1].y1, 1000 + 3 * kLine);
  EXPECT_EQ(boxes[2].page, 1u);
  EXPECT_EQ(boxes[2].y0, 1000);
  EXPECT_EQ(boxes[2].y1, 1000 + 3 * kLine);
  ASSERT_EQ(flowed->cursor.pages.size(), 2u);
  EXPECT_EQ(content_rects(flowed->cursor.pages[0]).size(), 3u);
  const auto second = content_rects(flowed->cursor.pages[1]);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].y, 1000);
  EXPECT_EQ(second[2].y, 1000 + 2 * kLine);
  EXPECT_EQ(flowed->cursor.geometry.page, 1u);
  EXPECT_EQ(flowed->cursor.geometry.y, 1000 + 3 * kLine);
}

// Every line the stand-in drew, on whichever page: its page, top and x, in
// page order then top to bottom.
struct DrawnLine {
  std::size_t page = 0;
  float y = 0;
  float x = 0;
};

std::vector<DrawnLine> drawn_lines(const PageCursor& cursor) {
  std::vector<DrawnLine> drawn;
  for (std::size_t p = 0; p < cursor.pages.size(); ++p) {
    for (const auto& rect : content_rects(cursor.pages[p])) drawn.push_back({p, rect.y, rect.x});
  }
  return drawn;
}

TEST(TableFlow, RowTallerThanAnEmptyPageSplitsAtLineBoundaries) {
  // Pages from 1000 to 2000 hold three lines; rows of ten lines do not fit
  // an empty page and split, the short rows between them move whole.
  struct Case {
    const char* name;
    std::initializer_list<int> rows;
    // Lines of the stand-in on each page, in order.
    std::vector<std::size_t> lines_per_page;
    std::uint64_t last_page;
    float end_y;
  };
  const Case cases[] = {
      // 3 + 3 + 3 + 1 of the first row, the short row after its last line.
      {"tall row at the page top", {10, 1}, {3, 3, 3, 2}, 3, 1000 + 2 * kLine},
      // Two lines fit below the short row, so the tall row starts there.
      {"tall row below a short one", {1, 10}, {3, 3, 3, 2}, 3, 1000 + 2 * kLine},
      // Below three lines not one more fits: the tall row starts a page.
      {"tall row where not one line fits", {3, 10}, {3, 3, 3, 3, 1}, 4, 1000 + kLine},
      {"two tall rows", {10, 1, 10, 1}, {3, 3, 3, 3, 3, 3, 3, 1}, 7, 1000 + kLine},
  };
  for (const Case& c : cases) {
    const auto body = load_body(one_column_rows(c.rows));
    const auto flowed = flow_first_table(*body, 1000, 2000);
    const auto drawn = drawn_lines(flowed->cursor);
    int total = 0;
    for (int count : c.rows) total += count;
    // Every line drawn once, inside the page body, in reading order.
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(total)) << c.name;
    std::vector<std::size_t> per_page(flowed->cursor.pages.size(), 0);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      ++per_page[drawn[i].page];
      EXPECT_GE(drawn[i].y, 1000) << c.name << " line " << i;
      EXPECT_LE(drawn[i].y + kLine, 2000) << c.name << " line " << i;
      if (i > 0 && drawn[i].page == drawn[i - 1].page) {
        EXPECT_EQ(drawn[i].y, drawn[i - 1].y + kLine) << c.name << " line " << i;
      }
    }
    EXPECT_EQ(per_page, c.lines_per_page) << c.name;
    EXPECT_EQ(flowed->cursor.geometry.page, c.last_page) << c.name;
    EXPECT_EQ(flowed->cursor.geometry.y, c.end_y) << c.name;
  }
}

TEST(TableFlow, RowOfEightyLinesContinuesInItsColumnsOnTheNextPage) {
  // A letter page body holds 49 lines of the stand-in; the row's first cell
  // has 80, its second 5: the first page takes 49 and 5, the next 31.
  const auto body = load_body(table(
      R"(<w:tblBorders><w:top w:val="single" w:sz="8"/><w:left w:val="single" w:sz="8"/>)"
      R"(<w:bottom w:val="single" w:sz="8"/><w:right w:val="single" w:sz="8"/>)"
      R"(<w:insideH w:val="single" w:sz="8"/><w:insideV w:val="single" w:sz="8"/></w:tblBorders>)",
      R"(<w:gridCol w:w="3000"/><w:gridCol w:w="3000"/>)", row("", cell("", para(80)) + cell("", para(5)))));
  const auto flowed = flow_first_table(*body, 1440, 15120);
  const auto& cursor = flowed->cursor;
  ASSERT_EQ(cursor.pages.size(), 2u);
  const auto first = content_rects(cursor.pages[0]);
  const auto second = content_rects(cursor.pages[1]);
  ASSERT_EQ(first.size(), 49u + 5u);
  ASSERT_EQ(second.size(), 31u);
  const float left_column = first[0].x;
  for (const auto& rect : second) {
    EXPECT_EQ(rect.x, left_column);  // the long cell goes on in its own column
    EXPECT_GE(rect.y, 1440);
  }
  EXPECT_LT(first[48].y + kLine, 15120.5f);
  EXPECT_GT(first[49].x, left_column);  // the short cell, whole on the first page
  EXPECT_EQ(second.back().y - second.front().y, 30 * kLine);
  EXPECT_EQ(second.front().y, 1440);  // from the piece's top, where the cut line began

  // One cell box per cell on each page: the first piece down to the body's
  // bottom, the second as tall as what is left.
  const auto& boxes = cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(boxes[i].page, i / 2) << i;
    EXPECT_EQ(boxes[i].row, 0u) << i;
    EXPECT_EQ(boxes[i].y0, 1440) << i;
  }
  EXPECT_EQ(boxes[0].y1, 15120);
  EXPECT_GT(boxes[2].y1, second.back().y + kLine - 1);
  EXPECT_LT(boxes[2].y1, 15120);
  EXPECT_EQ(cursor.geometry.y, boxes[2].y1);

  // The borders close at the first page's bottom and reopen at the second's
  // top: a full-width horizontal line at each edge of each piece.
  for (std::size_t p = 0; p < 2; ++p) {
    std::vector<float> horizontal;
    for (const auto& rect : border_rects(cursor.pages[p])) {
      if (rect.w > 5000) horizontal.push_back(rect.y + rect.h / 2);
    }
    ASSERT_EQ(horizontal.size(), 2u) << p;
    EXPECT_EQ(horizontal[0], 1440) << p;
    EXPECT_EQ(horizontal[1], boxes[2 * p].y1) << p;
  }
}

TEST(TableFlow, VerticallyMergedCellIsOneGroupAndItsFirstRowGrows) {
  const auto body =
      load_body(table("", R"(<w:gridCol w:w="2000"/><w:gridCol w:w="2000"/>)",
                      row("", cell(R"(<w:vMerge w:val="restart"/>)", para(5)) + cell("", para(1))) +
                          row("", cell("<w:vMerge/>", para(1)) + cell("", para(1))) +
                          row("", cell("<w:vMerge/>", para(1)) + cell("", para(2)))));
  const auto flowed = flow_first_table(*body, 0, 100000);
  const auto& boxes = flowed->cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 6u);
  for (std::size_t r = 0; r < 3; ++r) {
    const auto& merged = boxes[2 * r];
    EXPECT_EQ(merged.col, 0u);
    EXPECT_EQ(merged.row, 0u) << r;
    EXPECT_EQ(merged.row_span, 3u) << r;
    const auto& plain = boxes[2 * r + 1];
    EXPECT_EQ(plain.row, r);
    EXPECT_EQ(plain.row_span, 1u);
  }
  EXPECT_EQ(boxes[0].y1 - boxes[0].y0, 5 * kLine);
  EXPECT_EQ(boxes[2].y1 - boxes[2].y0, kLine);
  EXPECT_EQ(boxes[4].y1 - boxes[4].y0, 2 * kLine);
  // The covered cells are never laid out.
  EXPECT_EQ(flowed->flow.calls.size(), 4u);
}

TEST(TableFlow, MergeContinuationWithoutAStartStartsItsOwnGroup) {
  const auto body = load_body(table("", R"(<w:gridCol w:w="2000"/>)",
                                    row("", cell("<w:vMerge/>", para(1))) +
                                        row("", cell("<w:vMerge/>", para(1))) + row("", cell("", para(1)))));
  const auto flowed = flow_first_table(*body, 0, 100000);
  const auto& boxes = flowed->cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].row, 0u);
  EXPECT_EQ(boxes[0].row_span, 2u);
  EXPECT_EQ(boxes[1].row, 0u);
  EXPECT_EQ(boxes[2].row, 2u);
  EXPECT_EQ(boxes[2].row_span, 1u);
}

TEST(TableFlow, MergeGroupsDownAColumnEachSpanTheirOwnRows) {
  // Per row of the first column: 'R' starts a merge, 'C' continues one,
  // '-' is a plain cell; 'e' is a row with no cells at all. Expected: the
  // group's first row and row count of each row's first box.
  struct Case {
    const char* column;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> groups;
  };
  const Case cases[] = {
      {"RCRC", {{0, 2}, {0, 2}, {2, 2}, {2, 2}}},
      {"RCCR", {{0, 3}, {0, 3}, {0, 3}, {3, 1}}},
      {"-C", {{0, 2}, {0, 2}}},
      {"R-C", {{0, 1}, {1, 2}, {1, 2}}},
      {"ReC", {{0, 3}, {0, 3}}},
      {"ReCR", {{0, 3}, {0, 3}, {3, 1}}},
  };
  for (const Case& c : cases) {
    std::string rows;
    for (const char* at = c.column; *at != 0; ++at) {
      if (*at == 'e') {
        rows += row("", "");
        continue;
      }
      const char* merge = *at == 'R' ? R"(<w:vMerge w:val="restart"/>)" : *at == 'C' ? "<w:vMerge/>" : "";
      rows += row("", cell(merge, para(1)) + cell("", para(1)));
    }
    const auto body = load_body(table("", R"(<w:gridCol w:w="2000"/><w:gridCol w:w="2000"/>)", rows));
    const auto flowed = flow_first_table(*body, 0, 100000);
    // The boxes come row by row: two per row, none for an 'e' row.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> groups;
    const auto& boxes = flowed->cursor.cell_boxes;
    std::size_t next = 0;
    for (const char* at = c.column; *at != 0 && next < boxes.size(); ++at) {
      if (*at == 'e') continue;
      groups.emplace_back(boxes[next].row, boxes[next].row_span);
      next += 2;
    }
    EXPECT_EQ(next, boxes.size()) << c.column;
    EXPECT_EQ(groups, c.groups) << c.column;
  }
}

TEST(TableFlow, RowHeightRulesAndBorderThickness) {
  struct Case {
    const char* tr_pr;
    int lines;
    float height;
  };
  const Case cases[] = {
      {R"(<w:trHeight w:val="400"/>)", 1, 410},
      {R"(<w:trHeight w:val="400"/>)", 2, 2 * kLine + 10},
      {R"(<w:trHeight w:val="400" w:hRule="exact"/>)", 4, 410},
      {R"(<w:trHeight w:val="400" w:hRule="auto"/>)", 1, kLine + 10},
  };
  for (const auto& c : cases) {
    const auto body = load_body(table(R"(<w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders>)",
                                      R"(<w:gridCol w:w="2000"/>)", row(c.tr_pr, cell("", para(c.lines)))));
    const auto flowed = flow_first_table(*body, 0, 100000);
    ASSERT_EQ(flowed->cursor.cell_boxes.size(), 1u);
    const auto& box = flowed->cursor.cell_boxes[0];
    EXPECT_EQ(box.y1 - box.y0, c.height) << c.tr_pr << " lines " << c.lines;
    EXPECT_EQ(flowed->cursor.geometry.y, c.height);
  }
}

TEST(TableFlow, CellContentSitsWhereItsVerticalAlignmentPutsIt) {
  struct Case {
    const char* tr_pr;
    const char* tc_pr;
    float content_y;  // of the one-line cell beside a three-line cell
  };
  const float tall = 3 * kLine;
  const Case cases[] = {
      {"", "", 0},
      {"", R"(<w:vAlign w:val="center"/>)", (tall - kLine) / 2},
      {"", R"(<w:vAlign w:val="bottom"/>)", tall - kLine},
      {R"(<w:trHeight w:val="2000"/>)", R"(<w:vAlign w:val="bottom"/>)", 2000 - kLine},
      {R"(<w:trHeight w:val="2000"/>)", R"(<w:vAlign w:val="center"/><w:tcMar><w:top w:w="100"/></w:tcMar>)",
       100 + (2000 - kLine - 100) / 2},
      // Content taller than an exact row stays at the top.
      {R"(<w:trHeight w:val="100" w:hRule="exact"/>)", R"(<w:vAlign w:val="bottom"/>)", 0},
      // A merged cell's height spans rows not yet placed: it stays on top.
      {"", R"(<w:vMerge w:val="restart"/><w:vAlign w:val="bottom"/>)", 0},
  };
  for (const auto& c : cases) {
    const auto body = load_body(
        table(R"(<w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders>)",
              R"(<w:gridCol w:w="2000"/><w:gridCol w:w="2000"/>)",
              row(c.tr_pr, cell("", para(3)) + cell(c.tc_pr, R"(<w:p><w:r><w:t>one</w:t></w:r></w:p>)"))));
    CellParagraphMap map;
    std::uint64_t key = 0;
    for (const auto& [position, cell] : table_in(*body).rows[0].second.cells) {
      const auto& paragraph = std::get<velm_wml::WmlParagraph>(cell.blocks[0].second);
      map.emplace(paragraph.node, CellParagraphReplacement{key++, std::span(&paragraph, 1)});
    }
    const auto flowed = flow_first_table(*body, 0, 100000, &map);
    const auto rects = content_rects(flowed->cursor.pages[0]);
    ASSERT_EQ(rects.size(), 4u) << c.tc_pr;
    EXPECT_EQ(rects[3].y, c.content_y) << c.tr_pr << c.tc_pr;
    // The caret follows the text.
    ASSERT_EQ(flowed->cursor.lines.size(), 4u);
    EXPECT_EQ(flowed->cursor.lines[3].top, c.content_y) << c.tr_pr << c.tc_pr;
    EXPECT_EQ(flowed->cursor.lines[0].top, 0) << c.tr_pr << c.tc_pr;
  }
}

TEST(TableFlow, ShadedCellsFillTheirWholeBoxBelowTextAndBorders) {
  const auto body = load_body(table(
      R"(<w:tblBorders><w:top w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders>)",
      R"(<w:gridCol w:w="2000"/><w:gridCol w:w="3000"/><w:gridCol w:w="1000"/>)",
      row("", cell(R"(<w:shd w:val="clear" w:color="auto" w:fill="606060"/>)", para(2)) +
                  cell(R"(<w:shd w:val="clear" w:fill="auto"/>)", para(1)) +
                  cell(R"(<w:shd w:fill="FF8000"/>)", para(1)))));
  const auto flowed = flow_first_table(*body, 500, 100000);
  const auto& rects = flowed->cursor.pages[0].rects;
  const float h = 2 * kLine + 10;
  // The fills come first, so the text and the lines are drawn over them;
  // they adapt to dark paper like any background.
  ASSERT_GE(rects.size(), 2u);
  EXPECT_EQ(rects[0], (FillRect{1, 0x606060, 1440, 500, 2000, h, 1}));
  EXPECT_EQ(rects[1], (FillRect{1, 0x0080FF, 1440 + 3000 + 2000, 500, 1000, h, 1}));
  for (std::size_t i = 2; i < rects.size(); ++i) EXPECT_EQ(rects[i].dark_adapt, 0) << i;
}

TEST(TableFlow, BordersAreRectanglesCentredOnCellEdges) {
  const auto body = load_body(
      table(R"(<w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/>)"
            R"(<w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>)"
            R"(<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders>)",
            R"(<w:gridCol w:w="2000"/><w:gridCol w:w="3000"/>)",
            row("", cell("", para(1)) + cell("", para(1))) + row("", cell("", para(1)) + cell("", para(1)))));
  const auto flowed = flow_first_table(*body, 0, 100000);
  const auto borders = border_rects(flowed->cursor.pages[0]);
  const float x = 1440 + 5;  // half the left border
  const float h = kLine + 10;
  const std::vector<FillRect> expected = {
      // Row 0: left line of each cell, the right edge, the line at the row top.
      {0, 0, x - 5, 0, 10, h, 0},
      {0, 0, x + 2000 - 5, 0, 10, h, 0},
      {0, 0, x + 5000 - 5, 0, 10, h, 0},
      {0, 0, x - 5, -5, 5010, 10, 0},
      // Row 1, and the line under the last row.
      {0, 0, x - 5, h, 10, h, 0},
      {0, 0, x + 2000 - 5, h, 10, h, 0},
      {0, 0, x + 5000 - 5, h, 10, h, 0},
      {0, 0, x - 5, h - 5, 5010, 10, 0},
      {0, 0, x - 5, 2 * h - 5, 5010, 10, 0},
  };
  EXPECT_EQ(borders, expected);
}

TEST(TableFlow, CellWithNilLeftBorderHasNoLineOnItsLeftEdge) {
  const auto body = load_body(
      table(R"(<w:tblBorders><w:insideV w:val="single" w:sz="8"/></w:tblBorders>)",
            R"(<w:gridCol w:w="2000"/><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/>)",
            row("", cell("", para(1)) + cell(R"(<w:tcBorders><w:left w:val="nil"/></w:tcBorders>)", para(1)) +
                        cell("", para(1)))));
  const auto flowed = flow_first_table(*body, 0, 100000);
  const auto borders = border_rects(flowed->cursor.pages[0]);
  ASSERT_EQ(borders.size(), 1u);
  EXPECT_EQ(borders[0].x, 1440 + 4000 - 10);
  EXPECT_EQ(borders[0].w, 20);
}

TEST(TableFlow, NestedTableLaysOutInsideItsCellContentBox) {
  const std::string nested = table("", R"(<w:gridCol w:w="1500"/>)", row("", cell("", para(2))));
  const auto body =
      load_body(table("", R"(<w:gridCol w:w="4000"/>)", row("", cell("", para(1) + nested + para(1)))));
  const auto flowed = flow_first_table(*body, 500, 100000);
  const auto& boxes = flowed->cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].y1 - boxes[0].y0, 4 * kLine);
  EXPECT_EQ(boxes[0].has_table, 1);
  const auto rects = content_rects(flowed->cursor.pages[0]);
  ASSERT_EQ(rects.size(), 4u);
  // Outer content box: x 1440 + 10, width 4000 - 20; the nested cell's
  // content box lies 10 further in, 1500 - 20 wide, below the first line.
  EXPECT_EQ(rects[0].x, 1450);
  EXPECT_EQ(rects[0].w, 3980);
  const std::vector<std::pair<float, float>> nested_lines = {{rects[1].x, rects[1].y},
                                                             {rects[2].x, rects[2].y}};
  EXPECT_EQ(nested_lines,
            (std::vector<std::pair<float, float>>{{1460, 500 + kLine}, {1460, 500 + 2 * kLine}}));
  EXPECT_EQ(rects[1].w, 1480);
  EXPECT_EQ(rects[3].y, 500 + 3 * kLine);
  // Nested tables give no cell boxes of their own.
  EXPECT_EQ(flowed->cursor.cell_boxes.size(), 1u);
}

TEST(TableFlow, NestedTableLineBoxesMoveWithItButStayOutOfTheCellKeys) {
  const std::string nested = table("", R"(<w:gridCol w:w="1500"/>)", row("", cell("", para(1))));
  const auto body =
      load_body(table("", R"(<w:gridCol w:w="4000"/>)", row("", cell("", para(2) + nested))) + para(1));
  const auto& outer_cell = table_in(*body).rows[0].second.cells[0].second;
  const auto& inner = std::get<velm_wml::WmlTable>(outer_cell.blocks[1].second);
  const auto inner_node =
      std::get<velm_wml::WmlParagraph>(inner.rows[0].second.cells[0].second.blocks[0].second).node;
  CellParagraphMap map;
  map[inner_node] = CellParagraphReplacement{5, std::span(&*body->paragraphs().at(0), 1)};
  const auto flowed = flow_first_table(*body, 700, 100000, &map);
  const auto& lines = flowed->cursor.lines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].para_key, 5u);
  EXPECT_EQ(lines[0].x0, 1450 + 10);
  EXPECT_EQ(lines[0].x1, 1450 + 10 + 1480);
  EXPECT_EQ(lines[0].empty_caret_x, 1460);
  EXPECT_EQ(lines[0].top, 700 + 2 * kLine);
  ASSERT_EQ(flowed->cursor.cell_boxes.size(), 1u);
  EXPECT_EQ(flowed->cursor.cell_boxes[0].has_lines, 0u);
  EXPECT_EQ(flowed->cursor.cell_boxes[0].has_table, 1);
}

TEST(TableFlow, WithoutCellParagraphMapNoLineBoxes) {
  const auto body = load_body(one_column_rows({2, 1}));
  const auto flowed = flow_first_table(*body, 0, 100000);
  EXPECT_TRUE(flowed->cursor.lines.empty());
  for (const auto& box : flowed->cursor.cell_boxes) {
    EXPECT_EQ(box.has_lines, 0u);
    EXPECT_EQ(box.table_key, 42u);
  }
}

TEST(TableFlow, CellParagraphMapReplacesParagraphsWithKeys) {
  const auto body =
      load_body(table("", R"(<w:gridCol w:w="2000"/><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/>)",
                      row("", cell("", para(1)) + cell("", para(1)) + cell("", para(3)))) +
                para(2) + para(1));
  std::vector<velm_wml::WmlParagraph> listed;
  for (const auto& [position, block] : body->doc.body->blocks) {
    if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) listed.push_back(*p);
  }
  ASSERT_EQ(listed.size(), 2u);
  const auto& cells = table_in(*body).rows[0].second.cells;
  const auto node_of = [&](std::size_t k) {
    return std::get<velm_wml::WmlParagraph>(cells[k].second.blocks[0].second).node;
  };
  CellParagraphMap map;
  map[node_of(0)] = CellParagraphReplacement{7, listed};
  map[node_of(1)] = CellParagraphReplacement{20, {}};
  const auto flowed = flow_first_table(*body, 300, 100000, &map);
  const auto& boxes = flowed->cursor.cell_boxes;
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].has_lines, 1u);
  EXPECT_EQ(boxes[0].first_para_key, 7u);
  EXPECT_EQ(boxes[0].last_para_key, 8u);
  EXPECT_EQ(boxes[1].has_lines, 0u);
  EXPECT_EQ(boxes[2].has_lines, 0u);
  // The hidden paragraph adds nothing; the row is as tall as its tallest cell.
  EXPECT_EQ(boxes[0].y1 - boxes[0].y0, 3 * kLine);
  const auto& lines = flowed->cursor.lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].para_key, 7u);
  EXPECT_EQ(lines[2].para_key, 8u);
  EXPECT_EQ(lines[0].top, 300);
  EXPECT_EQ(lines[2].top, 300 + 2 * kLine);
}

TEST(TableFlow, PendingSpaceBeforeTheTable) {
  struct Case {
    const char* name;
    bool mandatory;
    float y;
    float pending;
    std::uint64_t page;
    float top;
  };
  const Case cases[] = {
      {"mandatory at the page top", true, 1000, 200, 0, 1200},
      {"dropped at the page top", false, 1000, 200, 0, 1000},
      {"added below content", false, 1500, 200, 0, 1700},
      {"moves to the next page instead", false, 1900, 200, 1, 1000},
  };
  const auto body = load_body(one_column_rows({1}));
  for (const auto& c : cases) {
    auto cursor = cursor_on_page(1000, 2000);
    cursor.geometry.y = c.y;
    cursor.pending_mandatory = c.mandatory;
    cursor.prev_style.space_after = c.pending;
    StandInFlow flow;
    LayoutContext ctx;
    flow_table_on_page(cursor, TableFlowEnv{ctx, flow, body->tree}, table_in(*body), 0);
    ASSERT_EQ(cursor.cell_boxes.size(), 1u) << c.name;
    EXPECT_EQ(cursor.cell_boxes[0].page, c.page) << c.name;
    EXPECT_EQ(cursor.cell_boxes[0].y0, c.top) << c.name;
    EXPECT_FALSE(cursor.pending_mandatory) << c.name;
    EXPECT_EQ(cursor.prev_style.space_after, 0) << c.name;
  }
}

velm_wml::WmlTable nested_tables(std::size_t depth) {
  velm_wml::WmlTable table;
  table.rows.emplace_back();
  auto& row = table.rows.back().second;
  row.cells.emplace_back();
  auto& cell = row.cells.back().second;
  cell.blocks.emplace_back(0, velm_wml::WmlBlock{velm_wml::WmlParagraph{}});
  if (depth > 1) cell.blocks.emplace_back(1, velm_wml::WmlBlock{nested_tables(depth - 1)});
  return table;
}

TEST(TableFlow, TablesNestedPastTheLimitAreLeftEmptyWithOneDiagnostic) {
  const auto table = nested_tables(kMaxNestedTableDepth + 8);
  const velm_xmltree::XmlTree tree;
  auto cursor = cursor_on_page(0, 1e9f);
  StandInFlow flow;
  LayoutContext ctx;
  testing::internal::CaptureStderr();
  flow_table_on_page(cursor, TableFlowEnv{ctx, flow, tree}, table, 0);
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  ASSERT_EQ(cursor.cell_boxes.size(), 1u);
  EXPECT_EQ(cursor.cell_boxes[0].y1, static_cast<float>(kMaxNestedTableDepth) * kLine);
  EXPECT_EQ(flow.calls.size(), kMaxNestedTableDepth);
  std::size_t count = 0;
  for (std::size_t at = diagnostics.find("nested"); at != std::string::npos;
       at = diagnostics.find("nested", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << diagnostics;
}

TEST(TableFlow, AppendPageContentMovesPositionsOnly) {
  LayoutPage source;
  source.glyphs.push_back(PositionedGlyph{"Face", 7, 10, 20, 24, 0xFF});
  source.rects.push_back(FillRect{1, 0xAB, 1, 2, 30, 40, 1});
  source.images.push_back(PlacedImage{9, 5, 6, 70, 80});
  LayoutPage destination;
  destination.rects.push_back(FillRect{});
  append_page_content(destination, source, 100, 1000);
  EXPECT_EQ(destination.glyphs, (std::vector<PositionedGlyph>{{"Face", 7, 110, 1020, 24, 0xFF}}));
  EXPECT_EQ(destination.rects.back(), (FillRect{1, 0xAB, 101, 1002, 30, 40, 1}));
  EXPECT_EQ(destination.images, (std::vector<PlacedImage>{{9, 105, 1006, 70, 80}}));
  EXPECT_EQ(destination.rects.size(), 2u);
}

TEST(TableFlow, NewPageTakesCarriedSpace) {
  PageGeometry g{
      .page = 0, .y = 1500, .top = 1000, .bottom = 1800, .base_bottom = 2000, .reserved = 200, .carry = 1500};
  std::vector<LayoutPage> pages(1);
  new_page(g, pages);
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(g, (PageGeometry{.page = 1,
                             .y = 1000,
                             .top = 1000,
                             .bottom = 1000,
                             .base_bottom = 2000,
                             .reserved = 1000,
                             .carry = 500}));
}

}  // namespace
}  // namespace velm_layout

// Small hand-made documents (tests/data/make_page_cases.py) laid out whole:
// a cell keeps its last paragraph's space after, a fixed 100% table fills
// the text width, a capital letter is never printed over, a table style's
// line without a size is drawn, and a header line holds its picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include "corpus_fixture.hpp"
#include "layout_fonts_fixture.hpp"
#include "velm_layout/hf_marks.hpp"
#include "velm_layout/pagination.hpp"

namespace velm_layout {
namespace {

// The text area of the cases' A4 pages with 1-inch margins.
constexpr float kCaseTextLeft = 1440;
constexpr float kCaseTextWidth = 11906 - 2 * 1440;

struct LaidOutCase {
  std::unique_ptr<layout_test::Package> package;
  LayoutContext ctx;
  DocLayout layout;
};

std::unique_ptr<LaidOutCase> lay_out_case(std::string_view name) {
  auto out = std::make_unique<LaidOutCase>();
  out->package = layout_test::load_package(std::filesystem::path(VELM_TEST_DATA_DIR) / name);
  if (!out->package) {
    ADD_FAILURE() << name << " does not read";
    return nullptr;
  }
  out->ctx = prepare_layout_context(out->package->context_parts(), layout_test::system_fonts());
  out->layout =
      layout_parsed_body(out->package->doc, out->package->tree, out->ctx, out->package->parts, std::nullopt);
  if (out->layout.pages.empty()) {
    ADD_FAILURE() << name << " laid out no page";
    return nullptr;
  }
  return out;
}

const LineBox* case_first_line(const DocLayout& layout, std::uint64_t para_key) {
  const auto found = std::ranges::find(layout.lines, para_key, &LineBox::para_key);
  return found == layout.lines.end() ? nullptr : &*found;
}

TEST(PageCases, CellKeepsTheSpaceAfterItsLastParagraph) {
  const auto laid = lay_out_case("cell_space_after.docx");
  ASSERT_TRUE(laid);
  const DocLayout& layout = laid->layout;
  ASSERT_EQ(layout.cell_boxes.size(), 1u);
  const LineBox* above = case_first_line(layout, 0);
  ASSERT_NE(above, nullptr);
  // The cell's one line is as tall as the line above the table (same face
  // and size); the row adds the 400 twips after it and its 10-twip lines.
  const CellBox& cell = layout.cell_boxes.front();
  EXPECT_NEAR(cell.y1 - cell.y0, above->height + 400 + 10, 1.0f);
}

TEST(PageCases, FixedFullWidthTableFillsTheTextWidthWhateverItsCellsSay) {
  const auto laid = lay_out_case("fixed_full_width.docx");
  ASSERT_TRUE(laid);
  const auto& cells = laid->layout.cell_boxes;
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NEAR(cells[1].x1 - cells[0].x0, kCaseTextWidth, 1.0f);
  // The 2000 + 2000 grid keeps its proportions.
  EXPECT_NEAR(cells[0].x1 - cells[0].x0, kCaseTextWidth / 2, 1.0f);
}

TEST(PageCases, CapitalLetterIsNeverPrintedOver) {
  const auto laid = lay_out_case("drop_cap.docx");
  ASSERT_TRUE(laid);
  const DocLayout& layout = laid->layout;
  // Paragraphs: the dropped capital, its text, an empty one, the capital in
  // the margin, its text. The 60 pt letters stand on exact 30 pt lines.
  for (const auto& [capital, text] : {std::pair<std::uint64_t, std::uint64_t>{0, 1}, {3, 4}}) {
    const LineBox* letter = case_first_line(layout, capital);
    const LineBox* next = case_first_line(layout, text);
    ASSERT_NE(letter, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_GE(letter->height, 60 * 20) << "paragraph " << capital;
    EXPECT_GE(next->top, letter->top + 60 * 20) << "paragraph " << capital;
  }
  // The dropped letter starts the text; the margin's ends before the text.
  std::vector<float> capitals;
  for (const PositionedGlyph& glyph : layout.pages.front().glyphs) {
    if (glyph.size_half_pt() == 120) capitals.push_back(glyph.x);
  }
  ASSERT_EQ(capitals.size(), 2u);
  EXPECT_NEAR(capitals[0], kCaseTextLeft, 1.0f);
  EXPECT_LT(capitals[1], kCaseTextLeft - 600);
  EXPECT_GE(capitals[1], 0);
}

TEST(PageCases, TableStyleLineWithoutSizeIsDrawnAtTheDefaultWidth) {
  const auto laid = lay_out_case("style_border_no_size.docx");
  ASSERT_TRUE(laid);
  // Two rows of two cells: three vertical edges per row, and a top, a
  // middle and a bottom line, each 4 eighths of a point (10 twips).
  const auto& rects = laid->layout.pages.front().rects;
  const auto vertical = std::ranges::count_if(
      rects, [](const FillRect& r) { return r.w == 10 && r.h > 10 && r.has_color == 0; });
  const auto horizontal = std::ranges::count_if(
      rects, [](const FillRect& r) { return r.h == 10 && r.w > 1000 && r.has_color == 0; });
  EXPECT_EQ(vertical, 6);
  EXPECT_EQ(horizontal, 3);
}

TEST(PageCases, HeaderLineIsAsTallAsItsPicture) {
  const auto laid = lay_out_case("header_picture.docx");
  ASSERT_TRUE(laid);
  const PageHeaderFooters boxes = layout_header_footers(laid->ctx, laid->layout, laid->package->parts);
  ASSERT_FALSE(boxes.empty());
  ASSERT_EQ(boxes.front().size(), 1u);
  const LayoutPage marks = placed_marks(boxes.front().front());
  ASSERT_EQ(marks.images.size(), 1u);
  const PlacedImage& picture = marks.images.front();
  EXPECT_NEAR(picture.h, 64 * 20, 1.0f);
  // The second line (12 pt) stands below the picture: its baseline lies
  // more than half its size under the picture's foot.
  float second_line_baseline = 0;
  for (const PositionedGlyph& glyph : marks.glyphs) {
    if (glyph.size_half_pt() == 24) second_line_baseline = std::max(second_line_baseline, glyph.y);
  }
  ASSERT_GT(second_line_baseline, 0);
  EXPECT_GT(second_line_baseline, picture.y + picture.h + 12 * 20 / 2);
  // The body starts below the whole header.
  const LineBox* body = case_first_line(laid->layout, 0);
  ASSERT_NE(body, nullptr);
  EXPECT_GT(body->top, second_line_baseline);
}

}  // namespace
}  // namespace velm_layout

// Column content measurement: the longest unbroken line and the widest
// unbreakable piece per column, spanned cells left out, text measured with
// the faces and shaping of line building.

#include <gtest/gtest.h>

#include <string>

#include "layout_fonts_fixture.hpp"
#include "line_builder.hpp"
#include "table_flow_fixture.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

using namespace table_flow_test;

constexpr const char* kFamily = "DejaVu Sans";

RunProps text_props() {
  RunProps props;
  props.family = kFamily;
  props.render_size = props.nominal_size = 24;
  return props;
}

InlineItem word(std::string text, RunProps props = text_props()) {
  return InlineText{
      .space = false, .position = 0, .text = std::move(text), .props = SharedRunProps(std::move(props))};
}
InlineItem space() {
  return InlineText{.space = true, .position = 0, .text = " ", .props = SharedRunProps(text_props())};
}

class Measure : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no width is compared against a
    // substitute face.
    if (!layout_test::installed(kFamily)) GTEST_SKIP() << kFamily << " is not installed";
    ctx.fonts = layout_test::system_fonts();
  }

  float width(std::string_view text, const RunProps& props = text_props()) {
    return line_detail::measured_width(ctx.fonts, text, props);
  }

  // One row per entry, one cell per item list (each cell one paragraph).
  std::vector<velm_layout::ColumnContentWidths> measure(
      const std::vector<std::vector<std::pair<std::string, std::vector<InlineItem>>>>& rows,
      const CellParagraphMap* map = nullptr) {
    std::string rows_xml;
    for (const auto& r : rows) {
      std::string cells;
      // One paragraph per cell is what lets the loop below take blocks[0] as a paragraph.
      for (const auto& [tc_pr, items] : r) cells += cell(tc_pr, "<w:p/>");
      rows_xml += row("", cells);
    }
    // Frees the document of an earlier call, so references into its table end here. The flow's
    // items are not cleared, and its lookup returns the first entry for a node.
    body = load_body(table("", "", rows_xml));
    const auto& t = table_in(*body);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t k = 0; k < rows[r].size(); ++k) {
        const auto& p = std::get<velm_wml::WmlParagraph>(t.rows[r].second.cells[k].second.blocks[0].second);
        flow.items.emplace_back(p.node, rows[r][k].second);
      }
    }
    const auto model = velm_layout::build_table_model(t, nullptr);
    return measure_column_content(TableFlowEnv{ctx, flow, body->tree, map}, t.rows, model.rows);
  }

  LayoutContext ctx;
  StandInFlow flow;
  std::unique_ptr<LoadedBody> body;
};

TEST_F(Measure, WordsGiveMinimumAndTheWholeLineGivesMaximum) {
  const auto columns = measure({{{"", {word("Hello"), space(), word("world!")}}}});
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_GT(width("Hello"), 0);
  // No single word may be split, so the wider word sets the minimum; the space counts only in the
  // maximum.
  EXPECT_FLOAT_EQ(columns[0].min, std::max(width("Hello"), width("world!")));
  EXPECT_FLOAT_EQ(columns[0].max, width("Hello") + width(" ") + width("world!"));
}

// The longest line stands in the middle, so neither the first nor the last line alone would give
// the right answer. Line and page breaks both end a line, and with one word per line minimum and
// maximum agree.
TEST_F(Measure, LineBreakKeepsTheLongerLine) {
  const auto columns =
      measure({{{"", {word("ab"), InlineLineBreak{}, word("abcdefgh"), InlinePageBreak{}, word("abc")}}}});
  EXPECT_FLOAT_EQ(columns[0].max, width("abcdefgh"));
  EXPECT_FLOAT_EQ(columns[0].min, width("abcdefgh"));
}

// Only the maximum is checked: the letters on either side add up as if they were adjacent.
TEST_F(Measure, TabsAndFloatMarkersAddNoWidth) {
  const auto columns = measure({{{"", {word("a"), InlineTab{}, InlineFloatMarker{}, word("b")}}}});
  EXPECT_FLOAT_EQ(columns[0].max, width("a") + width("b"));
}

// The image is a piece of its own even with no space before it: the minimum is 2000, while the
// maximum adds the letter beside it.
TEST_F(Measure, ImagesAndCheckBoxesAreUnbreakable) {
  const auto columns = measure({{{"", {word("a"), InlineImage{.width = 2000, .height = 100}}},
                                 {"", {InlineCheckBox{.size = 240}, word("b")}}}});
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_FLOAT_EQ(columns[0].min, 2000);
  EXPECT_FLOAT_EQ(columns[0].max, width("a") + 2000);
  EXPECT_FLOAT_EQ(columns[1].min, std::max(240.0f, width("b")));
}

// A scale of 200 doubles the width. Spacing is added after each of the five letters, the last
// included: 5 * 20 = 100.
TEST_F(Measure, WidthScaleAndCharacterSpacing) {
  RunProps wide = text_props();
  wide.scale = 200;
  RunProps spaced = text_props();
  spaced.char_spacing = 20;
  const auto columns = measure({{{"", {word("Table", wide)}}, {"", {word("Table", spaced)}}}});
  EXPECT_NEAR(columns[0].max, 2 * width("Table"), 0.01);
  EXPECT_NEAR(columns[1].max, width("Table") + 100, 0.01);
}

// The spanning cell covers columns 0 and 1 and still moves its row on, so "c" falls in column 2,
// where the wider "cc" of the second row wins.
TEST_F(Measure, SpannedCellsContributeNothing) {
  const auto columns = measure({
      {{R"(<w:gridSpan w:val="2"/>)", {word("wide wide wide")}}, {"", {word("c")}}},
      {{"", {word("a")}}, {"", {word("b")}}, {"", {word("cc")}}},
  });
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_FLOAT_EQ(columns[0].max, width("a"));
  EXPECT_FLOAT_EQ(columns[1].max, width("b"));
  EXPECT_FLOAT_EQ(columns[2].max, width("cc"));
}

TEST_F(Measure, CellsBeyondTheColumnCountAreNotMeasured) {
  const auto columns = measure({{{"", {word("a")}}, {"", {word("b")}}, {"", {word("c")}}}});
  ASSERT_EQ(columns.size(), 3u);
  // The same row against a model that counts two columns.
  auto model = velm_layout::build_table_model(table_in(*body), nullptr);
  // The document row keeps its three cells, so the two lists now differ in length and the result
  // follows the model.
  model.rows[0].cells.pop_back();
  const auto counted =
      measure_column_content(TableFlowEnv{ctx, flow, body->tree}, table_in(*body).rows, model.rows);
  ASSERT_EQ(counted.size(), 2u);
  EXPECT_FLOAT_EQ(counted[1].max, width("b"));
}

// A column without content is still reported, with both widths zero.
TEST_F(Measure, EmptyParagraphMeasuresZero) {
  const auto columns = measure({{{"", {}}}});
  EXPECT_EQ(columns, (std::vector<velm_layout::ColumnContentWidths>{{0, 0}}));
}

TEST_F(Measure, MappedParagraphsAreMeasuredInstead) {
  const auto replacement = load_body("<w:p/><w:p/>");
  std::vector<velm_wml::WmlParagraph> listed;
  for (const auto& [position, block] : replacement->doc.body->blocks) {
    listed.push_back(std::get<velm_wml::WmlParagraph>(block));
  }
  // Registered before measure() runs, so these take indexes 0 and 1 and the table's own paragraph
  // lands at index 2.
  flow.items.emplace_back(listed[0].node, std::vector<InlineItem>{word("replacement")});
  flow.items.emplace_back(listed[1].node, std::vector<InlineItem>{word("x")});
  // The table's own paragraph measures "own"; the map puts both listed
  // paragraphs in its place, or none.
  const auto plain = measure({{{"", {word("own")}}}});
  EXPECT_FLOAT_EQ(plain[0].max, width("own"));
  const auto& p =
      std::get<velm_wml::WmlParagraph>(table_in(*body).rows[0].second.cells[0].second.blocks[0].second);
  CellParagraphMap map;
  map[p.node] = CellParagraphReplacement{1, listed};
  // Drops the items of the table's own paragraph, so the width expected next can come only from
  // the mapped ones.
  flow.items.erase(flow.items.begin() + 2, flow.items.end());
  const auto model = velm_layout::build_table_model(table_in(*body), nullptr);
  const auto columns =
      measure_column_content(TableFlowEnv{ctx, flow, body->tree, &map}, table_in(*body).rows, model.rows);
  // The two listed paragraphs are separate lines: the wider one sets the maximum and "x" adds
  // nothing to it.
  EXPECT_FLOAT_EQ(columns[0].max, width("replacement"));
  // The entry stays in the map with an empty list, which leaves the cell nothing to measure.
  map[p.node].paragraphs = {};
  const auto hidden =
      measure_column_content(TableFlowEnv{ctx, flow, body->tree, &map}, table_in(*body).rows, model.rows);
  EXPECT_EQ(hidden[0].max, 0);
}

}  // namespace
}  // namespace velm_layout

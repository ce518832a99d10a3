/*
 * Pins down how engine lines are joined into rows, how numbers are read from a probe vector, and
 * the exact failure text of each kind of case. Layouts are built by hand from small helpers, so no
 * document is loaded. Each case hands check_float_case a vector, an optional manifest and such a
 * layout, then compares kind, failure text and pass flag. Differences are printed as engine minus
 * reference.
 */
#include "viewer/oracles/float_oracle/float_check.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::oracles {
namespace {

struct TextRun {
  velm_layout::RunBox box;
  std::string text;
};

velm_layout::LineBox line_box(std::uint64_t para, float top, const std::vector<TextRun>& runs,
                              std::uint64_t page = 0) {
  velm_layout::LineBox line;
  line.para_key = para;
  line.top = top;
  line.page = page;
  for (const TextRun& run : runs) line.add_run(run.box, run.text);
  return line;
}

TextRun run_box(std::string text, float x, float width) {
  TextRun run;
  run.text = std::move(text);
  run.box.x = x;
  run.box.width = width;
  return run;
}

TEST(EngineLineRows, SegmentsOfOneRowAndTheirGap) {
  // The first two lines lie 0.8 apart and out of order, yet make one row with the smaller top; its
  // gap runs from 1440 + 2000 = 3440 to 5000. The line on page 1 is dropped, so six lines give
  // four rows.
  const std::vector<velm_layout::LineBox> lines{
      line_box(1, 1000.8f, {run_box("right", 5000, 1000)}),
      line_box(1, 1000, {run_box("left", 1440, 2000), run_box("   ", 3440, 500)}),  // spaces do not widen
      line_box(1, 1360, {run_box("next", 1440, 800)}),
      line_box(1, 1361.5f, {run_box("apart", 4000, 800)}),
      line_box(0, 640, {}),
      line_box(2, 0, {run_box("later page", 0, 10)}, 1),
  };
  const std::vector<EngineRow> rows = engine_line_rows(lines);
  ASSERT_EQ(rows.size(), 4u);
  // Rows are ordered by top, which puts the line at 640 first; having no runs, it has no left edge
  // and reports NaN.
  EXPECT_EQ(rows[0].para, 0u);
  EXPECT_TRUE(std::isnan(rows[0].x0));
  EXPECT_TRUE(rows[1].has_gap);
  EXPECT_EQ(rows[1].top, 1000.0f);
  EXPECT_EQ(rows[1].gap_left, 3440.0f);
  EXPECT_EQ(rows[1].gap_right, 5000.0f);
  EXPECT_EQ(rows[1].x0, 1440.0f);
  EXPECT_EQ(rows[1].x1, 6000.0f);
  EXPECT_FALSE(rows[2].has_gap);  // 1.5 twips apart: two rows
  EXPECT_FALSE(rows[3].has_gap);
}

// Skipped entries leave no hole: -4 moves from index 4 of the array to index 2 of the list.
TEST(JsonNumberList, NumbersOfTheArrayOnly) {
  const auto value = nlohmann::json::parse(R"({"box":[1, 2.5, "3", null, -4]})");
  EXPECT_EQ(json_number_list(value, "box"), (std::vector<float>{1, 2.5f, -4}));
  EXPECT_TRUE(json_number_list(value, "none").empty());
  EXPECT_TRUE(json_number_list(nlohmann::json::array(), "box").empty());
}

// The two lines of paragraph 2, at 2160 and 2520, are what the paragraph-relative and
// line-relative cases measure from; moving them changes the expected differences.
velm_layout::DocLayout page_with_shape(float x, float y, float w, float h, bool text) {
  velm_layout::DocLayout layout;
  layout.pages.emplace_back();
  velm_layout::PlacedShape shape;
  shape.x = x;
  shape.y = y;
  shape.w = w;
  shape.h = h;
  if (text) {
    velm_layout::TextBoxContent content;
    // The blank run at x + 100 comes first, so the expected first_x0 of 3144 for x = 3000 is met
    // only when leading spaces are passed over.
    content.lines.push_back(line_box(0, y + 72, {run_box(" ", x + 100, 50), run_box("chữ", x + 144, 300)}));
    shape.text = content;
  }
  layout.pages[0].shapes.push_back(std::move(shape));
  layout.lines.push_back(line_box(2, 2160, {run_box("p2", 1440, 200)}));
  layout.lines.push_back(line_box(2, 2520, {run_box("p2b", 1440, 200)}));
  return layout;
}

TEST(CheckFloatCase, FormsAndTolerances) {
  const FloatOptions options;
  struct Case {
    const char* vector;
    const char* manifest;  // "" for none
    bool text;
    const char* kind;
    const char* failures;
  };
  // In the relative cases both sides are taken from their own line: 4320 - 2160 = 2160 against
  // 2880 - 2160 = 720 gives +1440, while 4320 - 2520 and 4680 - 2880 are both 1800 and pass,
  // though the page positions differ by 360.
  const Case cases[] = {
      // Position on the page: a difference of exactly the tolerance passes.
      {R"({"file":"a","pred_x0":2998,"pred_y0":4320})", "", false, "pos", ""},
      {R"({"file":"a","pred_x0":2964.6,"pred_y0":4320})", "", false, "pos", "x0 +35tw>2"},
      // Relative to paragraph 2's first or second line.
      {R"({"file":"a","pred_x0":3000,"pred_y0":2880,"p2_l1_top":2160})",
       R"({"file":"a","pos_v":{"rel":"paragraph"}})", false, "pos", "y0 +1440tw>2"},
      {R"({"file":"a","pred_x0":3000,"pred_y0":4680,"p2_l2_top":2880})",
       R"({"file":"a","pos_v":{"rel":"line"}})", false, "pos", ""},
      {R"({"file":"a","pred_x0":3000})", "", false, "pos", "y0 NaNtw>2"},
      // Text boxes; the height check is skipped out of the model.
      {R"({"file":"a","kind":"txbx","box":[3000,4320,5880,5760],"n_lines":1,"first_top":4392,"first_x0":3144})",
       "", true, "txbx", ""},
      {R"({"file":"a","kind":"txbx","box":[3000,4320,5880,5000],"out_of_model":true,"n_lines":2,"first_top":4392,"first_x0":3144})",
       "", true, "txbx", "số dòng 1 ≠ Word 2"},
      {R"({"file":"a","kind":"txbx","box":[3000,4320,5880,5000],"n_lines":1,"first_x0":3144})", "", true,
       "txbx", "box.h +760tw>12, l0.top NaNtw>12"},
      {R"({"file":"a","kind":"txbx"})", "", false, "txbx", "engine: không shape nào mang chữ trên trang 0"},
      // Preset shapes: the outline width only when both sides have one.
      {R"({"file":"a","box":[3000,4320],"ln_w":20})", "", false, "preset", ""},
      {R"({"file":"a","box":[3020,4320]})", "", false, "preset", "x0 -20tw>12"},
  };
  for (const Case& c : cases) {
    const auto vector = nlohmann::json::parse(c.vector);
    const nlohmann::json manifest = *c.manifest ? nlohmann::json::parse(c.manifest) : nlohmann::json();
    const auto result = check_float_case(vector, *c.manifest ? &manifest : nullptr,
                                         page_with_shape(3000, 4320, 2880, 1440, c.text), "/p/a", options);
    EXPECT_EQ(result.kind, c.kind) << c.vector;
    EXPECT_EQ(result.failures, c.failures) << c.vector;
    EXPECT_EQ(result.pass, *c.failures == '\0') << c.vector;
  }
  // With no layout there is nothing to classify, so the kind is "?" and the message names the
  // document path instead of the vector's file.
  const auto failed = check_float_case(nlohmann::json::parse(R"({"file":"a","pred_x0":1})"), nullptr,
                                       std::nullopt, "/p/a", options);
  EXPECT_EQ(failed.kind, "?");
  EXPECT_EQ(failed.failures, "không layout được /p/a");
}

TEST(CheckFloatCase, WrapRowsAgainstReferenceLines) {
  velm_layout::DocLayout layout = page_with_shape(3000, 2000, 1000, 1000, false);
  // The two segments at 1800 form one row, so three boxes count as two lines against the
  // reference's three. The reference tops 100 and 460 have the same step of 360 as 1440 and 1800,
  // only from another origin.
  layout.lines = {line_box(0, 1440, {run_box("one", 1440, 1000)}),
                  line_box(0, 1800, {run_box("two", 1440, 1000)}),
                  line_box(0, 1800, {run_box("three", 4200, 1000)})};
  const auto vector = nlohmann::json::parse(
      R"({"file":"w","box":[3000,2000,4000,3000],"lines":[{"y":100,"x0":1440,"x1":2440},{"y":460,"x0":1440,"x1":5200,"gap":[2440,4200]},{"y":820,"x0":1440,"x1":2440}]})");
  const auto result = check_float_case(vector, nullptr, layout, "/p/w", FloatOptions{});
  EXPECT_EQ(result.kind, "wrap");
  EXPECT_EQ(result.failures, "số dòng 2 < Word 3");
}

}  // namespace
}  // namespace viewer::oracles

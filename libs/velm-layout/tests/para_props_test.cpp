/*
 * Checks how paragraph properties turn into the numbers that layout works with: line heights, tab
 * stops, indents and bounded lengths. Line spacing goes through a LineSpacing value, built
 * directly or by line_spacing_of from resolved properties, which box_line_height and
 * apply_line_rule then turn into a height. The tables mix ordinary values with missing, zero, NaN
 * and unknown ones, because those have to fall back to a usable result. The tests share no state,
 * and only the last one loads a document, to follow a list level's indents into a paragraph.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document_fixture.hpp"
#include "velm_layout/para_props.hpp"

namespace {

using namespace velm_layout;

TEST(LineRule, HeightsPerRule) {
  struct Case {
    std::optional<float> line;
    std::optional<std::string> rule;
    float natural;
    float extra;
    float expected;
  };
  const float nan = std::nanf("");
  // Auto lines count in 240ths of the natural height: 360 / 240 * 276 = 414. A line that is
  // missing, zero or NaN, or a rule that is not known, leaves the natural height as it is.
  const Case cases[] = {
      {360, "auto", 276, 0, 414},     {360, std::nullopt, 276, 0, 414},
      {0, "auto", 276, 0, 276},       {std::nullopt, "exact", 276, 0, 276},
      {300, "exact", 276, 0, 300},    {300, "exact", 276, 500, 300},  // an exact line never grows
      {0, "exact", 276, 500, 500},  // a non-positive exact line grows like any other
      {300, "atLeast", 276, 0, 300},  {300, "atLeast", 400, 0, 400},
      {480, "auto", 240, 600, 840},   {240, "auto", 240, 600, 600},
      {480, "Auto", 240, 0, 240},  // rule names compare exactly
      {480, "multiple", 240, 0, 240}, {nan, "auto", 276, 0, 276},
      {nan, "exact", 276, 0, 276},
  };
  for (const Case& c : cases) {
    // A missing line is printed as -1 and a missing rule as "-", so a failing row can still be
    // told from the others.
    SCOPED_TRACE(testing::Message() << c.line.value_or(-1) << " " << c.rule.value_or("-") << " " << c.natural
                                    << " " << c.extra);
    EXPECT_FLOAT_EQ(apply_line_rule(LineSpacing{c.line, c.rule}, c.natural, c.extra), c.expected);
  }
  // A natural height of NaN must not reach the result; the at-least height stands in its place.
  EXPECT_FLOAT_EQ(box_line_height(LineSpacing{300, "atLeast"}, nan), 300);
}

// The rule text is read into its kind when the spacing is made; an exact
// line is one with a positive height.
TEST(LineRule, TheRuleIsReadOnceAndOnlyAPositiveExactLineIsExact) {
  // NaN compares false with everything, so it fails the test for a positive height just as 0 and
  // -20 do.
  const float nan = std::nanf("");
  const struct {
    std::optional<float> line;
    std::optional<std::string> rule;
    std::optional<velm_wml::LineRule> kind;  // none: a word the model does not know
    bool exact;
  } cases[] = {
      {360, std::nullopt, velm_wml::LineRule::Auto, false},
      {360, "auto", velm_wml::LineRule::Auto, false},
      {300, "exact", velm_wml::LineRule::Exact, true},
      {0, "exact", velm_wml::LineRule::Exact, false},
      {-20, "exact", velm_wml::LineRule::Exact, false},
      {nan, "exact", velm_wml::LineRule::Exact, false},
      {std::nullopt, "exact", velm_wml::LineRule::Exact, false},
      {300, "atLeast", velm_wml::LineRule::AtLeast, false},
      {300, "Exact", std::nullopt, false},
      {300, "multiple", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line.value_or(-1) << " " << c.rule.value_or("-"));
    const LineSpacing spacing{c.line, c.rule};
    EXPECT_EQ(spacing.kind, c.kind);
    // The text is kept even where it has no kind: "multiple" stays readable in `rule` while `kind`
    // is empty.
    EXPECT_EQ(spacing.rule, c.rule);
    EXPECT_EQ(exact_line(spacing), c.exact);
  }
  EXPECT_EQ(LineSpacing{}.kind, velm_wml::LineRule::Auto);
}

// A capital letter's exact line holds at least the letter; its other rules,
// and exact lines without a capital, stay as they are.
TEST(LineRule, ACapitalLettersExactLineIsAnAtLeastLine) {
  const struct {
    velm_style::DropCap drop_cap;
    std::optional<std::string> rule;
    float height;  // of a line whose letter is 1400 high
  } cases[] = {
      {velm_style::DropCap::Drop, "exact", 1400},   {velm_style::DropCap::Margin, "exact", 1400},
      {velm_style::DropCap::None, "exact", 600},    {velm_style::DropCap::Drop, "auto", 3500},
      {velm_style::DropCap::Drop, "atLeast", 1400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.drop_cap) << " " << c.rule.value_or("-"));
    velm_style::ResolvedPPr ppr;
    ppr.drop_cap = c.drop_cap;
    // Against a letter of 1400, exact gives 600 without a drop cap and the larger value, 1400,
    // with one. Auto reads 600 as 2.5 times the letter, 3500, and the drop cap does not change
    // that.
    ppr.line = 600;
    ppr.line_rule = c.rule;
    const LineSpacing spacing = line_spacing_of(ppr);
    EXPECT_FLOAT_EQ(box_line_height(spacing, 1400), c.height);
    // With no extra height both functions have to agree, whichever of them a caller uses.
    EXPECT_FLOAT_EQ(apply_line_rule(spacing, 1400, 0), c.height);
  }
}

TEST(TabStops, AlignmentCodesAndTheLayoutList) {
  EXPECT_EQ(velm_wml::tab_alignment("left"), TabKind::Left);
  EXPECT_EQ(velm_wml::tab_alignment("start"), TabKind::Left);
  EXPECT_EQ(velm_wml::tab_alignment("num"), TabKind::Left);
  EXPECT_EQ(velm_wml::tab_alignment("center"), TabKind::Center);
  EXPECT_EQ(velm_wml::tab_alignment("right"), TabKind::Right);
  EXPECT_EQ(velm_wml::tab_alignment("end"), TabKind::Right);
  EXPECT_EQ(velm_wml::tab_alignment("decimal"), TabKind::Decimal);
  EXPECT_EQ(velm_wml::tab_alignment("bar"), TabKind::Bar);
  // "clear" takes a stop away and so has no alignment of its own. The empty result is also what a
  // wrongly cased word gives.
  EXPECT_EQ(velm_wml::tab_alignment("clear"), std::nullopt);
  EXPECT_EQ(velm_wml::tab_alignment("Left"), std::nullopt);
  const std::vector<velm_style::TabStopDef> defs{
      {"clear", std::nullopt, 720}, {"left", "dot", 1440}, {"bar", std::nullopt, 2160}};
  // The clear entry at 720 yields no stop, and the others keep their order and positions. The dot
  // leader makes no difference to the stop it is given with.
  EXPECT_EQ(layout_tab_stops(defs), (std::vector<TabStop>{{1440, TabKind::Left}, {2160, TabKind::Bar}}));
  EXPECT_TRUE(layout_tab_stops({}).empty());
}

TEST(ParaProps, ListLevelIndentationTakesPartAndLengthsStayFinite) {
  const auto doc = layout_test::load_document(
      R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>
           <w:spacing w:line="360" w:lineRule="auto"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>
         <w:p><w:pPr><w:ind w:left="100"/></w:pPr></w:p>)",
      "",
      R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>
           <w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>
         <w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)");
  const ResolvedParaProps listed = resolve_para_props(doc->numbering.state, doc->sheet, doc->paragraph(0));
  EXPECT_TRUE(listed.level_applied);
  // The paragraph has no indent of its own, so both values can only come from level 0 of its list.
  EXPECT_EQ(listed.ppr.ind_left, 720.0f);
  EXPECT_EQ(listed.ppr.ind_hanging, 360.0f);
  const LineSpacing spacing = line_spacing_of(listed.ppr);
  // The level says nothing about spacing; this line height is the paragraph's own and has to
  // survive the level being applied.
  EXPECT_EQ(spacing.line, 360.0f);
  EXPECT_EQ(spacing.rule, "auto");
  const ResolvedParaProps plain = resolve_para_props(doc->numbering.state, doc->sheet, doc->paragraph(1));
  EXPECT_FALSE(plain.level_applied);
  EXPECT_EQ(plain.ppr.ind_left, 100.0f);

  // NaN has no sign or size to keep and becomes 0, while an infinity stops at the limit on its own
  // side. A finite value within the limit passes unchanged.
  EXPECT_EQ(finite_length(std::nanf(""), 31680), 0.0f);
  EXPECT_EQ(finite_length(std::numeric_limits<float>::infinity(), 31680), 31680.0f);
  EXPECT_EQ(finite_length(-std::numeric_limits<float>::infinity(), 31680), -31680.0f);
  EXPECT_EQ(finite_length(-12.5f, 31680), -12.5f);
}

}  // namespace

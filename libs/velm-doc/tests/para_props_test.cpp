// Paragraph properties and tab stops.

#include <gtest/gtest.h>

#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/styles.hpp>
#include <velm_doc/tabs.hpp>
#include <velm_style/para_props.hpp>
#include <velm_style/run_props.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;

// Wraps the given properties around a one-character run, so offsets 0 to 1 span the whole text.
// The pPr element is written even when the argument is empty.
std::string para_with(std::string_view ppr) {
  return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
}

// Neither the paragraph nor its properties are checked before being dereferenced, so both must
// exist. Callers fetch the properties again after an edit instead of holding on to an earlier
// reference.
const velm_wml::WmlPPr& ppr_of(const Doc& doc, std::size_t para = 0) { return *para_at(doc, para)->ppr; }

// Values come back as the text that was stored, not as numbers. A hanging indent is also reported
// as a first line indent with a minus sign in front.
TEST(ParaProps, ReadsStoredTexts) {
  const Doc doc =
      load(para_with("<w:pStyle w:val=\"S\"/><w:spacing w:before=\"1\" w:line=\"2\" w:lineRule=\"auto\"/>"
                     "<w:ind w:left=\"3\" w:hanging=\"360\"/><w:jc w:val=\"start\"/>") +
           para_with("<w:ind w:hanging=\"0\"/>") + "<w:p/>");
  const auto first = para_props_at(doc, 0).value();
  EXPECT_EQ(first.style_id, "S");
  EXPECT_EQ(first.line, "2");
  EXPECT_EQ(first.first_line, "-360");
  EXPECT_EQ(first.hanging, "360");
  EXPECT_EQ(first.align, velm_wml::Justify::Start);
  // The sign is put in front of the text, so a hanging indent of "0" gives "-0" where negating a
  // number would give "0".
  EXPECT_EQ(para_props_at(doc, 1)->first_line, "-0");
  // A paragraph without a pPr still yields properties, with their fields empty; only an index past
  // the last paragraph, here 3 of 3, yields no result at all.
  EXPECT_EQ(para_props_at(doc, 2)->align, std::nullopt);
  EXPECT_FALSE(para_props_at(doc, 3));
}

// The line rule keeps the text as written (the paragraph dialog shows it)
// beside the meaning the model read.
TEST(ParaProps, LineRuleTextAndMeaning) {
  // The match is case-sensitive: "Exact" keeps its text but gets no meaning, the same as a word
  // that is not a rule.
  const struct {
    const char* rule;
    std::optional<velm_wml::LineRule> meaning;
  } cases[] = {{"auto", velm_wml::LineRule::Auto},
               {"exact", velm_wml::LineRule::Exact},
               {"atLeast", velm_wml::LineRule::AtLeast},
               {"Exact", std::nullopt},
               {"multiple", std::nullopt}};
  for (const auto& c : cases) {
    const Doc doc = load(para_with(std::string("<w:spacing w:line=\"300\" w:lineRule=\"") + c.rule + "\"/>"));
    const auto props = para_props_at(doc, 0).value();
    ASSERT_TRUE(props.line_rule) << c.rule;
    EXPECT_EQ(props.line_rule->text(), c.rule);
    EXPECT_EQ(props.line_rule->value(), c.meaning) << c.rule;
  }
  // With no lineRule attribute the whole field is absent, which differs from a rule that is
  // present but has no meaning.
  EXPECT_FALSE(para_props_at(load(para_with("<w:spacing w:line=\"300\"/>")), 0)->line_rule);
}

// The values of kept children (a repeated element is kept as written) are
// read where the document is read; an edit that takes such a child away
// takes its value with it, and undo brings both back.
TEST(ParaProps, AnEditTakesAwayTheValuesOfTheKeptChildrenItReplaces) {
  // Where an element is repeated the last one counts, so the starting values are 200 before, 20
  // left and bold off.
  Doc doc = load(para_with("<w:spacing w:before=\"100\"/><w:spacing w:before=\"200\"/>"
                           "<w:ind w:left=\"10\"/><w:ind w:left=\"20\"/>") +
                 "<w:p><w:r><w:rPr><w:b/><w:b w:val=\"0\"/></w:rPr><w:t>y</w:t></w:r></w:p>");
  // Both lambdas parse the paragraph afresh on each call, so they show the document as it stands
  // after an edit or undo.
  const auto para_layer = [&] { return velm_style::parse_paragraph_props(*para_at(doc, 0)).layer; };
  const auto run_layer = [&] {
    return velm_style::parse_run_props(std::get<velm_wml::WmlRun>(para_at(doc, 1)->items.at(0).second)).layer;
  };
  EXPECT_EQ(para_layer().space_before, 200.0f);
  EXPECT_EQ(para_layer().ind_left, 20.0f);
  EXPECT_EQ(run_layer().bold, false);

  // Were the second spacing element to outlive this edit, its 200 would still win over the new
  // 300.
  ParaPropsEdit before;
  before.before = 300;
  ASSERT_TRUE(apply_para_props(doc, {0, 0}, {0, 1}, before, 0, 0));
  EXPECT_EQ(para_layer().space_before, 300.0f);
  EXPECT_EQ(para_layer().ind_left, 20.0f);  // the kept indentation is not touched

  // The same holds for run properties: the later bold-off element has to go, or it would override
  // the bold being set here.
  RunMarks bold;
  bold.bold = Toggle::On;
  ASSERT_TRUE(set_range_marks(doc, {1, 0}, {1, 1}, bold));
  EXPECT_EQ(run_layer().bold, true);

  // Two edits were made, so two undos are needed: the first takes back the bold, the second the
  // spacing.
  ASSERT_TRUE(doc_undo(doc));
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(para_layer().space_before, 200.0f);
  EXPECT_EQ(run_layer().bold, false);
}

TEST(ParaProps, ClampAndMergeTable) {
  struct Case {
    const char* name;
    std::string ppr;
    ParaPropsEdit edit;
    // Expected attribute texts, in the order the rows below fill them; an empty entry means the
    // attribute must be absent after the edit.
    std::optional<std::string> line, rule, before, after, first_line, first_line_chars, hanging;
  };
  // Automatic spacing is stored in 240ths of a line: 1.15 * 240 = 276.
  ParaPropsEdit auto115;
  auto115.line_spacing = LineSpacing::automatic(1.15f);
  // 200 * 240 = 48000 is over the limit and is cut to 31680.
  ParaPropsEdit auto200;
  auto200.line_spacing = LineSpacing::automatic(200);
  // Exact spacing is not multiplied by 240, and its lower bound mirrors the upper one: -40000
  // becomes -31680.
  ParaPropsEdit exact;
  exact.line_spacing = LineSpacing::exact(-40000);
  // Values that are not finite become 0 before any clamping, so infinity gives "0" and not the
  // upper limit of 31680.
  ParaPropsEdit nan_line;
  nan_line.line_spacing = LineSpacing::automatic(std::numeric_limits<float>::quiet_NaN());
  ParaPropsEdit inf_line;
  inf_line.line_spacing = LineSpacing::automatic(std::numeric_limits<float>::infinity());
  // A negative first line is written as a hanging indent of the opposite sign, -720 becoming
  // "720", and the firstLine and firstLineChars already there are dropped.
  ParaPropsEdit hang;
  hang.first_line = -720;
  // A negative hanging indent is raised to 0; it is not turned into a first line indent.
  ParaPropsEdit negative_hanging;
  negative_hanging.hanging = -5;
  // An explicit distance before displaces beforeLines and beforeAutospacing, while the unrelated
  // after value of 80 stays.
  ParaPropsEdit before;
  before.before = 240;
  const Case cases[] = {
      {"auto 1.15", "", auto115, "276", "auto", {}, {}, {}, {}, {}},
      {"auto 200", "", auto200, "31680", "auto", {}, {}, {}, {}, {}},
      {"exact", "", exact, "-31680", "exact", {}, {}, {}, {}, {}},
      {"nan", "", nan_line, "0", "auto", {}, {}, {}, {}, {}},
      {"infinite", "", inf_line, "0", "auto", {}, {}, {}, {}, {}},
      {"hanging from negative first line",
       "<w:ind w:firstLine=\"360\" w:firstLineChars=\"100\"/>",
       hang,
       {},
       {},
       {},
       {},
       {},
       {},
       "720"},
      {"negative hanging", "", negative_hanging, {}, {}, {}, {}, {}, {}, "0"},
      {"before drops lines",
       "<w:spacing w:beforeLines=\"1\" w:beforeAutospacing=\"1\" w:after=\"80\"/>",
       before,
       {},
       {},
       "240",
       "80",
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    Doc doc = load(para_with(c.ppr));
    ASSERT_TRUE(apply_para_props(doc, {0, 0}, {0, 1}, c.edit, 0, 0)) << c.name;
    const auto& ppr = ppr_of(doc);
    // A missing spacing or indent element is compared as one with no attributes, so rows that
    // expect nothing need no separate check.
    const velm_wml::WmlSpacing spacing = ppr.spacing.value_or(velm_wml::WmlSpacing{});
    const velm_wml::WmlInd ind = ppr.ind.value_or(velm_wml::WmlInd{});
    EXPECT_EQ(spacing.line, c.line) << c.name;
    EXPECT_EQ(spacing.lineRule, c.rule) << c.name;
    EXPECT_EQ(spacing.before, c.before) << c.name;
    EXPECT_EQ(spacing.after, c.after) << c.name;
    EXPECT_FALSE(spacing.beforeLines) << c.name;
    EXPECT_FALSE(spacing.beforeAutospacing) << c.name;
    EXPECT_EQ(ind.firstLine, c.first_line) << c.name;
    EXPECT_EQ(ind.firstLineChars, c.first_line_chars) << c.name;
    EXPECT_EQ(ind.hanging, c.hanging) << c.name;
  }
}

// An edit that changes nothing or cannot be applied returns false and leaves the document as it
// was.
TEST(ParaProps, RefusalsAndAbsorbedKeptChildren) {
  Doc doc = load(para_with("<w:jc w:val=\"start\"/>"));
  ParaPropsEdit left;
  // This is the alignment the paragraph already has, so applying it would be no change.
  left.align = velm_wml::Justify::Start;
  EXPECT_FALSE(apply_para_props(doc, {0, 0}, {0, 0}, left, 0, 0));
  EXPECT_FALSE(apply_para_props(doc, {0, 0}, {0, 0}, ParaPropsEdit{}, 0, 0));
  // First line and hanging are two ways to state one indent, so a request that gives both is
  // refused.
  ParaPropsEdit both;
  both.first_line = 1;
  both.hanging = 1;
  EXPECT_FALSE(apply_para_props(doc, {0, 0}, {0, 0}, both, 0, 0));
  EXPECT_FALSE(apply_para_props(doc, {5, 0}, {5, 0}, left, 0, 0));
  // A refused edit must leave no undo step and must not advance the generation.
  EXPECT_TRUE(doc.undo.empty());
  EXPECT_EQ(doc.generation, 0u);

  // The model keeps a second spacing element untyped; setting before
  // absorbs it so that one spacing is written.
  Doc kept = load(
      para_with("<w:spacing w:after=\"120\" w:line=\"360\"/><w:spacing w:after=\"120\" w:line=\"360\"/>"));
  ParaPropsEdit before;
  before.before = 240;
  ASSERT_TRUE(apply_para_props(kept, {0, 0}, {0, 0}, before, 0, 0));
  // The saved text is counted because a leftover untyped element would not show in the typed
  // spacing checked below.
  const std::string body = doc_test::saved_body(kept);
  EXPECT_EQ(doc_test::count_of(body, "<w:spacing"), 1u) << body;
  EXPECT_EQ(ppr_of(kept).spacing->after, "120");
  EXPECT_EQ(ppr_of(kept).spacing->line, "360");
  EXPECT_EQ(ppr_of(kept).spacing->before, "240");
}

TEST(ParaProps, BordersSetAndRemove) {
  Doc doc = load(para_with("<w:pBdr><w:top w:val=\"single\"/><w:bottom w:val=\"single\"/></w:pBdr>"));
  ParaPropsEdit remove_top;
  // Entry 0 of the array acts on the top border and entry 2 on the bottom one; a kept entry leaves
  // its side untouched.
  remove_top.borders = std::array<BorderEdit, 6>{BorderRemove{}, BorderKeep{}, BorderKeep{},
                                                 BorderKeep{},   BorderKeep{}, BorderKeep{}};
  ASSERT_TRUE(apply_para_props(doc, {0, 0}, {0, 0}, remove_top, 0, 0));
  ASSERT_TRUE(ppr_of(doc).pBdr);
  EXPECT_FALSE(ppr_of(doc).pBdr->top);
  EXPECT_TRUE(ppr_of(doc).pBdr->bottom);
  ParaPropsEdit remove_all;
  remove_all.borders = std::array<BorderEdit, 6>{BorderRemove{}, BorderRemove{}, BorderRemove{},
                                                 BorderRemove{}, BorderRemove{}, BorderRemove{}};
  ASSERT_TRUE(apply_para_props(doc, {0, 0}, {0, 0}, remove_all, 0, 0));
  // Once the last side is gone the border element goes too, so no empty one remains.
  EXPECT_FALSE(ppr_of(doc).pBdr);
  ParaPropsEdit set_bottom;
  set_bottom.borders = std::array<BorderEdit, 6>{BorderKeep{}, BorderKeep{}, BorderSet{*hr_border_preset(1)},
                                                 BorderKeep{}, BorderKeep{}, BorderKeep{}};
  ASSERT_TRUE(apply_para_props(doc, {0, 0}, {0, 0}, set_bottom, 0, 0));
  // Setting the same border again changes nothing and is refused.
  EXPECT_FALSE(apply_para_props(doc, {0, 0}, {0, 0}, set_bottom, 0, 0));
  EXPECT_NE(doc_test::saved_body(doc).find(
                "<w:bottom w:val=\"double\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/>"),
            std::string::npos);
}

TEST(ParaProps, HeadingStyleIsCreatedAndUndone) {
  Doc doc = load(para_with(""));
  ASSERT_TRUE(
      read_styles_xml(doc,
                      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/></w:styles>")
          .value());
  ParaPropsEdit heading;
  heading.style_edit = StyleEdit{StyleEdit::Kind::Heading, 2};
  ASSERT_TRUE(apply_para_props(doc, {0, 0}, {0, 0}, heading, 1, 26));
  EXPECT_EQ(ppr_of(doc).pStyle, "Heading2");
  // Stops the test here if the size is wrong, since the next line indexes the list. The created
  // styles are held with the style table, and the document's own pending list stays empty.
  ASSERT_EQ(doc.styles->pending.new_styles.size(), 3u);
  EXPECT_EQ(doc.styles->pending.new_styles[0].second.find("<w:sz"), std::string::npos);
  EXPECT_TRUE(doc.pending_styles.empty());
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_TRUE(doc.styles->pending.new_styles.empty());
  // This refused edit sits between the undo and the redo on purpose: it must not discard the redo
  // step, which has to bring back all three styles.
  ParaPropsEdit level_zero;
  level_zero.style_edit = StyleEdit{StyleEdit::Kind::Heading, 0};
  EXPECT_FALSE(apply_para_props(doc, {0, 0}, {0, 0}, level_zero, 0, 0));
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc.styles->pending.new_styles.size(), 3u);
}

// Leading zeros and one plus sign are accepted before the number, but a sign without digits, a
// minus, and levels such as 0, 7 or 256 give no level.
TEST(ParaProps, HeadingIds) {
  const std::pair<std::string_view, std::optional<std::uint8_t>> ids[] = {
      {"Heading", {}},   {"Heading0", {}},   {"Heading7", {}}, {"Heading+", {}},
      {"Heading-1", {}}, {"Heading256", {}}, {"Heading01", 1}, {"Heading+2", 2}};
  for (const auto& [id, level] : ids) EXPECT_EQ(heading_level_of_id(id), level) << id;
  EXPECT_FALSE(hr_border_preset(6));
  EXPECT_EQ(hr_border_preset(5)->val, "thinThickThinMediumGap");
}

// The defaults set a stop at 100, which Normal clears and replaces with 200. Base and Loop are
// based on each other, so collecting stops for Child has to end despite the cycle.
Doc tabs_doc(std::string_view body) {
  Doc doc = load(body);
  EXPECT_TRUE(read_styles_xml(
                  doc,
                  "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                  "<w:docDefaults><w:pPrDefault><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/>"
                  "</w:tabs></w:pPr></w:pPrDefault></w:docDefaults>"
                  "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:tabs>"
                  "<w:tab w:val=\"clear\" w:pos=\"100\"/><w:tab w:val=\"left\" w:pos=\"200\"/>"
                  "</w:tabs></w:pPr></w:style>"
                  "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:basedOn w:val=\"Loop\"/><w:pPr>"
                  "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr></w:style>"
                  "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:basedOn w:val=\"Base\"/></w:style>"
                  "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:basedOn w:val=\"Base\"/></w:style>"
                  "</w:styles>")
                  .value());
  return doc;
}

// Child does not descend from Normal, so it keeps the default 100 and adds 720 from Base. The
// second paragraph names no style and gets Normal's result, 200 alone.
TEST(Tabs, InheritedStopsAreClearedExplicitly) {
  Doc doc = tabs_doc(para_with("<w:pStyle w:val=\"Child\"/>") + "<w:p><w:r><w:t>y</w:t></w:r></w:p>");
  EXPECT_EQ(inherited_tab_stops(doc, *para_at(doc, 0)), (std::set<std::int32_t>{100, 720}));
  EXPECT_EQ(inherited_tab_stops(doc, *para_at(doc, 1)), (std::set<std::int32_t>{200}));
  // The request replaces the full set of stops, so the inherited 100 and 720 need clear entries of
  // their own or they would still apply. Entries are stored by rising position.
  ASSERT_TRUE(set_tabs(doc, {0, 0}, {0, 0}, {TabSpec{TabKind::Left, 1440, std::nullopt}}));
  const auto& tabs = *ppr_of(doc).tabs;
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].val, "clear");
  EXPECT_EQ(tabs[0].pos, "100");
  EXPECT_EQ(tabs[1].val, "clear");
  EXPECT_EQ(tabs[1].pos, "720");
  EXPECT_EQ(tabs[2].val, "left");
  EXPECT_EQ(tabs[2].pos, "1440");
  // The stored clears do not make a repeated request look different: it is recognised as no
  // change.
  EXPECT_FALSE(set_tabs(doc, {0, 0}, {0, 0}, {TabSpec{TabKind::Left, 1440, std::nullopt}}));
  // The position is clamped from 40000 to 31680. The new stop is read from the back because the
  // clear for the inherited 200 sorts before it.
  ASSERT_TRUE(set_tabs(doc, {1, 0}, {1, 0}, {TabSpec{TabKind::Right, 40000, "dot"}}));
  EXPECT_EQ(ppr_of(doc, 1).tabs->back().pos, "31680");
  EXPECT_EQ(ppr_of(doc, 1).tabs->back().leader, "dot");
  // A kind outside the enumeration is refused, and so is a leader holding a control character that
  // XML 1.0 cannot represent.
  EXPECT_FALSE(set_tabs(doc, {1, 0}, {1, 0}, {TabSpec{static_cast<TabKind>(7), 10, std::nullopt}}));
  EXPECT_FALSE(set_tabs(doc, {1, 0}, {1, 0}, {TabSpec{TabKind::Left, 10, std::string("\x01")}}));
}

// An empty request means no stops: it is refused where the paragraph has none, and otherwise
// removes the whole tabs element, which undo restores.
TEST(Tabs, EmptyRequests) {
  Doc plain = load(para_with("<w:tabs><w:tab w:val=\"left\" w:pos=\"300\"/></w:tabs>") + para_with(""));
  EXPECT_FALSE(set_tabs(plain, {1, 0}, {1, 0}, {}));
  ASSERT_TRUE(set_tabs(plain, {0, 0}, {0, 0}, {}));
  EXPECT_FALSE(ppr_of(plain).tabs);
  EXPECT_EQ(doc_test::saved_body(plain).find("<w:tabs"), std::string::npos);
  ASSERT_TRUE(doc_undo(plain));
  EXPECT_TRUE(ppr_of(plain).tabs);
}

}  // namespace

// The styles and settings parts read into their typed records.

#include <velm_wml/settings_part.hpp>
#include <velm_wml/styles_part.hpp>

#include "support.hpp"

namespace {

using namespace velm_wml;

using wml_test::parse;

// These tests read styles and settings markup into typed records and check which element wins when
// children repeat, are empty or hold unusable values. This helper wraps the inner markup in a
// `w:styles` root, parses it and hands the tree and its root to the reader. The tree is local and
// is gone when the helper returns, so the tests look only at values held in the returned record.
// The settings test builds its own root and compares whole records.
WmlStylesPart styles_part_of(std::string_view inner) {
  const auto tree =
      parse("<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
            std::string(inner) + "</w:styles>");
  return read_styles_part(tree, *tree.root);
}

TEST(WmlStylesPart, DefaultMarksAndStyleIds) {
  const WmlStylesPart part = styles_part_of(
      "<w:style w:styleId=\"A\"/><w:style w:styleId=\"B\" w:default=\"1\"/>"
      "<w:style w:styleId=\"C\" w:default=\"on\"/><w:style w:styleId=\"D\" w:default=\"true\"/>"
      "<w:style w:styleId=\"E\" w:default=\"0\"/><w:style w:styleId=\"F\" w:default=\"off\"/>"
      "<w:style w:styleId=\"G\" w:default=\"false\"/><w:style w:styleId=\"H\" w:default=\"False\"/>"
      "<w:style w:styleId=\"I\" w:default=\"\"/><w:style w:type=\"paragraph\"/><w:latentStyles/>");
  // The mark keeps four states apart: no attribute, on, off, and a text that is neither. "False"
  // with a capital and the empty text are both Other, not Off or Absent.
  const std::pair<std::string_view, StyleDefaultMark> expected[] = {
      {"A", StyleDefaultMark::Absent}, {"B", StyleDefaultMark::On},    {"C", StyleDefaultMark::On},
      {"D", StyleDefaultMark::On},     {"E", StyleDefaultMark::Off},   {"F", StyleDefaultMark::Off},
      {"G", StyleDefaultMark::Off},    {"H", StyleDefaultMark::Other}, {"I", StyleDefaultMark::Other}};
  // The size is checked fatally because the loop below indexes `part.styles` by the length of
  // `expected`. The `latentStyles` child adds no style either.
  ASSERT_EQ(part.styles.size(), std::size(expected));  // the style without an id is left out
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(part.styles[i].style_id, expected[i].first);
    EXPECT_EQ(part.styles[i].default_mark, expected[i].second) << expected[i].first;
  }
  EXPECT_FALSE(part.doc_defaults_node);
}

TEST(WmlStylesPart, RepeatedChildrenFirstOrLastAsEachReaderTakesThem) {
  // The first style uses a foreign namespace for its elements and attributes and is still read, so
  // this part is matched by local name, unlike the blocks of a document body.
  const WmlStylesPart part = styles_part_of(
      "<x:style xmlns:x=\"urn:other\" x:type=\"paragraph\" x:styleId=\"S\">"
      "<x:name/><x:name x:val=\"second\"/>"
      "<x:basedOn x:val=\"First\"/><x:basedOn/>"
      "<x:next/><x:next x:val=\"N1\"/><x:next x:val=\"N2\"/>"
      "<x:link x:val=\"L1\"/><x:link x:val=\"L2\"/>"
      "<x:pPr><x:jc x:val=\"center\"/></x:pPr><x:pPr><x:jc x:val=\"right\"/><x:ind x:left=\"5\"/></x:pPr>"
      "<x:rPr><x:b/></x:rPr></x:style>"
      "<w:style w:styleId=\"T\"><w:basedOn w:val=\"S\"/></w:style>");
  ASSERT_EQ(part.styles.size(), 2u);
  const WmlStyle& style = part.styles[0];
  EXPECT_EQ(style.type, "paragraph");
  EXPECT_FALSE(style.name);      // the first `name` has no value
  EXPECT_FALSE(style.based_on);  // the last `basedOn` has none
  // The first `next` that has a value wins: the empty one is passed over and "N2" comes too late.
  // This differs from `name`, where an empty first element ends the search.
  EXPECT_EQ(style.next, "N1");
  EXPECT_EQ(style.link, "L1");
  ASSERT_TRUE(style.ppr);
  ASSERT_EQ(style.ppr->size(), 2u);  // the last `pPr` alone
  // "right" is read as End. The "center" of the first `pPr` is gone, because the later `pPr`
  // replaces the list and is not merged into it.
  EXPECT_EQ(std::get<WmlJc>((*style.ppr)[0]).value(), Justify::End);
  ASSERT_TRUE(style.rpr);
  EXPECT_EQ(style.rpr->size(), 1u);
  EXPECT_EQ(part.styles[1].based_on, "S");
  // The second style has no `pPr` or type of its own and takes nothing from the style before it,
  // not even from the one it is based on.
  EXPECT_FALSE(part.styles[1].ppr);
  EXPECT_FALSE(part.styles[1].type);
}

TEST(WmlStylesPart, TableStyleMarginsAndBorders) {
  const WmlStylesPart part = styles_part_of(
      "<w:style w:type=\"table\" w:styleId=\"T\">"
      "<w:tblPr><w:tblCellMar><w:start w:w=\"10\" w:type=\"dxa\"/><w:right w:w=\"20\"/></w:tblCellMar>"
      "<w:tblBorders><w:top w:val=\"single\"/></w:tblBorders></w:tblPr>"
      "<w:tblPr><w:tblCellMar><w:left w:w=\"5%\" w:type=\"pct\"/><w:end w:w=\"x\"/></w:tblCellMar>"
      "<w:tblBorders><w:insideV w:val=\"double\" w:sz=\"8\"/><w:end w:val=\"dotted\"/><w:bogus/>"
      "</w:tblBorders></w:tblPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Empty\"><w:tblPr><w:tblBorders/></w:tblPr></w:style>");
  ASSERT_EQ(part.styles.size(), 2u);
  const WmlStyleTableProps& table = part.styles[0].table;
  // Every side of every `tblCellMar`, in order; start and end name sides.
  ASSERT_EQ(table.cell_margins.size(), 4u);
  // `start` is stored as Left and `end` as Right, so Left and Right each occur twice in the list:
  // the two `tblCellMar` elements add up and do not replace each other.
  EXPECT_EQ(table.cell_margins[0].first, MarginSide::Left);
  EXPECT_EQ(table.cell_margins[0].second.w->whole(), 10);
  EXPECT_EQ(table.cell_margins[1].first, MarginSide::Right);
  EXPECT_FALSE(table.cell_margins[1].second.type);
  EXPECT_EQ(table.cell_margins[2].second.type, "pct");
  EXPECT_EQ(table.cell_margins[3].first, MarginSide::Right);
  // The width is present although "x" is not a number; only asking it for a number gives nothing.
  EXPECT_FALSE(table.cell_margins[3].second.w->number());
  // The last `tblBorders` alone.
  ASSERT_TRUE(table.borders);
  // The `top` border of the first `tblBorders` is dropped with its element, and `bogus` names no
  // side, which leaves `insideV` and `end`.
  ASSERT_EQ(table.borders->size(), 2u);
  EXPECT_EQ((*table.borders)[0].first, BorderSide::InsideV);
  EXPECT_EQ((*table.borders)[0].second.sz->whole(), 8);
  EXPECT_EQ((*table.borders)[1].first, BorderSide::Right);
  ASSERT_TRUE(part.styles[1].table.borders);
  // An empty `tblBorders` gives a list with no entries, which is different from having no list at
  // all.
  EXPECT_TRUE(part.styles[1].table.borders->empty());
}

TEST(WmlStylesPart, ValuesDecodedAndOtherChildrenPassedOver) {
  const WmlStylesPart part = styles_part_of(
      "<w:style w:type=\"table\" w:styleId=\"A&amp;B\"><w:uiPriority w:val=\"9\"/><w:qFormat/>"
      "<w:name w:val=\"Grid &lt;1&gt;\"/><w:basedOn w:val=\"B&#x1EA1;se\"/><w:next w:val=\"&quot;N&quot;\"/>"
      "<w:link w:val=\"L&#49;\"/><w:rsid w:val=\"00A1\"/>"
      "<w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/><w:tblBorders>"
      "<w:bottom w:frame=\"1\" w:shadow=\"0\" w:themeShade=\"BF\" w:themeTint=\"99\" w:themeColor=\"text1\""
      " w:color=\"1F2E3D\" w:space=\"4\" w:sz=\"12\" w:val=\"thick\"/></w:tblBorders></w:tblPr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:tblPr><w:tblBorders><w:top w:val=\"double\"/></w:tblBorders>"
      "</w:tblPr></w:tblStylePr></w:style>");
  ASSERT_EQ(part.styles.size(), 1u);
  const WmlStyle& style = part.styles[0];
  EXPECT_EQ(style.style_id, "A&B");
  EXPECT_EQ(style.name, "Grid <1>");
  // Named and numeric character references are decoded in attribute values: &#x1EA1; becomes one
  // letter here, and &#49; becomes the digit 1 in the link below.
  EXPECT_EQ(style.based_on, "B\u1EA1se");
  EXPECT_EQ(style.next, "\"N\"");
  EXPECT_EQ(style.link, "L1");
  // Only the style's own `tblPr`; the conditional formats are not its borders.
  ASSERT_TRUE(style.table.borders);
  // The `top` border inside `tblStylePr` would make this two if conditional formats were counted.
  ASSERT_EQ(style.table.borders->size(), 1u);
  const auto& [side, border] = (*style.table.borders)[0];
  EXPECT_EQ(side, BorderSide::Bottom);
  EXPECT_EQ(border.val, "thick");
  EXPECT_EQ(border.sz->whole(), 12);
  EXPECT_EQ(border.space->whole(), 4);
  EXPECT_EQ(border.color->text(), "1F2E3D");
  EXPECT_EQ(border.themeColor, "text1");
  EXPECT_EQ(border.themeTint, "99");
  EXPECT_EQ(border.themeShade, "BF");
  // Shadow and frame stay as the written text, so "0" is a present value and not a false.
  EXPECT_EQ(border.shadow, "0");
  EXPECT_EQ(border.frame, "1");
}

TEST(WmlStylesPart, DocDefaultsFoldOverEveryDefaultsElement) {
  const WmlStylesPart part = styles_part_of(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:b/></w:rPr><w:rPr><w:i/><w:strike/></w:rPr></w:rPrDefault>"
      "<w:pPrDefault><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPrDefault></w:docDefaults>"
      "<w:docDefaults><w:pPrDefault/><w:rPrDefault><w:rPr><w:b w:val=\"0\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults>");
  ASSERT_TRUE(part.doc_defaults.ppr);  // the second supplies none, so the first stays
  EXPECT_EQ(part.doc_defaults.ppr->size(), 1u);
  ASSERT_TRUE(part.doc_defaults.rpr);
  // Each later `rPr` replaces the one before: bold, then italic with strike, then the single `b`
  // of the second `docDefaults`. Merged lists would hold more than one entry.
  ASSERT_EQ(part.doc_defaults.rpr->size(), 1u);
  // A switch turned off is still an entry in the list, so off can be told from not set.
  EXPECT_FALSE(std::get<RprSwitchValue>((*part.doc_defaults.rpr)[0]).on);
  ASSERT_TRUE(part.doc_defaults_node);
  const auto tree = parse("<s/>");
  // A root with another name and no children gives an empty part, not a failure.
  EXPECT_TRUE(read_styles_part(tree, *tree.root).styles.empty());
}

TEST(WmlSettingsPart, FirstUsableValues) {
  struct Case {
    std::string_view name;
    std::string_view inner;
    // Language, default tab stop and compatibility mode, in that order, as the braces in the cases
    // fill them.
    WmlSettings expected;
  };
  // Expected tab stops are built from text like the attribute values, so "567.5" is compared as a
  // measure and its fraction is kept.
  const auto tab = [](const char* text) { return std::optional(WmlMeasure::from_text(text)); };
  // The three values follow different rules. The first language element decides even when it is
  // empty, whereas tab stops are searched until one is usable: zero, negative, space-led and
  // vanishingly small ones are skipped, and 567.5 wins over the later 720. For the compatibility
  // mode, "x" is unreadable and 14 has another name, so 15 inside `compat` is found before the 12
  // that follows it.
  const Case cases[] = {
      {"empty", "", {}},
      {"first language even without a value", "<w:themeFontLang/><w:themeFontLang w:val=\"vi-VN\"/>", {}},
      {"language",
       "<w:themeFontLang w:val=\"vi-VN\" w:eastAsia=\"x\"/>",
       {"vi-VN", std::nullopt, std::nullopt}},
      {"tab stops that do not count are passed over",
       "<w:defaultTabStop/><w:defaultTabStop w:val=\"0\"/><w:defaultTabStop w:val=\"-5\"/>"
       "<w:defaultTabStop w:val=\" 720\"/><w:defaultTabStop w:val=\"1e-60\"/>"
       "<w:defaultTabStop w:val=\"567.5\"/><w:defaultTabStop w:val=\"720\"/>",
       {std::nullopt, tab("567.5"), std::nullopt}},
      {"nested tab stop is not the root's", "<w:x><w:defaultTabStop w:val=\"360\"/></w:x>", {}},
      {"compatibility mode depth first",
       "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"x\"/>"
       "<w:compatSetting w:name=\"other\" w:val=\"14\"/>"
       "<w:compatSetting w:name=\"compatibilityMode\" w:val=\"15\"/></w:compat>"
       "<w:compatSetting w:name=\"compatibilityMode\" w:val=\"12\"/>",
       {std::nullopt, std::nullopt, 15u}},
  };
  for (const Case& c : cases) {
    const auto tree =
        parse("<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
              std::string(c.inner) + "</w:settings>");
    // Comparing the whole record also checks that settings a case does not mention stay empty.
    EXPECT_EQ(read_settings_part(tree, *tree.root), c.expected) << c.name;
  }
}

}  // namespace

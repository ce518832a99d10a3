// The styles part table: reading, queries and writing back.

#include <gtest/gtest.h>

#include <velm_doc/styles.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;

// The declaration and its line break are part of the fixture because the writing test compares
// whole strings with it.
constexpr std::string_view kOpen =
    "<?xml version=\"1.0\"?>\n<w:styles "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

// The document is local, so its table is moved out with its own tree. The check here is not fatal:
// a failed read is reported and an empty table is returned.
DocStyles styles_of(std::string_view inner) {
  Doc doc;
  const auto read = read_styles_xml(doc, std::string(kOpen) + std::string(inner) + "</w:styles>");
  EXPECT_TRUE(read && *read);
  return doc.styles ? std::move(*doc.styles) : DocStyles{};
}

// The extra text lands inside the start tag right after the styleId, so a caller must begin it
// with a space, as in the w:default arguments below.
std::string style(std::string_view type, std::string_view id, std::string_view name,
                  std::string_view extra = "") {
  return "<w:style w:type=\"" + std::string(type) + "\" w:styleId=\"" + std::string(id) + "\"" +
         std::string(extra) + "><w:name w:val=\"" + std::string(name) + "\"/></w:style>";
}

// Duplicates resolve differently by kind. B is the later default, since False with a capital
// counts as on, and replaces A; T1 stays the level 1 heading although U1 follows. Heading names
// match without regard to case, with extra spaces, a leading zero or a plus sign, so H3 and H4
// count. Level 7 is not taken, nor is the level 2 name on a style without a type. The link without
// a value leaves the next one, A, in force.
TEST(StylesRead, CollectsIdsDefaultsHeadingsAndLinks) {
  const DocStyles table = styles_of(
      "<w:docDefaults/><w:docDefaults/>" + style("paragraph", "A", "Normal", " w:default=\"1\"") +
      style("paragraph", "B", "Body", " w:default=\"False\"") + style("paragraph", "T1", "heading 1") +
      style("paragraph", "U1", "Heading 1") + style("paragraph", "H3", "HEADING  03 ") +
      style("paragraph", "H4", "heading +4") + style("paragraph", "H7", "heading 7") +
      "<w:style w:styleId=\"NoType\"><w:name w:val=\"heading 2\"/></w:style>" +
      "<w:style w:type=\"character\" w:styleId=\"C\"><w:link/><w:link w:val=\"A\"/></w:style>" +
      style("table", "Grid", "Grid", " w:default=\"on\"") + style("paragraph", "A", "dup") +
      "<w:style w:type=\"paragraph\"><w:name w:val=\"no id\"/></w:style>");
  EXPECT_EQ(table.prefix, "w");
  EXPECT_EQ(table.default_para_style, "B");
  EXPECT_TRUE(table.has_default_table_style);
  EXPECT_EQ(table.heading_styles.at(1), "T1");
  EXPECT_EQ(table.heading_styles.at(3), "H3");
  EXPECT_EQ(table.heading_styles.at(4), "H4");
  EXPECT_FALSE(table.heading_styles.contains(2));
  EXPECT_FALSE(table.heading_styles.contains(7));
  EXPECT_EQ(table.links.at("C"), "A");
  EXPECT_EQ(table.style_nodes.at("A").size(), 2u);
  ASSERT_TRUE(table.doc_defaults);
  // Index 1 is the second docDefaults element, so with two of them the last one counts.
  EXPECT_EQ(*table.doc_defaults, table.tree.children_of(table.root)[1].node);
  EXPECT_EQ(heading_style_id(table, 3), "H3");
  // No style is named for level 5, so the id is built from the level instead of looked up.
  EXPECT_EQ(heading_style_id(table, 5), "Heading5");
}

// One document is read into repeatedly, so each step also shows what a read does to the table left
// by the one before.
TEST(StylesRead, RootsAndErrors) {
  Doc doc;
  ASSERT_TRUE(read_styles_xml(doc, "<styles><style styleId=\"X\"/></styles>").value());
  EXPECT_EQ(doc.styles->prefix, "");
  // A well-formed part with another root is not an error: the call yields false, and the table
  // from the first read is gone afterwards.
  EXPECT_FALSE(read_styles_xml(doc, "<w:document xmlns:w=\"urn:x\"/>").value());
  EXPECT_FALSE(doc.styles);
  ASSERT_TRUE(read_styles_xml(doc, "<styles/>").value());
  // Unparsable text yields an error instead of false and leaves the table alone. The read just
  // before puts a table in place so the next check can see it survive.
  EXPECT_FALSE(read_styles_xml(doc, "<styles><open></styles>").has_value());
  EXPECT_TRUE(doc.styles.has_value());
  EXPECT_TRUE(parse_on_off(""));
  // The off words are matched by case, so False is on while off is off. The empty value is on too.
  EXPECT_TRUE(parse_on_off("False"));
  EXPECT_FALSE(parse_on_off("off"));
}

// Normal exists but DefaultParagraphFont does not, so three definitions come back: the heading,
// the font style, and the linked character style that is based on it. The heading's full text is
// compared because element order matters in the styles schema. The outline level is one less than
// the heading level, so level 1 writes 0.
TEST(StyleDefs, HeadingOneWithoutDefaultParagraphFont) {
  const DocStyles table = styles_of(style("paragraph", "Normal", "Normal", " w:default=\"1\""));
  const auto defs = heading_style_defs(table, 1, false, 0, std::nullopt);
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0].first, "Heading1");
  EXPECT_EQ(defs[1].first, "DefaultParagraphFont");
  EXPECT_EQ(defs[2].first, "Heading1Char");
  EXPECT_EQ(
      defs[0].second,
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:link w:val=\"Heading1Char\"/>"
      "<w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>"
      "<w:spacing w:before=\"240\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr>"
      "<w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" "
      "w:cstheme=\"majorBidi\"/><w:color w:val=\"2F5496\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>"
      "<w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>");
  // Finding the text at position 0 makes it a prefix check; the rest of the character style is
  // left open.
  EXPECT_EQ(
      defs[2].second.find("<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading1Char\">"
                          "<w:name w:val=\"Heading 1 Char\"/><w:basedOn w:val=\"DefaultParagraphFont\"/>"),
      0u);
}

// DefaultParagraphFont is already in this table, so just the heading and its character style come
// back, two entries where the table without it gave three.
TEST(StyleDefs, LevelRowsAndHeadingDefaults) {
  const DocStyles table = styles_of(style("character", "DefaultParagraphFont", "Default Paragraph Font"));
  struct Case {
    std::uint8_t level;
    bool flag;
    std::int32_t body;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The two level 2 rows differ only in the flag: with it set the size is left out, without it 26
  // is written. Levels 4 and 6 write no size even with the flag off.
  const Case cases[] = {
      {2, true, 26, {"w:before=\"40\""}, {"<w:sz "}},
      {2, false, 26, {"<w:sz w:val=\"26\"/>"}, {}},
      {4, false, 0, {"<w:i/><w:iCs/>"}, {"<w:sz "}},
      {3, false, 0, {"w:val=\"1F3763\"", "w:themeShade=\"7F\""}, {}},
      {6, false, 0, {"w:val=\"1F3763\"", "w:before=\"40\"", "<w:unhideWhenUsed/>"}, {"<w:sz "}},
  };
  for (const Case& c : cases) {
    const auto defs = heading_style_defs(table, c.level, c.flag, c.body, std::nullopt);
    // The level is a one-byte integer, which a stream would print as a character, so it is
    // converted to int for the message.
    ASSERT_EQ(defs.size(), 2u) << int(c.level);
    for (const auto& text : c.present)
      EXPECT_NE(defs[0].second.find(text), std::string::npos) << int(c.level) << text;
    for (const auto& text : c.absent)
      EXPECT_EQ(defs[0].second.find(text), std::string::npos) << int(c.level) << text;
  }
  // Custom defaults give one font to the four rFonts attributes and a plain colour without theme
  // attributes. Their size, 28, is written although the flag is set, unlike the first row of the
  // cases above.
  const HeadingDefaults custom{2, "Arial", "FF0000", 28};
  const auto defs = heading_style_defs(table, 2, true, 28, custom);
  EXPECT_NE(defs[0].second.find(
                "<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>"
                "<w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/>"),
            std::string::npos);
  // The table holds no Normal style, yet the heading is still based on that id.
  EXPECT_NE(defs[0].second.find("<w:basedOn w:val=\"Normal\"/>"), std::string::npos);
}

// The fallback goes into the pending list, and the existence query counts pending styles as well
// as read ones. That is why the second call adds nothing, and why a table whose own Grid style is
// the default gets no entry at all.
TEST(StyleDefs, TableNormalFallback) {
  DocStyles table = styles_of("");
  table_style_fallback(table);
  ASSERT_EQ(table.pending.new_styles.size(), 1u);
  EXPECT_EQ(
      table.pending.new_styles[0].second,
      "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
      "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr>"
      "<w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
      "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
      "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>");
  EXPECT_TRUE(style_exists(table, "TableNormal"));
  table_style_fallback(table);
  EXPECT_EQ(table.pending.new_styles.size(), 1u);
  DocStyles with_default = styles_of(style("table", "Grid", "Grid", " w:default=\"1\""));
  table_style_fallback(with_default);
  EXPECT_TRUE(with_default.pending.new_styles.empty());
}

// With nothing pending the text comes back byte for byte. The style is queued before docDefaults
// but written after it: docDefaults goes in front of latentStyles, and new styles go last, just
// before the end tag.
TEST(StylesWrite, PendingEditsLandInPlace) {
  const std::string inner = "<w:latentStyles/>" + style("paragraph", "A", "A");
  DocStyles table = styles_of(inner);
  const std::string original = std::string(kOpen) + inner + "</w:styles>";
  EXPECT_EQ(styles_apply_xml(table), original);
  table.pending.new_styles.emplace_back("N", "<w:style w:styleId=\"N\"/>");
  table.pending.new_root_children.emplace_back("docDefaults", "<w:docDefaults/>");
  const std::string written = styles_apply_xml(table);
  EXPECT_EQ(written,
            std::string(kOpen) + "<w:docDefaults/>" + inner + "<w:style w:styleId=\"N\"/></w:styles>");
  // The check returns a problem when it finds one, so no value means the text is well formed.
  EXPECT_FALSE(velm_xmltree::check_ns_wellformed(written).has_value());
}

// An empty root has no end tag to insert before, so the writer must open the self-closing tag and
// add an end tag with the same name around the new style.
TEST(StylesWrite, SelfClosingRootGetsAnEndTag) {
  Doc doc;
  ASSERT_TRUE(read_styles_xml(doc, "<w:styles xmlns:w=\"urn:w\"/>").value());
  doc.styles->pending.new_styles.emplace_back("N", "<w:style w:styleId=\"N\"/>");
  const std::string written = styles_apply_xml(*doc.styles);
  EXPECT_EQ(written, "<w:styles xmlns:w=\"urn:w\"><w:style w:styleId=\"N\"/></w:styles>");
  EXPECT_TRUE(velm_xmltree::parse_xml(written).has_value());
}

// Positions round half away from zero: 1440.5 gives 1441 and -0.5 gives -1. The entries at 40000,
// at x and without a val are dropped, leaving two of five.
TEST(StyleQueries, TabStopsAndChildLookups) {
  const DocStyles table = styles_of(
      "<w:style w:type=\"paragraph\" w:styleId=\"T\"><w:pPr><w:tabs>"
      "<w:tab w:val=\"left\" w:pos=\"1440.5\"/><w:tab w:val=\"clear\" w:pos=\"-0.5\"/>"
      "<w:tab w:val=\"left\" w:pos=\"40000\"/><w:tab w:val=\"left\" w:pos=\"x\"/><w:tab w:pos=\"10\"/>"
      "</w:tabs></w:pPr></w:style>");
  const NodeId node = style_get(table, "T").front();
  const auto stops = style_tab_stops(table, node);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0], (StyleTabStop{"left", 1441}));
  EXPECT_EQ(stops[1], (StyleTabStop{"clear", -1}));
  EXPECT_TRUE(child_element_named(table, node, "pPr").has_value());
  EXPECT_FALSE(child_element_named(table, node, "rPr").has_value());
  // Rank 1 puts latentStyles after docDefaults, the order the writing test relies on; a name that
  // is not a child of the root has no rank.
  EXPECT_EQ(styles_root_child_rank("latentStyles"), 1u);
  EXPECT_FALSE(styles_root_child_rank("fonts"));
}

}  // namespace

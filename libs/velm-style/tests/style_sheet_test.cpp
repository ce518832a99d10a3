/*
 * Parses the styles part into a StyleSheet and checks what is stored, before any resolution along
 * chains. Theme fonts and the language are passed in beside the XML and reach the sheet even when
 * the XML is empty or unreadable. Repeated elements are the recurring theme: a later definition
 * replaces an earlier one whole, without merging their fields.
 */
#include "velm_style/style_sheet.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support.hpp"

namespace velm_style {
namespace {

using style_test::sheet_of;
using style_test::styles_xml;

TEST(StyleSheet, EmptyPartKeepsThemeFontsAndScript) {
  velm_dml::ThemeFonts fonts;
  fonts.minor_latin = "Calibri";
  testing::internal::CaptureStderr();
  const auto sheet = parse_styles("", fonts, "vi-VN");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // an absent part is not an error
  EXPECT_TRUE(sheet.styles.empty());
  EXPECT_EQ(sheet.doc_ppr, PPrLayer{});
  EXPECT_EQ(sheet.doc_rpr, RPrLayer{});
  EXPECT_FALSE(sheet.default_paragraph_style);
  EXPECT_FALSE(sheet.default_table_style);
  EXPECT_EQ(sheet.theme_fonts, fonts);
  // The script is derived from the language: vi-VN gives Viet, while en-US below gives none.
  EXPECT_EQ(sheet.theme_script, "Viet");
  EXPECT_FALSE(parse_styles("", std::nullopt, "en-US").theme_script);
}

TEST(StyleSheet, MalformedPartGivesDefaultsAndOneDiagnosticLine) {
  struct Case {
    const char* bytes;
    const char* needle;
  };
  const Case cases[] = {
      {"<w:styles><w:style>", "styles part unreadable"},
      {"<!-- only a comment -->", "styles part has no root element"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto sheet = parse_styles(c.bytes, std::nullopt, "vi");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sheet.styles.empty());
    // Parsing failed, yet the script is set, so it does not depend on the styles being readable.
    // The plain "vi" without a region is enough.
    EXPECT_EQ(sheet.theme_script, "Viet");
    EXPECT_NE(err.find(c.needle), std::string::npos) << err;
    EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
  }
}

TEST(StyleSheet, StylesDefaultsAndBasedOn) {
  // P3 and P4 follow P2, and a later default would take over, so P2 as the result shows that "on"
  // counts as true while "True" and "yes" do not. The style without an id is not stored.
  const auto sheet = sheet_of(
      R"(<w:style w:type="paragraph" w:styleId="A" w:default="1"><w:basedOn w:val="B"/><w:pPr><w:jc w:val="left"/></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="A"><w:basedOn/><w:pPr><w:jc w:val="center"/></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="P2" w:default="on"/>)"
      R"(<w:style w:type="paragraph" w:styleId="P3" w:default="True"/>)"
      R"(<w:style w:type="paragraph" w:styleId="P4" w:default="yes"/>)"
      R"(<w:style w:type="table" w:styleId="T1" w:default="true"/>)"
      R"(<w:style w:type="character" w:styleId="C1" w:default="1"/>)"
      R"(<w:style w:type="paragraph"><w:name w:val="no id"/></w:style>)"
      R"(<w:style w:styleId="Untyped" w:default="1"/>)");
  ASSERT_EQ(sheet.styles.size(), 7u);  // A once, P2, P3, P4, T1, C1, Untyped
  const StyleDef* a = sheet.find("A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ppr.jc, "center");  // the second definition replaced the first whole
  EXPECT_FALSE(a->based_on);
  EXPECT_EQ(sheet.default_paragraph_style, "P2");
  // C1 is marked as default too, but a character style fills neither the paragraph nor the table
  // slot.
  EXPECT_EQ(sheet.default_table_style, "T1");
  ASSERT_TRUE(sheet.find("Untyped"));
  // A missing type is stored as an empty string, not assumed to be paragraph; otherwise Untyped,
  // coming last, would have replaced P2 as the default.
  EXPECT_EQ(sheet.find("Untyped")->style_type, "");
  EXPECT_FALSE(sheet.find("a"));  // ids are case-sensitive
}

TEST(StyleSheet, LaterDefaultParagraphStyleWins) {
  const auto sheet = sheet_of(
      R"(<w:style w:type="paragraph" w:styleId="First" w:default="1"/><w:style w:type="paragraph" w:styleId="Second" w:default="1"/>)");
  EXPECT_EQ(sheet.default_paragraph_style, "Second");
}

TEST(StyleSheet, TableCellMarginsInTwipsOnly) {
  const auto sheet = sheet_of(
      R"(<w:style w:type="table" w:styleId="T"><w:tblPr><w:tblCellMar><w:top w:w="50" w:type="dxa"/>)"
      R"(<w:left w:w="108" w:type="dxa"/><w:end w:w="115"/></w:tblCellMar></w:tblPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="Pct"><w:tblPr><w:tblCellMar><w:left w:w="108" w:type="pct"/>)"
      R"(<w:start w:w="-7.5"/><w:right w:w="inf"/></w:tblCellMar></w:tblPr></w:style>)");
  // For T, "end" fills the right margin, and its width without a type is read as twips.
  EXPECT_EQ(sheet.find("T")->cell_margin_left, 108.0f);
  EXPECT_EQ(sheet.find("T")->cell_margin_right, 115.0f);
  // For Pct, the percentage on "left" is skipped and "start" supplies the same side; negative
  // widths are accepted. The infinite right width is dropped, leaving that side unset.
  EXPECT_EQ(sheet.find("Pct")->cell_margin_left, -7.5f);
  EXPECT_FALSE(sheet.find("Pct")->cell_margin_right);
  const auto pct_only = sheet_of(
      R"(<w:style w:type="table" w:styleId="T"><w:tblPr><w:tblCellMar><w:left w:w="108" w:type="pct"/></w:tblCellMar></w:tblPr></w:style>)");
  EXPECT_FALSE(pct_only.find("T")->cell_margin_left);
}

TEST(StyleSheet, DocDefaultsAndOtherPrefixes) {
  // Elements and attributes match by local name: the first block has no prefixes, and the second
  // sits in an unrelated namespace, yet both are read.
  const auto sheet = parse_styles(
      R"(<styles xmlns="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><docDefaults>)"
      R"(<rPrDefault><rPr><sz val="22"/></rPr></rPrDefault><pPrDefault><pPr><spacing after="160"/></pPr></pPrDefault>)"
      R"(</docDefaults><q:docDefaults xmlns:q="urn:other"><q:pPrDefault><q:pPr><q:jc q:val="both"/></q:pPr></q:pPrDefault>)"
      R"(</q:docDefaults><style type="paragraph" styleId="N"><pPr><jc val="left"/></pPr><pPr><ind left="5"/></pPr></style></styles>)",
      std::nullopt, std::nullopt);
  // The second docDefaults replaced only the paragraph layer.
  EXPECT_EQ(sheet.doc_rpr.sz, 22u);
  EXPECT_EQ(sheet.doc_ppr.jc, "both");
  // The 160 from the first block is gone because the new paragraph layer replaced the old one
  // entirely, including fields it does not mention.
  EXPECT_FALSE(sheet.doc_ppr.space_after);
  // Only the second pPr of a style applies.
  ASSERT_TRUE(sheet.find("N"));
  // The left alignment stood in the first pPr and was lost with it, although the second one sets
  // just the indentation.
  EXPECT_FALSE(sheet.find("N")->ppr.jc);
  EXPECT_EQ(sheet.find("N")->ppr.ind_left, 5.0f);
}

}  // namespace
}  // namespace velm_style

/*
 * Covers the step from the bytes of an XML part to a tree, and the helpers that walk it.
 * read_xml_part applies its limits before it parses and puts the part's name into a parse error.
 * The helpers take the tree together with a node of it, starting here from the root.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

TEST(ReadXmlPart, SizeLimitIsCheckedBeforeParsing) {
  // At the limit the bytes reach the parser (a tree without a root comes
  // back); one byte more is refused before any parsing.
  const auto parsed = read_xml_part(std::string(67108864, 'x'), "xl/workbook.xml");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->root.has_value());
  // This text breaks the element limit as well, so an error about bytes shows that the size is
  // checked first.
  const auto over = read_xml_part(std::string(67108865, '<'), "xl/workbook.xml");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(display(over.error()), "too large: xml part bytes limit=67108864 saw=67108865");
}

TEST(ReadXmlPart, ElementLimit) {
  // Every "<" that opens a tag counts; the part is refused before parsing.
  const auto over = read_xml_part(std::string(10000002, '<'), "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(display(over.error()), "too large: xml elements in one part limit=10000000 saw=10000001");
}

TEST(ReadXmlPart, MalformedNamesThePart) {
  const auto broken = read_xml_part("<a><b></a>", "xl/styles.xml");
  ASSERT_FALSE(broken.has_value());
  ASSERT_TRUE(broken.error().is<WorkbookError::Xml>());
  EXPECT_EQ(broken.error().get_if<WorkbookError::Xml>()->part, "xl/styles.xml");
  EXPECT_TRUE(display(broken.error()).starts_with("xml in xl/styles.xml: "));
}

TEST(CollectText, RunsJoinedPhoneticLeftOut) {
  auto tree = read_xml_part(
      "<si><r><rPr><b/></rPr><t>a</t></r>\n  <r><t>b&amp;<![CDATA[<c>]]></t></r><rPh><t>c</t></rPh><!-- x "
      "--></si>",
      "x");
  ASSERT_TRUE(tree.has_value());
  std::string text;
  collect_text(*tree, *tree->root, text);
  // "a" comes from the first run and "b&<c>" from the second, where CDATA counts as text. The
  // white space between the runs and the phonetic "c" add nothing.
  EXPECT_EQ(text, "ab&<c>");
}

TEST(CollectText, StopsAtTheLimitOnACharacterBoundary) {
  auto tree = read_xml_part("<t>\xC3\xA9x</t>", "x");  // é then x
  ASSERT_TRUE(tree.has_value());
  std::string text(1048575, 'a');
  collect_text(*tree, *tree->root, text);
  // The limit of 1048576 includes what the string already held. One byte is free, é needs two, and
  // collecting stops there: the x behind it would fit but is not taken.
  EXPECT_EQ(text.size(), 1048575u);  // the two-byte character does not fit
  auto ascii = read_xml_part("<t>xy</t>", "x");
  std::string other(1048575, 'a');
  collect_text(*ascii, *ascii->root, other);
  EXPECT_EQ(other.size(), 1048576u);
  EXPECT_EQ(other.back(), 'x');
}

TEST(ChildLookup, ByLocalName) {
  auto tree = read_xml_part(
      R"(<x:sheetData xmlns:x="urn:x" xmlns:row="urn:y"><x:row r="1"/>text<c/><row/></x:sheetData>)", "x");
  ASSERT_TRUE(tree.has_value());
  const auto first = child_by_name(*tree, *tree->root, "row");
  ASSERT_TRUE(first.has_value());
  // The prefix is ignored, so x:row and row both match, while the loose text and c are passed
  // over.
  EXPECT_EQ(children_named(*tree, *tree->root, "row").size(), 2u);
  EXPECT_EQ(children_named(*tree, *tree->root, "row").front(), *first);
  // The search covers children, not the node it starts from, which is itself a sheetData.
  EXPECT_FALSE(child_by_name(*tree, *tree->root, "sheetData").has_value());
  EXPECT_TRUE(child_by_name(*tree, *tree->root, "c").has_value());
}

}  // namespace
}  // namespace zuzi_dez

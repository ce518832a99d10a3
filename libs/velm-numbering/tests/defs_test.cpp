/*
 * Checks how raw numbering XML and attribute text turn into values: level indentation, the
 * clamping rules for numbers, and format names. Indentation cases wrap a fragment in a level
 * element, parse it and read the layer back; the rules are called directly on strings.
 */
#include "velm_numbering/defs.hpp"

#include <gtest/gtest.h>

namespace velm_numbering {
namespace {

velm_xmltree::XmlTree parse(std::string text) {
  auto tree = velm_xmltree::parse_xml(std::move(text));
  EXPECT_TRUE(tree.has_value());
  // A parse failure is recorded above, and the caller still gets a tree object.
  return tree ? std::move(*tree) : velm_xmltree::XmlTree{};
}

std::optional<velm_style::PPrLayer> indent_of(std::string_view lvl_children) {
  const auto tree = parse(
      std::string(
          R"(<w:lvl xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" w:ilvl="0">)") +
      std::string(lvl_children) + "</w:lvl>");
  return read_level_indent(tree, *tree.root);
}

TEST(ReadLevelIndent, AnyFiniteValueAndLaterElementsOverwrite) {
  // The unreadable firstLine is dropped alone; the other two attributes still count.
  auto layer = indent_of(R"(<w:pPr><w:ind w:left="-40000" w:hanging="360" w:firstLine="x"/></w:pPr>)");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->ind_left, -40000.0f);  // no range limit here
  EXPECT_EQ(layer->ind_hanging, 360.0f);
  EXPECT_FALSE(layer->ind_first_line);

  // The second element changes only what it can supply: hanging becomes 5, but "inf" is not
  // finite, so the right indent keeps the 10 read from end.
  layer =
      indent_of(R"(<w:pPr><w:ind w:start="720" w:end="10"/><w:ind w:right="inf" w:hanging="5"/></w:pPr>)");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->ind_left, 720.0f);
  EXPECT_EQ(layer->ind_right, 10.0f);
  EXPECT_EQ(layer->ind_hanging, 5.0f);

  layer = indent_of(R"(<w:pPr><w:ind/></w:pPr>)");
  ASSERT_TRUE(layer);  // an empty ind still makes the layer present
  EXPECT_EQ(*layer, velm_style::PPrLayer{});

  // Neither other paragraph properties nor an ind outside pPr make a layer.
  EXPECT_FALSE(indent_of(R"(<w:pPr><w:jc w:val="left"/></w:pPr><w:ind w:left="5"/>)"));
  EXPECT_FALSE(indent_of(R"(<w:start w:val="1"/>)"));
}

TEST(NumberRules, IdentifiersLevelsAndStarts) {
  EXPECT_EQ(identifier_rule("5"), 5u);
  EXPECT_EQ(identifier_rule("+5"), 5u);
  EXPECT_EQ(identifier_rule("x"), 0u);
  // Text that is no valid identifier gives 0, the id that means no list, while too large a number
  // is capped at 2147483647.
  EXPECT_EQ(identifier_rule("-1"), 0u);
  EXPECT_EQ(identifier_rule("2147483647"), 2147483647u);
  EXPECT_EQ(identifier_rule("4000000000"), 2147483647u);
  EXPECT_EQ(identifier_rule(" 5"), 0u);
  EXPECT_EQ(level_rule("12"), 8);
  EXPECT_EQ(level_rule("abc"), 0);
  EXPECT_EQ(level_rule("3"), 3);
  // Negative starts fall back to 1, large ones are capped at 1000000, and 0 is kept as a real
  // start.
  EXPECT_EQ(start_rule("-3"), 1u);
  EXPECT_EQ(start_rule("2500000"), 1000000u);
  EXPECT_EQ(start_rule("+7"), 7u);
  EXPECT_EQ(start_rule("0"), 0u);
}

TEST(NumFmtNames, ValuesMapExactly) {
  EXPECT_EQ(num_fmt_from_value("upperRoman").kind, NumFmt::Kind::UpperRoman);
  EXPECT_EQ(num_fmt_from_value("ordinalText").kind, NumFmt::Kind::OrdinalText);
  EXPECT_EQ(num_fmt_from_value("none").kind, NumFmt::Kind::None);
  // Matching is case sensitive, and an unknown name is kept as written so that it can be reported
  // later.
  EXPECT_EQ(num_fmt_from_value("UpperRoman"), (NumFmt{NumFmt::Kind::Other, "UpperRoman"}));
  EXPECT_EQ(num_fmt_from_value(""), (NumFmt{NumFmt::Kind::Other, ""}));
}

}  // namespace
}  // namespace velm_numbering

/*
 * Checks the helpers that edit a start tag as text in order to add namespace declarations and
 * Ignorable prefixes, along with the queries that tell whether such an edit is needed. The editing
 * functions return a new tag and keep the bytes they do not have to touch. When a tag is in a form
 * they do not handle, they hand it back unchanged instead of reporting an error.
 */
#include "velm_xmltree/nsdecl.hpp"

#include <gtest/gtest.h>

namespace velm_xmltree {
namespace {

constexpr std::string_view w14 = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr std::string_view mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

TEST(NsDecl, XmlnsValue) {
  // The first declaration of a repeated prefix decides and is returned decoded, so w gives u&1 and
  // not second. An undecodable value has its own state, apart from a missing declaration.
  const std::vector<XmlAttr> attrs = {
      {"xmlns", "default"}, {"xmlns:w", "u&amp;1"}, {"xmlns:bad", "&nope;"}, {"xmlns:w", "second"}};
  EXPECT_EQ(xmlns_value(attrs, "w"), (XmlnsValue{XmlnsValue::State::Declared, "u&1"}));
  EXPECT_EQ(xmlns_value(attrs, "bad").state, XmlnsValue::State::Undecodable);
  EXPECT_EQ(xmlns_value(attrs, "x").state, XmlnsValue::State::NotDeclared);
  EXPECT_EQ(xmlns_value(attrs, "").state,
            XmlnsValue::State::NotDeclared);  // the default declaration never matches
}

// The search is for the prefix followed by a colon anywhere in the text. That is why xw: counts as
// a use of w, whereas w14: does not, and a bare w14 without a colon does not count either.
TEST(NsDecl, TextUsesPrefix) {
  EXPECT_FALSE(text_uses_prefix("<w14:paraId/>", "w"));
  EXPECT_TRUE(text_uses_prefix("<xw:a/>", "w"));
  EXPECT_TRUE(text_uses_prefix("<w14:a/>", "w14"));
  EXPECT_FALSE(text_uses_prefix("w14", "w14"));
}

TEST(NsDecl, AddNsDeclsAfterTheName) {
  const std::string tag = "<w:document xmlns:w=\"main\" mc:Ignorable=\"w14\">";
  const NsDecl decls[] = {{"w14", std::string(w14)}};
  // The second argument is the length of the element name, not an offset into the tag: w:document
  // has 10 characters, so the text goes in at offset 11, after the "<" and the name.
  EXPECT_EQ(add_ns_decls(tag, 10, decls), std::string("<w:document xmlns:w14=\"") + std::string(w14) +
                                              "\" xmlns:w=\"main\" mc:Ignorable=\"w14\">");
  EXPECT_EQ(add_ns_decls(tag, 10, {}), tag);
  const NsDecl two[] = {{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(add_ns_decls("<r>", 1, two), "<r xmlns:a=\"1\" xmlns:b=\"2\">");
  EXPECT_EQ(add_ns_decls("<r", 99, two), "<r xmlns:a=\"1\" xmlns:b=\"2\"");  // clamped to the end
}

TEST(NsDecl, AddIgnorablePrefixes) {
  const std::vector<std::string> w14_w15 = {"w14", "w15"};
  const std::vector<std::string> only_w14 = {"w14"};
  struct Case {
    std::string tag;
    const std::vector<std::string>* prefixes;
    std::string expected;
  };
  // The list is rewritten with single spaces only when a prefix is really added; when w14 is
  // already there, even the double space stays. An unterminated value or one that is not UTF-8 is
  // left alone too.
  const Case cases[] = {
      {"<w:document mc:Ignorable=\"w14  wp14\">", &w14_w15, "<w:document mc:Ignorable=\"w14 wp14 w15\">"},
      {"<w:document mc:Ignorable=\"w14  wp14\">", &only_w14, "<w:document mc:Ignorable=\"w14  wp14\">"},
      // Inside another attribute's value the name does not count.
      {"<r a='Ignorable=\"' x:Ignorable=\"p\">", &only_w14, "<r a='Ignorable=\"' x:Ignorable=\"p w14\">"},
      // In apostrophes: left alone.
      {"<r mc:Ignorable='w14'>", &w14_w15, "<r mc:Ignorable='w14'>"},
      {"<r mc:Ignorable=\"w14", &w14_w15, "<r mc:Ignorable=\"w14"},
      {"<r mc:Ignorable=\"\">", &only_w14, "<r mc:Ignorable=\"w14\">"},
      {"<r mc:Ignorable=\"a\xff\">", &only_w14, "<r mc:Ignorable=\"a\xff\">"},
  };
  for (const Case& c : cases) EXPECT_EQ(add_ignorable_prefixes(c.tag, *c.prefixes), c.expected) << c.tag;
}

TEST(NsDecl, AddIgnorablePrefixesCreatesTheAttribute) {
  // The repeated w14 checks that a prefix is written once.
  const std::vector<std::string> prefixes = {"w14", "w15", "w14"};
  const std::string mc_decl = std::string(" xmlns:mc=\"") + std::string(mc) + "\"";
  EXPECT_EQ(add_ignorable_prefixes("<w:document xmlns:w=\"m\">", prefixes),
            "<w:document xmlns:w=\"m\"" + mc_decl + " mc:Ignorable=\"w14 w15\">");
  // In an empty-element tag the new attributes go before the "/", so the tag remains an empty one.
  EXPECT_EQ(add_ignorable_prefixes("<r/>", prefixes), "<r" + mc_decl + " mc:Ignorable=\"w14 w15\"/>");
  // Uses the prefix already bound to the markup-compatibility namespace.
  EXPECT_EQ(add_ignorable_prefixes("<r xmlns:m=\"" + std::string(mc) + "\">", prefixes),
            "<r xmlns:m=\"" + std::string(mc) + "\" m:Ignorable=\"w14 w15\">");
  // "mc" bound to something else, or nothing to add: unchanged.
  EXPECT_EQ(add_ignorable_prefixes("<r xmlns:mc=\"other\">", prefixes), "<r xmlns:mc=\"other\">");
  EXPECT_EQ(add_ignorable_prefixes("<r>", {}), "<r>");
  EXPECT_EQ(add_ignorable_prefixes("not a tag", prefixes), "not a tag");
}

// The answer is true when this very element binds the prefix to something other than the given
// URI: w bound to main is false for main and true for other. A value that cannot be decoded counts
// as different. Bindings inherited from a parent are not considered, and an id without a node
// gives false.
TEST(NsDecl, DeclaresNs) {
  auto tree = parse_xml("<r xmlns:w=\"main\" xmlns:b=\"&bad;\"><c/></r>");
  ASSERT_TRUE(tree);
  EXPECT_FALSE(declares_ns(*tree, NodeId{0}, "w", "main"));
  EXPECT_TRUE(declares_ns(*tree, NodeId{0}, "w", "other"));
  EXPECT_TRUE(declares_ns(*tree, NodeId{0}, "b", "anything"));
  EXPECT_FALSE(declares_ns(*tree, NodeId{0}, "x", "main"));
  EXPECT_FALSE(declares_ns(*tree, NodeId{1}, "w", "other"));
  EXPECT_FALSE(declares_ns(*tree, NodeId{7}, "w", "other"));
}

}  // namespace
}  // namespace velm_xmltree

/*
 * Exercises the layer that turns a node's start tag into a name and attributes, reads typed values
 * from those attributes, decodes character references and resolves prefixes against a stack of
 * scopes. Attribute values stay raw in the view, and decoding happens later, in the readers and
 * the namespace functions. The typed readers differ on purpose in how they treat bad or
 * out-of-range values, and the tables fix those differences. For namespaces, an element's
 * declarations are collected, pushed on the stack, used for resolving and then popped, by hand or
 * through a scope object.
 */
#include "velm_xmltree/node.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velm_xmltree {
namespace {

XmlElement view_of(std::string_view tag) {
  auto element = parse_start_tag(tag);
  EXPECT_TRUE(element.has_value()) << tag;
  // Falls back to an empty element so that a tag that fails to parse is reported above and the
  // calling test can go on without reading an absent value.
  return element.value_or(XmlElement{});
}

TEST(ElementView, ReadsNameAndRawAttributes) {
  auto tree = parse_xml("<w:p w:rsidR=\"00A1\" a='x &amp; y'><w:r/></w:p>");
  ASSERT_TRUE(tree);
  const auto view = element_view(*tree, NodeId{0});
  ASSERT_TRUE(view);
  EXPECT_EQ(view->name, "w:p");
  // The value keeps &amp; as written, since the view does no decoding.
  EXPECT_EQ(view->attrs, (std::vector<XmlAttr>{{"w:rsidR", "00A1"}, {"a", "x &amp; y"}}));
  EXPECT_EQ(element_view(*tree, NodeId{1})->name, "w:r");
  EXPECT_FALSE(element_view(*tree, NodeId{2}));
  EXPECT_FALSE(element_view(*tree, NodeId::none()));
}

TEST(ElementView, ParsesOwnedStartTags) {
  auto tree = parse_xml("<a x=\"1\"/>");
  ASSERT_TRUE(tree);
  // Replacing the start text of a node changes what the view reports, so the name is now b and no
  // longer the parsed a. The replacement has to be one complete start tag: leading text, an end
  // tag or a missing ">" gives no view.
  tree->nodes[0].start = TagText::owned("<b y=\"2\">");
  const auto view = element_view(*tree, NodeId{0});
  ASSERT_TRUE(view);
  EXPECT_EQ(view->name, "b");
  EXPECT_EQ(view->attrs, (std::vector<XmlAttr>{{"y", "2"}}));
  tree->nodes[0].start = TagText::owned("text<b>");
  EXPECT_FALSE(element_view(*tree, NodeId{0}));
  tree->nodes[0].start = TagText::owned("</b>");
  EXPECT_FALSE(element_view(*tree, NodeId{0}));
  tree->nodes[0].start = TagText::owned("<b");
  EXPECT_FALSE(element_view(*tree, NodeId{0}));
}

TEST(ElementView, SkipsRejectedAttributesAndKeepsTheFirstOfARepeat) {
  // Dropped here are the second a, b without a value, c with an unquoted value and the value
  // without a name. Spaces around "=" and apostrophes as quotes are accepted, so e survives.
  const XmlElement element = view_of("<e a=\"1\" a=\"2\" b c=d e = 'ok' =\"x\" f=\"3\">");
  EXPECT_EQ(element.attrs, (std::vector<XmlAttr>{{"a", "1"}, {"e", "ok"}, {"f", "3"}}));
}

// The name alone must agree with the full view for every start tag, owned or
// in the source, including those the view refuses and those whose
// attributes it skips.
TEST(ElementTagName, AgreesWithTheViewForEveryTag) {
  const std::string_view owned_tags[] = {
      "<b y=\"2\">", "<w:tc>", "<w:r/>", "<e a=\"1\" a=\"2\" b c=d =\"x\">", "text<b>", "</b>", "<b", "",
  };
  auto tree = parse_xml("<w:p w:rsidR=\"00A1\"><w:r/><x:y a='1'>t</x:y></w:p>");
  ASSERT_TRUE(tree);
  // The tree holds three elements, so the list also covers ids that may have no start tag and the
  // none id, where both functions have to come back empty.
  for (const NodeId id : {NodeId{0}, NodeId{1}, NodeId{2}, NodeId{3}, NodeId::none()}) {
    const auto view = element_view(*tree, id);
    const auto name = element_tag_name(*tree, id);
    ASSERT_EQ(view.has_value(), name.has_value()) << id.value;
    if (view) {
      EXPECT_EQ(view->name, *name);
    }
  }
  for (const std::string_view tag : owned_tags) {
    tree->nodes[0].start = TagText::owned(std::string(tag));
    const auto view = element_view(*tree, NodeId{0});
    const auto name = element_tag_name(*tree, NodeId{0});
    ASSERT_EQ(view.has_value(), name.has_value()) << tag;
    if (view) {
      EXPECT_EQ(view->name, *name) << tag;
    }
  }
}

TEST(ElementView, LocalNames) {
  EXPECT_EQ(local_part("w:p"), "p");
  // The local part starts after the last colon. Resolving an attribute splits at the first one
  // instead, which leaves b:c as the local name in the ResolveElement test.
  EXPECT_EQ(local_part("a:b:c"), "c");
  EXPECT_EQ(local_part("p"), "p");
  EXPECT_EQ(element_local_name(view_of("<a:b:c/>")), "c");
  EXPECT_TRUE(name_local_is(view_of("<w:tbl>"), "tbl"));
  EXPECT_FALSE(name_local_is(view_of("<w:tbl>"), "TBL"));
}

TEST(AttrValue, MatchesLocalNamesAndSkipsDeclarations) {
  // The local part of xmlns:w is w, but a namespace declaration is not offered as an attribute
  // value.
  EXPECT_FALSE(attr_value(view_of("<e xmlns:w=\"u\"/>"), "w"));
  EXPECT_EQ(attr_value(view_of("<e w:val=\"1\" val=\"2\"/>"), "val"), "1");
  EXPECT_EQ(attr_value(view_of("<e val=\"2\" w:val=\"1\"/>"), "val"), "2");
  EXPECT_EQ(attr_value(view_of("<e v=\"a&lt;b&#x41;&#66;\"/>"), "v"), "a<bAB");
  // The first match decides even when it does not decode.
  EXPECT_FALSE(attr_value(view_of("<e a:v=\"&nbsp;\" b:v=\"ok\"/>"), "v"));
  EXPECT_FALSE(attr_value(view_of("<e/>"), "v"));
}

// The arguments after the name are the default, the minimum and the maximum. A number outside the
// range is clamped, so 99 becomes 10, while text that is no 32-bit number gives the default 5;
// 4294967296 overflows and is therefore not clamped. Blanks are not trimmed, and a missing
// attribute gives nothing at all, not the default.
TEST(AttrReaders, U32) {
  struct Case {
    std::string_view tag;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"<e v=\"abc\"/>", 5},  {"<e v=\"99\"/>", 10},        {"<e v=\"-1\"/>", 5},
      {"<e v=\" 7\"/>", 5},   {"<e v=\"+7\"/>", 7},         {"<e v=\"\"/>", 5},
      {"<e/>", std::nullopt}, {"<e v=\"4294967296\"/>", 5}, {"<e v=\"0\"/>", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(attr_u32(view_of(c.tag), "v", 5, 0, 10), c.expected) << c.tag;
  // A parsed 1 is raised to the minimum 3; the default 5 plays no part.
  EXPECT_EQ(attr_u32(view_of("<e v=\"1\"/>"), "v", 5, 3, 10), 3u);
}

// Unlike the unsigned reader, this one has no default and does not clamp: 42 with a maximum of 10
// gives nothing. Surrounding blanks are trimmed after decoding, which is why the no-break space
// written as &#xA0; is accepted before 7.
TEST(AttrReaders, I64) {
  struct Case {
    std::string_view tag;
    std::int64_t maximum;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"<e v=\" 42 \"/>", 100, 42},
      {"<e v=\"42\"/>", 10, std::nullopt},
      {"<e v=\"-5\"/>", 10, -5},
      {"<e v=\"+5\"/>", 10, 5},
      {"<e v=\"&#xA0;7\"/>", 10, 7},
      {"<e v=\"-\"/>", 10, std::nullopt},
      {"<e v=\"\"/>", 10, std::nullopt},
      {"<e v=\"9223372036854775808\"/>", INT64_MAX, std::nullopt},
      {"<e v=\"1.5\"/>", 10, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(attr_i64(view_of(c.tag), "v", -10, c.maximum), c.expected) << c.tag;
}

// Out-of-range values are refused, not clamped, and blanks are not trimmed. The text 1e39 is a
// valid number but exceeds what a float can hold.
TEST(AttrReaders, F32) {
  struct Case {
    std::string_view tag;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {"<e v=\"1e3\"/>", 1000.0f},       {"<e v=\"NaN\"/>", std::nullopt}, {"<e v=\"inf\"/>", std::nullopt},
      {"<e v=\"1e39\"/>", std::nullopt}, {"<e v=\"-2.5\"/>", -2.5f},       {"<e v=\" 1\"/>", std::nullopt},
      {"<e v=\"2000\"/>", std::nullopt}, {"<e v=\".5\"/>", 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(attr_f32(view_of(c.tag), "v", -1000.0f, 1000.0f), c.expected) << c.tag;
  // Infinite bounds do not let an overflowing value through as infinity.
  EXPECT_EQ(attr_f32(view_of("<e v=\"1e39\"/>"), "v", -INFINITY, INFINITY), std::nullopt);
}

// Accepts 1, true, 0 and false after trimming blanks, and is case-sensitive, so True gives
// nothing.
TEST(AttrReaders, Bool) {
  struct Case {
    std::string_view tag;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"<e v=\"True\"/>", std::nullopt},
      {"<e v=\" true \"/>", true},
      {"<e v=\"1\"/>", true},
      {"<e v=\"0\"/>", false},
      {"<e v=\"false\"/>", false},
      {"<e v=\"on\"/>", std::nullopt},
      {"<e/>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(attr_bool(view_of(c.tag), "v"), c.expected) << c.tag;
}

// One bad reference fails the whole text. References have to name a character that may be encoded,
// which rules out zero, the surrogate D800 and anything above 10FFFF. The hexadecimal marker is a
// lowercase x, and bytes that are not UTF-8 are refused even without a reference.
TEST(UnescapeText, Table) {
  struct Case {
    std::string_view bytes;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"&#x41;", "A"},
      {"&#65;&#x1F600;", "A\xF0\x9F\x98\x80"},
      {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
      {"a & b", std::nullopt},
      {"&", std::nullopt},
      {"&nbsp;", std::nullopt},
      {"&#0;", std::nullopt},
      {"&#xD800;", std::nullopt},
      {"&#x110000;", std::nullopt},
      {"&#-1;", std::nullopt},
      {"&#X41;", std::nullopt},
      {"&#;", std::nullopt},
      {"&#x;", std::nullopt},
      {"&#99999999999999999999;", std::nullopt},
      {"\xff", std::nullopt},
      {"Vi\xe1\xbb\x87t", "Vi\xe1\xbb\x87t"},
  };
  for (const Case& c : cases) {
    const auto decoded = unescape_text(c.bytes);
    if (c.expected) {
      EXPECT_EQ(decoded, std::string(*c.expected)) << c.bytes;
    } else {
      EXPECT_FALSE(decoded) << c.bytes;
    }
  }
}

TEST(Namespaces, CollectDeclarations) {
  const XmlElement element =
      view_of("<w:document xmlns=\"d\" xmlns:w=\"u&amp;v\" xmlns:bad=\"&zz;\xff\" a=\"1\">");
  // The default declaration is stored under the empty prefix. A value that cannot be decoded is
  // kept as raw text, with invalid bytes replaced by U+FFFD, so the declaration is not lost.
  EXPECT_EQ(collect_ns_decls(element),
            (std::vector<NsDecl>{{"", "d"}, {"w", "u&v"}, {"bad", "&zz;\xEF\xBF\xBD"}}));
}

TEST(Namespaces, ResolveElement) {
  ScopeStack stack;
  push_ns_scope(stack, {{"w", "outer"}, {"a", "A"}});
  const XmlElement element = view_of(
      "<w:p xmlns:w=\"inner\" xml:space=\"preserve\" w:val=\"1\" a:b:c=\"2\" "
      "plain=\"3\" q:z=\"4\" :odd=\"5\" e:x=\"6\" xmlns:e=\"\"/>");
  // The element's own declarations have to be on the stack before resolving; without this push
  // w:val would resolve to outer.
  push_ns_scope(stack, collect_ns_decls(element));
  const ResolvedElement resolved = resolve_element(element, stack);
  EXPECT_EQ(resolved.decls, (std::vector<NsDecl>{{"w", "inner"}, {"e", ""}}));
  // An undeclared prefix such as q and one bound to the empty URI such as e both give an empty
  // namespace but keep their prefix. The declaration of e works although it stands after e:x in
  // the tag. Attributes without a prefix get no namespace.
  EXPECT_EQ(resolved.attrs, (std::vector<ResolvedAttr>{
                                {"http://www.w3.org/XML/1998/namespace", "space", "xml", "preserve"},
                                {"inner", "val", "w", "1"},
                                {"A", "b:c", "a", "2"},
                                {"", "plain", "", "3"},
                                {"", "z", "q", "4"},
                                {"", "odd", "", "5"},
                                {"", "x", "e", "6"},
                            }));
  pop_ns_scope(stack);
  EXPECT_EQ(lookup_ns(stack, "w"), "outer");
  pop_ns_scope(stack);
  pop_ns_scope(stack);  // nothing left: no effect
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(lookup_ns(stack, "xml"), "http://www.w3.org/XML/1998/namespace");
  EXPECT_FALSE(lookup_ns(stack, "w"));
}

TEST(Namespaces, InnermostDeclarationWins) {
  ScopeStack stack;
  // Within a single scope the later declaration of a prefix wins. The empty scope pushed next
  // still counts towards the depth, so pushes and pops stay paired.
  push_ns_scope(stack, {{"p", "1"}, {"p", "2"}});
  push_ns_scope(stack, {});
  EXPECT_EQ(lookup_ns(stack, "p"), "2");
  EXPECT_EQ(stack.depth(), 2u);
}

TEST(Namespaces, ScopeObjectsPopOnEveryExitInnermostFirst) {
  ScopeStack stack;
  {
    NsScope outer(stack, {{"p", "outer"}});
    {
      NsScope inner(stack, {{"p", "inner"}});
      EXPECT_EQ(lookup_ns(stack, "p"), "inner");
      // After the move the source no longer owns a scope, so leaving the block pops the inner
      // scope once and not twice.
      NsScope moved = std::move(inner);  // the scope travels with the object
      EXPECT_FALSE(inner.active());
      EXPECT_TRUE(moved.active());
      EXPECT_EQ(stack.depth(), 2u);
    }
    EXPECT_EQ(lookup_ns(stack, "p"), "outer");
    outer.pop();
    outer.pop();  // already popped: no effect
    EXPECT_TRUE(stack.empty());
  }
  EXPECT_TRUE(stack.empty());
  NsScope later;  // an empty object may take a scope over
  // The assignment hands the scope over, so the temporary's destruction leaves the stack untouched
  // and b stays visible.
  later = NsScope(stack, {{"b", "2"}});
  EXPECT_EQ(lookup_ns(stack, "b"), "2");
  EXPECT_EQ(stack.depth(), 1u);
}

TEST(Namespaces, TakeAttrRemovesTheFirstMatchOnly) {
  ResolvedElement element;
  element.attrs = {{"u", "val", "w", "1"}, {"u", "x", "w", "2"}, {"u", "val", "v", "3"}};
  EXPECT_EQ(take_attr(element, "u", "val"), "1");
  EXPECT_EQ(element.attrs, (std::vector<ResolvedAttr>{{"u", "x", "w", "2"}, {"u", "val", "v", "3"}}));
  // Matching uses the namespace and the local name; the prefix is ignored, so the attribute
  // written with v is found next.
  EXPECT_EQ(take_attr(element, "u", "val"), "3");
  EXPECT_FALSE(take_attr(element, "u", "val"));
  EXPECT_FALSE(take_attr(element, "other", "x"));
}

}  // namespace
}  // namespace velm_xmltree

namespace velm_xmltree {
namespace {

// A minimum of 10 above a maximum of 5 ends the process instead of returning a value, so callers
// have to pass an ordered range.
TEST(AttrReadersDeathTest, ReversedRangeIsACallersBug) {
  const auto element = parse_start_tag("<e v=\"1\"/>");
  ASSERT_TRUE(element);
  EXPECT_DEATH((void)attr_u32(*element, "v", 0, 10, 5), "min > max");
}

}  // namespace
}  // namespace velm_xmltree

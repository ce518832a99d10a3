/*
 * Checks how trees are written back as text and how strings are escaped for it. The writer tests
 * parse a text, then replace tags, override whole elements or insert new ones, and compare the
 * output with the exact text expected. Numeric node ids follow the order of start tags in the
 * source beside them, so changing that source shifts them. The escape tests check that escape_attr
 * and escape_text append to the string they are given and leave it as it was on an error. One
 * round trip through the parser joins the two halves.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {
namespace {

using tree_test::parse_ok;

// The element child of the root whose local name is `name`.
NodeId child_named(const XmlTree& tree, NodeId parent, std::string_view name) {
  // Only direct children are searched. The view is dereferenced unchecked, so the tags of the
  // children looked at must still read as tags.
  for (const XmlChild& child : tree.children_of(parent)) {
    if (child.is_element() && name_local_is(*element_view(tree, child.node), name)) return child.node;
  }
  // Records the failure without stopping the test, so the caller goes on with the none id.
  ADD_FAILURE() << "no child " << name;
  return NodeId::none();
}

TEST(WriteNode, UneditedTreeWritesBackExactly) {
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<w:document xmlns:w=\"u\"><!-- c --><w:body>\n  <w:p><w:r><w:t xml:space=\"preserve\"> a &amp; b "
      "</w:t>"
      "</w:r></w:p><w:sectPr/></w:body></w:document>\n";
  const XmlTree tree = parse_ok(text);
  std::string out;
  // Writing the top-level children one after another must equal write_tree, byte order mark, line
  // ends and white space included.
  for (const XmlChild& child : tree.children) write_node(tree, child, out);
  EXPECT_EQ(out, text);
  EXPECT_EQ(write_tree(tree), text);
}

TEST(WriteNode, OverrideReplacesTheWholeElementAndHidesDescendants) {
  const XmlTree tree = parse_ok("<r><a><b/></a><c/></r>");
  NodeOverrides overrides;
  overrides[NodeId{1}] = "<A/>";      // a
  overrides[NodeId{2}] = "<never/>";  // b, inside a
  overrides[NodeId{3}] = "";          // c: written as nothing
  std::string out;
  // The entry for b is not an error; it is simply not reached, because the text for a stands for
  // everything inside a. An empty text differs from a missing entry: c disappears, while r, which
  // has none, is written from the source.
  write_tree(tree, out, overrides);
  EXPECT_EQ(out, "<r><A/></r>");
}

// A writer that gives its text in pieces (a save deflating as it writes)
// must give exactly the text, with touching source ranges joined and no
// empty piece.
TEST(WriteNode, PiecesGivenToASinkJoinToTheWrittenText) {
  const XmlTree tree = parse_ok("<?xml version=\"1.0\"?>\n<r><a><b/></a>x<c/><d>y</d></r>\n");
  const NodeId r = NodeId{0};
  struct Case {
    const char* what;
    NodeOverrides overrides;
    std::size_t pieces;  // of the whole tree
  };
  // Source text stays in one piece until an override interrupts it. Replacing a gives the source
  // before it, "<A/>" and the source after it, so 3. Dropping c gives 2, since the ranges on
  // either side of "<c/>" do not touch and cannot be joined.
  const Case cases[] = {
      {"unedited: the source in one piece", {}, 1},
      {"one element replaced", {{child_named(tree, r, "a"), "<A/>"}}, 3},
      {"an element written as nothing", {{child_named(tree, r, "c"), ""}}, 2},
      {"the last element replaced", {{child_named(tree, r, "d"), "<D/>"}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string whole;
    write_tree(tree, whole, c.overrides);
    std::vector<std::string> pieces;
    // Each piece is copied into its own string, as a string_view does not own its bytes.
    write_tree(tree, c.overrides, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_FALSE(piece.empty());
      joined += piece;
    }
    EXPECT_EQ(joined, whole);
    EXPECT_EQ(pieces.size(), c.pieces);

    std::string children;
    // With no inserts this writes just the children of r, through the string form here and the
    // sink form below; both must agree under the same overrides.
    write_children_with_inserts(tree, r, children, c.overrides, {});
    std::string given;
    write_children_with_inserts(tree, r, c.overrides, {},
                                [&given](std::string_view piece) { given += piece; });
    EXPECT_EQ(given, children);
    for (const XmlChild& child : tree.children) {
      std::string node;
      write_node(tree, child, node, c.overrides);
      std::string node_given;
      write_node(tree, child, c.overrides, [&node_given](std::string_view piece) { node_given += piece; });
      EXPECT_EQ(node_given, node);
    }
  }
}

TEST(WriteNode, OwnedStartTagWithSourceEndTag) {
  XmlTree tree = parse_ok("<r x=\"1\">t</r>");
  tree.nodes[0].start = TagText::owned("<r y=\"2\">");
  EXPECT_EQ(write_tree(tree), "<r y=\"2\">t</r>");
  const TagTexts texts = tag_texts(tree, NodeId{0});
  EXPECT_EQ(texts.start, "<r y=\"2\">");
  EXPECT_EQ(texts.end, "</r>");
  // The inner source is given only when both tags still come from the source. Here the start tag
  // is owned, so there is none, although the end tag is unchanged.
  EXPECT_FALSE(inner_source(tree, NodeId{0}));
}

TEST(WriteNode, InnerSource) {
  XmlTree tree = parse_ok("<r><a>x<b/>y</a><e/></r>");
  EXPECT_EQ(inner_source(tree, NodeId{1}), "x<b/>y");
  // An empty element has an inner source that is present but empty. Callers must test for a value,
  // not for empty text, to tell it from an element with an owned tag.
  const auto empty = inner_source(tree, NodeId{3});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
  EXPECT_EQ(tag_texts(tree, NodeId{3}).end, "");
  tree.nodes[1].end = TagText::owned("</a>");
  EXPECT_FALSE(inner_source(tree, NodeId{1}));
}

// Ranks for the order a, b, c. It is asked with the local name, so "w:a" ranks as a, and a name
// without a rank sorts after those that have one.
std::optional<unsigned> abc_rank(std::string_view name) {
  if (name == "a") return 0;
  if (name == "b") return 1;
  if (name == "c") return 2;
  return std::nullopt;
}

// Writes only the children of the root, without the root's own tags. The source must hold an
// element, as the root is dereferenced unchecked.
std::string ordered(std::string_view source, std::vector<NamedInsert> inserts) {
  const XmlTree tree = parse_ok(std::string(source));
  std::string out;
  write_children_ordered(tree, *tree.root, out, {}, inserts, abc_rank);
  return out;
}

TEST(WriteChildrenOrdered, PlacesInsertsByRank) {
  // Before each child come the inserts of lower rank: b has 1, so it waits past a with 0 and goes
  // in before c with 2.
  EXPECT_EQ(ordered("<p><w:a/><w:c/></p>", {{"b", "<B/>"}}), "<w:a/><B/><w:c/>");
  // An insert of the same rank as an existing child goes after that child.
  EXPECT_EQ(ordered("<p><a/><c/></p>", {{"c", "<C2/>"}}), "<a/><c/><C2/>");
  EXPECT_EQ(ordered("<p><a/><c/></p>", {{"zz", "<Z/>"}}), "<a/><c/><Z/>");
  // Inserts of equal rank keep the order in which they were given.
  EXPECT_EQ(ordered("<p><a/><c/></p>", {{"b", "<B1/>"}, {"b", "<B2/>"}}), "<a/><B1/><B2/><c/>");
  // Given out of order, placed in rank order.
  EXPECT_EQ(ordered("<p/>", {{"c", "<C/>"}, {"zz", "<Z/>"}, {"a", "<A/>"}}), "<A/><C/><Z/>");
  // An unknown child placed before known ones gets every pending known insert first.
  EXPECT_EQ(ordered("<p><x/><a/></p>", {{"b", "<B/>"}, {"a", "<A/>"}}), "<A/><B/><x/><a/>");
  // Inserts come after the white space that precedes the child they precede.
  EXPECT_EQ(ordered("<p>\n <a/>\n <c/>\n</p>", {{"b", "<B/>"}}), "\n <a/>\n <B/><c/>\n");
}

TEST(WriteChildrenOrdered, UsesOverridesForChildren) {
  const XmlTree tree = parse_ok("<p><a/><c/></p>");
  // Node 2 is c. An overridden child still holds its place in the order, so b goes in ahead of the
  // replacement text.
  NodeOverrides overrides{{NodeId{2}, "<c v=\"1\"/>"}};
  std::string out;
  const NamedInsert inserts[] = {{"b", "<b/>"}};
  write_children_ordered(tree, NodeId{0}, out, overrides, inserts, abc_rank);
  EXPECT_EQ(out, "<a/><b/><c v=\"1\"/>");
}

TEST(WriteChildrenWithInserts, AnchorsAndTail) {
  const XmlTree tree = parse_ok("<r><a/>t<b/></r>");
  const NodeId a = child_named(tree, NodeId{0}, "a");
  const NodeId b = child_named(tree, NodeId{0}, "b");
  const AnchoredInsert inserts[] = {
      {b, "<1/>"}, {std::nullopt, "<end1/>"}, {a, "<2/>"}, {b, "<3/>"}, {std::nullopt, "<end2/>"}};
  std::string out;
  write_children_with_inserts(tree, NodeId{0}, out, {}, inserts);
  // Inserts with the same anchor keep their given order, 1 before 3, whatever lies between them in
  // the list. Those without an anchor follow the last child.
  EXPECT_EQ(out, "<2/><a/>t<1/><3/><b/><end1/><end2/>");

  const XmlTree empty = parse_ok("<r/>");
  std::string tail;
  const AnchoredInsert only_tail[] = {{std::nullopt, "<x/>"}};
  // An element without content still gets its tail. Only the insert is written; "<r/>" itself is
  // not opened up into a start and an end tag.
  write_children_with_inserts(empty, NodeId{0}, tail, {}, only_tail);
  EXPECT_EQ(tail, "<x/>");
}

TEST(WriteChildrenWithInsertsDeathTest, AnchorOutsideTheChildrenStops) {
  const XmlTree tree = parse_ok("<r><a><deep/></a></r>");
  // Node 2 is deep, a grandchild of node 0. An anchor must be a direct child, and any other stops
  // the process instead of dropping the insert.
  const AnchoredInsert inserts[] = {{NodeId{2}, "<x/>"}};
  std::string out;
  // The pattern is a regular expression matched against the error output of the dying process,
  // hence the escaped parentheses.
  EXPECT_DEATH(write_children_with_inserts(tree, NodeId{0}, out, {}, inserts),
               "anchor Some\\(NodeId\\(2\\)\\) không phải con trực tiếp của NodeId\\(0\\)");
}

// Tab, line feed and carriage return become references because XML readers turn the literal
// characters into spaces in attribute values. The apostrophe is left alone, so the result belongs
// between double quotes.
TEST(Escape, AttrTable) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"a\"b<c>&'d", "a&quot;b&lt;c&gt;&amp;'d"},
      {"plain", "plain"},
      {"", ""},
      {"tab\there\nlf\rcr", "tab&#9;here&#10;lf&#13;cr"},
      {"Vi\xe1\xbb\x87t \xF0\x9F\x98\x80", "Vi\xe1\xbb\x87t \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out = "x=";
    ASSERT_TRUE(escape_attr(c.text, out).has_value()) << c.text;
    EXPECT_EQ(out, "x=" + std::string(c.escaped));
  }
}

// Quotes, tabs and line feeds stay literal in content. A carriage return becomes a reference
// because XML readers turn a literal one into a line feed, and escaping ">" keeps "]]>" out of the
// text.
TEST(Escape, TextTable) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"a\"b<c>&'d", "a\"b&lt;c&gt;&amp;'d"},
      {"line\r\nnext\ttab", "line&#13;\nnext\ttab"},
      {"]]>", "]]&gt;"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(escape_text(c.text, out).has_value()) << c.text;
    EXPECT_EQ(out, c.escaped);
  }
}

// Long texts are scanned eight bytes at a time: every special byte must be
// found wherever it falls in a word, and a plain tail must still be copied.
TEST(Escape, SpecialBytesAtEveryOffsetOfALongText) {
  struct Case {
    std::string_view special;
    std::string_view as_text;
    std::string_view as_attr;
  };
  const Case cases[] = {
      {"&", "&amp;", "&amp;"},
      {"<", "&lt;", "&lt;"},
      {">", "&gt;", "&gt;"},
      {"\"", "\"", "&quot;"},
      {"\r", "&#13;", "&#13;"},
      {"\t", "\t", "&#9;"},
      {"\n", "\n", "&#10;"},
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (const Case& c : cases) {
    // The end is included, so the special character also comes last. With 36 plain bytes it passes
    // through every place in a word and through the shorter tail, and the longer characters also
    // straddle two words.
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const std::string text = plain.substr(0, at) + std::string(c.special) + plain.substr(at);
      std::string out = "kept";
      ASSERT_TRUE(escape_text(text, out).has_value()) << at;
      EXPECT_EQ(out, "kept" + plain.substr(0, at) + std::string(c.as_text) + plain.substr(at)) << at;
      out.clear();
      ASSERT_TRUE(escape_attr(text, out).has_value()) << at;
      EXPECT_EQ(out, plain.substr(0, at) + std::string(c.as_attr) + plain.substr(at)) << at;
    }
  }
}

TEST(Escape, RefusesAtEveryOffsetOfALongText) {
  const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The zero byte needs its length spelled out, since a view made from a plain literal would end
  // before it. The lone C3 opens a two-byte character, but a plain letter or the end of the text
  // follows.
  const std::string_view bad[] = {std::string_view("\0", 1), "\x01", "\x1F", "\xEF\xBF\xBE", "\xC3"};
  for (const std::string_view b : bad) {
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      const std::string text = plain.substr(0, at) + std::string(b) + plain.substr(at);
      std::string out = "kept";
      const auto result = escape_text(text, out);
      ASSERT_FALSE(result.has_value()) << at;
      // Counted from the start of the text, not of the output, which already holds four bytes.
      EXPECT_EQ(result.error().offset, at);
      EXPECT_EQ(out, "kept");
      ASSERT_FALSE(escape_attr(text, out).has_value()) << at;
    }
  }
}

TEST(Escape, RefusesWhatXmlCannotCarry) {
  struct Case {
    std::string_view text;
    // Byte offset, value, and whether the bytes are invalid UTF-8. When that flag is set the value
    // is the raw byte, as in 0xC3; otherwise it is the decoded character, as in 0xFFFE for EF BF
    // BE.
    EscapeError error;
  };
  const Case cases[] = {
      {std::string_view("a\0b", 3), {1, 0x0, false}},
      {"ab\x01", {2, 0x1, false}},
      {"\x0B", {0, 0xB, false}},
      {"\x0C", {0, 0xC, false}},
      {"x\x1F", {1, 0x1F, false}},
      {"x\xEF\xBF\xBE", {1, 0xFFFE, false}},
      {"\xEF\xBF\xBF", {0, 0xFFFF, false}},
      {"ok\xC3", {2, 0xC3, true}},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    const auto text_result = escape_text(c.text, out);
    ASSERT_FALSE(text_result.has_value());
    EXPECT_EQ(text_result.error(), c.error);
    EXPECT_EQ(out, "kept");  // nothing appended on error
    const auto attr_result = escape_attr(c.text, out);
    ASSERT_FALSE(attr_result.has_value());
    EXPECT_EQ(attr_result.error(), c.error);
    EXPECT_EQ(out, "kept");
  }
  EXPECT_EQ(display(EscapeError{3, 0x1, false}), "character XML cannot carry: U+0001 at 3");
  EXPECT_EQ(display(EscapeError{2, 0xC3, true}), "invalid UTF-8 at 2");
}

TEST(Escape, EscapedTextReadsBack) {
  const std::string original = "a<b>&c\"d'e\r\nf\tg";
  std::string doc = "<r v=\"";
  // Both escapes append to the document being built, so the markup written before them has to
  // survive.
  ASSERT_TRUE(escape_attr(original, doc));
  doc += "\">";
  ASSERT_TRUE(escape_text(original, doc));
  doc += "</r>";
  const XmlTree tree = parse_ok(doc);
  EXPECT_EQ(attr_value(*element_view(tree, NodeId{0}), "v"), original);
  std::string content;
  // References are spans of their own, so each span is unescaped separately and the results are
  // joined.
  for (const XmlChild& child : tree.children_of(NodeId{0})) content += *unescape_text(tree.span_text(child));
  EXPECT_EQ(content, original);
}

}  // namespace
}  // namespace velm_xmltree

namespace velm_xmltree {
namespace {

std::optional<unsigned> ab_rank(std::string_view name) {
  if (name == "a") return 0;
  if (name == "b") return 1;
  return std::nullopt;
}

TEST(WriteChildrenOrdered, ChildWithoutAViewSortsLast) {
  auto tree = parse_xml("<p><x/><b/></p>");
  ASSERT_TRUE(tree);
  // An owned tag text is written as it stands, even when it does not read as a tag.
  tree->nodes[1].start = TagText::owned("not a tag");  // x no longer has a view
  std::string out;
  const NamedInsert inserts[] = {{"a", "<a/>"}};
  write_children_ordered(*tree, NodeId{0}, out, {}, inserts, ab_rank);
  // Without a rank x sorts last, so the pending insert a goes in before it, and b keeps its place
  // after it.
  EXPECT_EQ(out, "<a/>not a tag<b/>");
}

}  // namespace
}  // namespace velm_xmltree

/*
 * Parses small XML texts and checks the children, node ids, byte spans and errors that come back.
 * Texts that should parse go through parse_ok and texts that should fail through parse_error; both
 * record a failure but still return a value, so the test runs on. Node ids count start tags in
 * document order from 0, which is why nodes can be named by number. Writing a tree back with
 * write_tree and walking it with expect_tiles are two separate checks that no source byte is lost.
 */
#include "velm_xmltree/tree.hpp"
#include "velm_xmltree/format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace velm_xmltree {
namespace {

using tree_test::parse_ok;
using tree_test::nested;

// The error of a text the test expects to be refused. If the text parses after all, the
// expectation fails and a default XmlError comes back, because error() may not be read from a
// result that holds a tree.
XmlError parse_error(std::string text) {
  auto tree = parse_xml(std::move(text));
  EXPECT_FALSE(tree.has_value());
  return tree ? XmlError{} : tree.error();
}

// Walks the tree and checks that its spans tile the source in order.
void expect_tiles(const XmlTree& tree) {
  // End of the source covered so far. For "<t>a &amp;" it goes from 0 to 3 after the start tag, to
  // 5 after the text and to 10 after the reference.
  std::uint32_t at = 0;
  std::vector<XmlChild> stack(tree.children.rbegin(), tree.children.rend());
  // Depth-first, with a marker for end tags.
  struct Item {
    // True for the second visit to an element, when its start tag and children are done and its
    // end tag is due.
    bool end_tag;
    XmlChild child;
  };
  std::vector<Item> work;
  // The last item pushed comes off first, so children go on in reverse to be visited in source
  // order.
  for (auto it = tree.children.rbegin(); it != tree.children.rend(); ++it) work.push_back({false, *it});
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    if (item.child.is_span()) {
      EXPECT_EQ(item.child.start, at);
      at = item.child.end;
      continue;
    }
    const XmlNode& node = tree.node(item.child.node);
    if (item.end_tag) {
      EXPECT_EQ(node.end->source_span().start, at);
      at = node.end->source_span().end;
      continue;
    }
    EXPECT_EQ(node.start.source_span().start, at);
    at = node.start.source_span().end;
    // Pushed before the children so that it comes off after the whole subtree. An empty-element
    // tag has no end and gets no second visit.
    if (node.end) work.push_back({true, item.child});
    const auto kids = tree.children_of(item.child.node);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back({false, *it});
  }
  // The checks above find gaps and overlaps between spans; this one finds source left over after
  // the last.
  EXPECT_EQ(at, tree.source.size());
}

TEST(ParseXml, EmptyInputHasNoChildrenAndNoRoot) {
  const XmlTree tree = parse_ok("");
  EXPECT_TRUE(tree.children.empty());
  EXPECT_FALSE(tree.root.has_value());
  EXPECT_TRUE(tree.nodes.empty());
}

TEST(ParseXml, ByteOrderMarkIsAVerbatimSpan) {
  const XmlTree bare = parse_ok("\xEF\xBB\xBF");
  ASSERT_EQ(bare.children.size(), 1u);
  EXPECT_EQ(bare.children[0], XmlChild::verbatim_span(0, 3));
  EXPECT_FALSE(bare.root.has_value());

  const XmlTree with_root = parse_ok("\xEF\xBB\xBF<a/>");
  ASSERT_TRUE(with_root.root.has_value());
  // Offsets count the three bytes of the mark, so the four bytes of "<a/>" run from 3 up to, but
  // not including, 7.
  EXPECT_EQ(with_root.node(*with_root.root).start.source_span(), (SourceSpan{3, 7}));
  EXPECT_EQ(write_tree(with_root), "\xEF\xBB\xBF<a/>");
}

TEST(ParseXml, SingleEmptyElement) {
  const XmlTree tree = parse_ok("<w:document/>");
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.root, NodeId{0});
  EXPECT_FALSE(tree.nodes[0].end.has_value());
  EXPECT_EQ(write_tree(tree), "<w:document/>");
}

TEST(ParseXml, TwoTopLevelElementsFirstIsRoot) {
  // A second top-level element is accepted; it stays in children and does not change the root.
  const XmlTree tree = parse_ok("<a/><b/>");
  EXPECT_EQ(tree.root, NodeId{0});
  ASSERT_EQ(tree.children.size(), 2u);
  EXPECT_EQ(tree.children[1], XmlChild::element(NodeId{1}));
}

TEST(ParseXml, RootIsFirstCompletedTopLevelElement) {
  const XmlTree tree = parse_ok("<?xml version=\"1.0\"?>\n<!-- c --><r><x/></r>");
  // Node 0 is r (document order of start tags), node 1 is x.
  EXPECT_EQ(tree.root, NodeId{0});
  // The declaration, the newline, the comment and r. The element x is closed before r but lies
  // inside it, so it neither counts here nor becomes the root.
  ASSERT_EQ(tree.children.size(), 4u);
  EXPECT_TRUE(tree.children[0].verbatim());
  EXPECT_EQ(tree.children[1].kind, XmlChild::Kind::Text);
  EXPECT_TRUE(tree.children[2].verbatim());
  EXPECT_EQ(tree.children[3], XmlChild::element(NodeId{0}));
  ASSERT_EQ(tree.children_of(NodeId{0}).size(), 1u);
  EXPECT_EQ(tree.children_of(NodeId{0})[0], XmlChild::element(NodeId{1}));
}

TEST(ParseXml, ReferencesAreSpansOfTheirOwn) {
  const std::string text = "<t>a &amp; b&#x41;c<![CDATA[<x>]]></t>";
  const XmlTree tree = parse_ok(text);
  const auto kids = tree.children_of(NodeId{0});
  std::vector<std::string_view> parts;
  for (const XmlChild& child : kids) {
    EXPECT_FALSE(child.verbatim());
    parts.push_back(tree.span_text(child));
  }
  // A reference splits the text around it, and spans keep the raw bytes: "&amp;" is not decoded
  // and the CDATA section keeps its delimiters.
  EXPECT_EQ(parts, (std::vector<std::string_view>{"a ", "&amp;", " b", "&#x41;", "c", "<![CDATA[<x>]]>"}));
  EXPECT_EQ(write_tree(tree), text);
  expect_tiles(tree);
}

TEST(ParseXml, VerbatimMarkupInsideElements) {
  const std::string text =
      "<!DOCTYPE r [<!ENTITY e \"x>y\"> <!-- ] > -->]>\n<r><?pi data?><!-- a -- b --></r>";
  const XmlTree tree = parse_ok(text);
  EXPECT_TRUE(tree.children[0].verbatim());
  // Neither the ">" in the quoted entity value nor the "]" and ">" in the comment end the
  // declaration.
  EXPECT_EQ(tree.span_text(tree.children[0]), "<!DOCTYPE r [<!ENTITY e \"x>y\"> <!-- ] > -->]>");
  const auto kids = tree.children_of(*tree.root);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_TRUE(kids[0].verbatim());
  EXPECT_TRUE(kids[1].verbatim());
  EXPECT_EQ(write_tree(tree), text);
  expect_tiles(tree);
}

TEST(ParseXml, QuotedGreaterThanStaysInsideTheTag) {
  const std::string text = "<a b=\"x>y\" c='1>2'>t</a >";
  const XmlTree tree = parse_ok(text);
  EXPECT_EQ(tree.tag_text(tree.nodes[0].start), "<a b=\"x>y\" c='1>2'>");
  EXPECT_EQ(tree.tag_text(*tree.nodes[0].end), "</a >");
  EXPECT_EQ(write_tree(tree), text);
}

TEST(ParseXml, DepthLimit) {
  EXPECT_TRUE(parse_xml(nested(768, "")).has_value());
  // The limit counts elements left open: <empty/> sits at level 769 but closes itself, so it
  // passes.
  EXPECT_TRUE(parse_xml(nested(768, "<empty/>")).has_value());

  const XmlError error = parse_error(nested(769, ""));
  EXPECT_EQ(error.kind, XmlError::Kind::TooDeep);
  EXPECT_EQ(error.depth, 768u);
  EXPECT_EQ(error.at, 768u * 3);  // the "<" of the 769th start tag
  EXPECT_EQ(display(error), "element nesting too deep (768) at 2304");
  EXPECT_EQ(debug_form(error), "TooDeep { at: 2304, depth: 768 }");

  const XmlError with_bom = parse_error("\xEF\xBB\xBF" + nested(769, ""));
  EXPECT_EQ(with_bom.at, 768u * 3 + 3);
}

TEST(ParseXml, Errors) {
  struct Case {
    std::string text;
    XmlError::Kind kind;
    // Byte offset of the construct at fault, not of the place where reading stopped: the end tag
    // in "<a><b></a>" starts at 6. An unclosed attribute value is reported at its opening quote,
    // an unclosed tag at its "<".
    std::uint64_t at;
  };
  const Case cases[] = {
      {"<a><b></a>", XmlError::Kind::Xml, 6},   // mismatched end tag
      {"<a><b>", XmlError::Kind::Unclosed, 0},  // outermost open element
      {"x<a><b>", XmlError::Kind::Unclosed, 1},
      {"</a>", XmlError::Kind::Xml, 0},         // end tag with nothing open
      {"<a>&amp</a>", XmlError::Kind::Xml, 3},  // reference without ";"
      {"<a>& b;</a>", XmlError::Kind::Xml, 3},
      {"<a", XmlError::Kind::Xml, 0},
      {"<a b=\"1></a>", XmlError::Kind::Xml, 5},
      {"<!-- x", XmlError::Kind::Xml, 0},
      {"<![CDATA[x", XmlError::Kind::Xml, 0},
      {"<?pi x", XmlError::Kind::Xml, 0},
      {"<!FOO>", XmlError::Kind::Xml, 0},
      {"<>", XmlError::Kind::Xml, 0},
      {"<a></ a>", XmlError::Kind::Xml, 3},
      {"\xEF\xBB\xBF<a></b>", XmlError::Kind::Xml, 6},
  };
  for (const Case& c : cases) {
    const XmlError error = parse_error(c.text);
    EXPECT_EQ(error.kind, c.kind) << c.text << " -> " << display(error);
    EXPECT_EQ(error.at, c.at) << c.text << " -> " << display(error);
  }
}

TEST(ParseXml, ErrorDisplayTexts) {
  EXPECT_EQ(display(XmlError::xml(0, "part larger than 4GiB")), "xml error at 0: part larger than 4GiB");
  EXPECT_EQ(display(XmlError::unclosed(4)), "unclosed element at 4");
  EXPECT_EQ(display(XmlError::unmatched_end(9)), "unmatched end tag at 9");
  EXPECT_EQ(fmt::format("{}", XmlError::unclosed(4)), "unclosed element at 4");
  EXPECT_EQ(debug_form(XmlError::xml(2, "bad")), "Xml { at: 2, msg: \"bad\" }");
  EXPECT_EQ(fmt::format("{}", NodeId{5}), "NodeId(5)");
}

TEST(ParseXml, ParsingChecksNeitherUtf8NorNamespaces) {
  // The bytes FF and FE occur in no valid UTF-8, and the name has two colons. A successful parse
  // therefore promises neither valid UTF-8 nor valid namespace names.
  const std::string text = "<a:b:c x:y=\"\xff\">\xfe</a:b:c>";
  EXPECT_EQ(write_tree(parse_ok(text)), text);
}

TEST(TagText, OwnedCopiesAreDeep) {
  XmlTree tree = parse_ok("<a>t</a>");
  tree.nodes[0].start = TagText::owned("<a x=\"1\">");
  // Taken between the two edits, so the copy must keep x while the original goes on to y.
  XmlTree copy = tree;
  tree.nodes[0].start = TagText::owned("<a y=\"2\">");
  EXPECT_EQ(write_tree(copy), "<a x=\"1\">t</a>");
  EXPECT_EQ(write_tree(tree), "<a y=\"2\">t</a>");
}

}  // namespace
}  // namespace velm_xmltree

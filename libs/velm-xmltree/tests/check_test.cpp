/*
 * Feeds literal XML strings to the namespace check and to the combined parse-and-namespace check,
 * and pins down which inputs are accepted and the exact wording given for the others. A clean
 * input yields an empty optional, while a fault yields a message naming the element or attribute,
 * or a byte offset. The last table runs two routes over the same text, tree building followed by
 * the namespace check and the one-pass check, and holds both to one expected verdict.
 */
#include "velm_xmltree/check.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {
namespace {

TEST(CheckNsWellformed, Passes) {
  // The name xmlnsfoo has no colon after xmlns, so it counts as an ordinary attribute and declares
  // nothing. In the nested case, a is rebound to v inside <a:s/> and is back to u for <a:t/>.
  // Empty text passes as well.
  const std::string_view passing[] = {
      "<w:document xmlns:w=\"m\"><w:body/></w:document>",
      "<r xml:space=\"preserve\" xmlnsfoo=\"1\" xmlns:x=\"u\" x:a=\"1\"/>",
      "<r><plain a=\"1\"/></r>",
      "<r xmlns=\"d\"><plain a=\"1\"/></r>",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><r/>\n",
      "<a:r xmlns:a=\"u\"><a:s xmlns:a=\"v\"/><a:t/></a:r>",
      "",
  };
  for (const auto text : passing) EXPECT_EQ(check_ns_wellformed(text), std::nullopt) << text;
}

TEST(CheckNsWellformed, Messages) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The prefix is looked up before colons are counted: <a:b:c> is reported for two colons when a
  // is declared, and for the undeclared prefix when it is not. Offsets count bytes from the start
  // of the text, so the second a in <r a="1" a="2"/> is at 9.
  const Case cases[] = {
      {"<w:document><w:body/></w:document>", "phần tử <w:document> (prefix w chưa khai)"},
      {"<a:b:c xmlns:a=\"u\"/>", "phần tử <a:b:c> (tên có hai dấu hai chấm)"},
      {"<a:b:c/>", "phần tử <a:b:c> (prefix a chưa khai)"},
      {"<r a=\"1\" a=\"2\"/>", "attribute lỗi (vd trùng tên): duplicate attribute a at 9"},
      {"<r a/>", "attribute lỗi (vd trùng tên): attribute a without a value at 3"},
      {"<r a=1/>", "attribute lỗi (vd trùng tên): attribute a with an unquoted value at 3"},
      {"<r xmlns:p=\"u\" p:a:b=\"1\"/>", "attribute p:a:b (tên có hai dấu hai chấm)"},
      {"<r q:a=\"1\"/>", "attribute q:a (prefix q chưa khai)"},
      {"<r xmlns=\"d\" :a=\"1\"/>", "attribute :a (prefix  chưa khai)"},
      // A declaration on a sibling is out of scope.
      {"<r><s xmlns:p=\"u\"/><p:t/></r>", "phần tử <p:t> (prefix p chưa khai)"},
      // Binding to the empty URI undeclares.
      {"<r xmlns:p=\"u\"><s xmlns:p=\"\"><p:t/></s></r>", "phần tử <p:t> (prefix p chưa khai)"},
      {"<r><a><b>", "XML thiếu thẻ đóng (còn 3 phần tử chưa đóng)"},
      {"<r><a>", "XML thiếu thẻ đóng (còn 2 phần tử chưa đóng)"},
      {"<r></s>", "XML không parse được: end tag </s> does not match the open element <r> at 3"},
      {"<r/><s/>", "XML không parse được: second top-level element <s> at 4"},
      {"<r xmlns:xml=\"other\"/>", "XML không parse được: the prefix xml bound to other at 3"},
      {"<r xmlns:xmlns=\"x\"/>", "XML không parse được: the prefix xmlns cannot be declared at 3"},
      {"<r xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>",
       "XML không parse được: the prefix p bound to the reserved namespace http://www.w3.org/2000/xmlns/ at "
       "3"},
      // Markup inside a tag is refused by the reader before any attribute is read.
      {"<r <b=\"1\"/>", "XML không parse được: stray \"<\" in the start tag <r> at 3"},
      {"<r\xff:x/>", "phần tử <r\xEF\xBF\xBD:x> (prefix r\xEF\xBF\xBD chưa khai)"},
  };
  for (const Case& c : cases) EXPECT_EQ(check_ns_wellformed(c.text), std::string(c.message)) << c.text;
}

// The one-pass check passes exactly what parsing into a tree and the
// namespace check both pass, nesting at the tree's limit included.
TEST(CheckParseAndNs, AgreesWithParsingThenChecking) {
  using tree_test::nested;
  struct Case {
    std::string text;
    bool passes;
  };
  // The limit counts elements held open by a start tag. With max_open_elements already open,
  // <leaf/> still fits because it opens nothing, but <e></e> would be one too many; with one level
  // fewer it passes.
  const Case cases[] = {
      {"<w:document xmlns:w=\"m\"><w:body/></w:document>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><r/>\n", true},
      {"<r>a &amp; b<![CDATA[x]]></r>", true},
      {"", true},
      {nested(max_open_elements, ""), true},
      {nested(max_open_elements, "<leaf/>"), true},
      {nested(max_open_elements + 1, ""), false},
      {nested(max_open_elements - 1, "<e></e>"), true},
      {nested(max_open_elements, "<e></e>"), false},
      {"<w:document><w:body/></w:document>", false},
      {"<r><a>", false},
      {"<r></s>", false},
      {"</r>", false},
      {"<r/></r>", false},
      {"<r/><s/>", false},
      {"<r a=\"1\" a=\"2\"/>", false},
      {"<r>&;</r>", false},
      {"<r <b=\"1\"/>", false},
      {"<r q:a=\"1\"/>", false},
  };
  for (const Case& c : cases) {
    const auto tree = parse_xml(c.text);
    // The namespace check runs only when parsing succeeded, so a failure of either step makes the
    // long way fail.
    const bool long_way = tree.has_value() && !check_ns_wellformed(c.text).has_value();
    // Comparing both routes with the table, and not just with each other, also catches a change
    // that shifts the two in the same direction. The printed text is cut to 80 bytes because the
    // nested cases are huge.
    EXPECT_EQ(long_way, c.passes) << c.text.substr(0, 80);
    EXPECT_EQ(!check_parse_and_ns(c.text).has_value(), c.passes) << c.text.substr(0, 80);
  }
}

// Binding xml to another URI is an error, as the message table shows; repeating its fixed binding
// is allowed.
TEST(CheckNsWellformed, XmlPrefixMayBeDeclaredWithItsOwnUri) {
  EXPECT_EQ(check_ns_wellformed("<r xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xml:lang=\"vi\"/>"),
            std::nullopt);
}

}  // namespace
}  // namespace velm_xmltree

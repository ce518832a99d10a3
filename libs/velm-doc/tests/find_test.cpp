// Find in the body and in header and footer parts: hits, selections, the
// per-char byte sources of part paragraphs and the hit contexts.

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/find.hpp>

#include "find_support.hpp"
#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::load;
using velm_find::FindQuery;

using doc_test::header;
using doc_test::p;
using doc_test::query;

TEST(DocFind, FindsVietnameseWithAndWithoutDiacriticsInEveryParagraph) {
  const auto doc = load(p("Việt Nam") + p("viet nam, VIỆT") + "<w:tbl><w:tr><w:tc>" + p("người Việt") +
                        "</w:tc></w:tr></w:tbl>");
  const auto marked = doc_find_all(doc, query("Việt"), std::nullopt);
  // A hit is a paragraph, a start and an end, counted in characters and not in UTF-8 bytes: "người
  // " is 6 characters but 9 bytes, and the third hit starts at 6. The capital "VIỆT" matches, so
  // case is ignored unless the query says otherwise, while the unaccented "viet" does not.
  EXPECT_EQ(marked.hits, (std::vector<FindHit>{{0, 0, 4}, {1, 10, 14}, {2, 6, 10}}));
  const auto plain = doc_find_all(doc, query("Viet", true), std::nullopt);
  // Ignoring marks adds the plain "viet" at the start of paragraph 1 to the three hits above.
  EXPECT_EQ(plain.hits.size(), 4u);
  EXPECT_EQ(para_in_table_flags(doc), (std::vector<std::uint8_t>{0, 0, 1}));
  EXPECT_EQ(body_para_texts(doc).back(), (std::pair<std::size_t, std::string>{2, "người Việt"}));
}

TEST(DocFind, ASelectionKeepsOnlyHitsWhollyInside) {
  // Paragraphs 2 and 4 hold hits at [4, 7), [5, 8) and [0, 3), [1, 4).
  auto doc = load(p("zero") + p("one") + p("....abcabc") + p("three") + p("abcabc"));
  const auto all = doc_find_all(doc, query("abc"), std::nullopt);
  ASSERT_EQ(all.hits, (std::vector<FindHit>{{2, 4, 7}, {2, 7, 10}, {4, 0, 3}, {4, 3, 6}}));
  auto doc2 = load(p("zero") + p("one") + p(".....abcab") + p("three") + p("abcab"));
  // Hits [5, 8) in paragraph 2 and [0, 3) in paragraph 4.
  const FindSelection forward{{2, 5}, {4, 3}};
  // The same two ends in reverse order, as a selection made upward has them; both orders must keep
  // the same hits.
  const FindSelection backward{{4, 3}, {2, 5}};
  for (const auto& selection : {forward, backward}) {
    // The hits touch both ends, offset 5 in paragraph 2 and offset 3 in paragraph 4, and are kept,
    // so a hit may share the selection's boundary.
    EXPECT_EQ(doc_find_all(doc2, query("abc"), selection).hits, (std::vector<FindHit>{{2, 5, 8}, {4, 0, 3}}));
  }
  // [4, 7) starts before offset 5 and [1, 4) ends after offset 3: dropped.
  auto doc3 = load(p("zero") + p("one") + p("....abc") + p("three") + p(".abc"));
  EXPECT_TRUE(doc_find_all(doc3, query("abc"), forward).hits.empty());
}

TEST(DocFind, ATooLongNeedleFindsNothingAtTheCurrentRevision) {
  auto doc = load(p("aaa"));
  // Moves the generation to 1, so that the checks below can tell a result carrying the current
  // revision from one left at 0.
  ASSERT_TRUE(insert_text(doc, 0, 0, "a"));
  const auto results = doc_find_all(doc, query(std::string(256, 'a')), std::nullopt);
  EXPECT_TRUE(results.hits.empty());
  EXPECT_EQ(results.revision, doc.generation);
  EXPECT_EQ(results.revision, 1u);
}

// One paragraph of a part, with one source for each character of its text rather than each byte.
struct PartParagraph {
  std::string text;
  std::vector<CharSource> sources;
};

// The tree lives only inside this function, while the byte ranges in the sources index the
// caller's string. XML that does not parse or has no root gives an empty list, so callers assert
// the count before they index.
std::vector<PartParagraph> part_paragraphs(const std::string& xml) {
  std::vector<PartParagraph> out;
  auto tree = velm_xmltree::parse_xml(xml);
  if (!tree || !tree->root) return out;
  std::vector<NodeId> nodes;
  collect_para_nodes(*tree, *tree->root, nodes);
  for (const NodeId node : nodes) {
    PartParagraph paragraph;
    part_para_text(*tree, node, paragraph.text, paragraph.sources);
    out.push_back(std::move(paragraph));
  }
  return out;
}

TEST(PartText, EachCharKnowsTheBytesThatSpellIt) {
  const std::string xml =
      header("<w:p><w:r><w:t>A&amp;B&#x1EC7;</w:t><w:tab/><w:t>x</w:t><w:br/></w:r></w:p>");
  const auto paragraphs = part_paragraphs(xml);
  ASSERT_EQ(paragraphs.size(), 1u);
  const auto& [text, sources] = paragraphs[0];
  EXPECT_EQ(text, "A&B\xE1\xBB\x87\tx\n");
  // The text is 9 bytes long but 7 characters, as the letter given by its number takes 3 bytes.
  ASSERT_EQ(sources.size(), 7u);
  // Cuts the bytes of one character out of the part. The range covers a whole entity, so the
  // ampersand at index 1 gives back 5 bytes.
  const auto spelled = [&](std::size_t i) {
    return xml.substr(sources[i].start, sources[i].end - sources[i].start);
  };
  EXPECT_EQ(spelled(0), "A");
  EXPECT_EQ(spelled(1), "&amp;");
  EXPECT_EQ(spelled(3), "&#x1EC7;");
  EXPECT_TRUE(sources[1].editable);
  EXPECT_FALSE(sources[4].editable);  // tab
  EXPECT_TRUE(sources[5].editable);
  EXPECT_FALSE(sources[6].editable);  // break
  // The tab stands between two text elements of one run, so "A" and "x" must name different
  // elements although they share the run.
  EXPECT_NE(sources[0].text_element, sources[5].text_element);
}

TEST(PartText, OnlyTextElementsOutsideFallbacksCount) {
  const std::string xml = header(
      "<w:p><w:r><w:delText>gone</w:delText><w:instrText>PAGE</w:instrText><w:t>kept</w:t></w:r>"
      "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>choice</w:t></w:r></mc:Choice>"
      "<mc:Fallback><w:r><w:t>choice</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>"
      "<w:p><w:r><w:drawing><w:txbxContent><w:p><w:r><w:t>boxed words</w:t></w:r></w:p></w:txbxContent>"
      "</w:drawing></w:r></w:p>"
      "<w:p><w:r><w:t><![CDATA[raw <text>]]></w:t></w:r></w:p>");
  const auto paragraphs = part_paragraphs(xml);
  ASSERT_EQ(paragraphs.size(), 3u);  // the text box paragraph is part of its outer paragraph
  // Deleted text and field instructions add nothing, and only the Choice branch is read; taking
  // the Fallback too would give "keptchoicechoice".
  EXPECT_EQ(paragraphs[0].text, "keptchoice");
  EXPECT_EQ(paragraphs[1].text, "boxed words");
  EXPECT_EQ(paragraphs[2].text, "raw <text>");
  // XML reads no entities inside CDATA, so escaped text put there would show literally; these
  // characters are read but not editable.
  EXPECT_FALSE(paragraphs[2].sources[0].editable);
}

TEST(AltContent, HitsCarryTheirPartAndACollapsedContext) {
  const std::vector<PartTextEntry> parts = {
      {"word/header1.xml",
       header("<w:p><w:r><w:t xml:space=\"preserve\">Tom  &amp;\tJerry</w:t></w:r></w:p>"
              "<w:p><w:r><w:t>and</w:t></w:r><w:r><w:tab/><w:t>more &amp; more</w:t></w:r></w:p>")},
      {"word/footer1.xml", "<w:ftr"},  // not well-formed: passed over
      {"word/footer2.xml", header(p(std::string(40, 'x') + " &amp; " + std::string(40, 'y')))},
  };
  // Each run of blanks in a context shrinks to one space. In the last hit the context reaches 30
  // characters to either side: a space and 29 letters.
  EXPECT_EQ(find_in_alt_content(parts, query("&")),
            (std::vector<AltHit>{{"word/header1.xml", "Tom & Jerry"},
                                 {"word/header1.xml", "and more & more"},
                                 {"word/footer2.xml", std::string(29, 'x') + " & " + std::string(29, 'y')}}));
  EXPECT_EQ(find_in_alt_content(parts, query("d\tm")).size(), 1u);  // across the tab
  EXPECT_TRUE(find_in_alt_content(parts, query("choice")).empty());
  EXPECT_TRUE(find_in_alt_content(parts, query(std::string(256, 'x'))).empty());
}

}  // namespace

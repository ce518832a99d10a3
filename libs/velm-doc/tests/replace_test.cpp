// Replace all: body hits through the paragraph model, header and footer
// matches as byte edits, one step and one undo for both, and the refusals.

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/find.hpp>
#include <velm_doc/history.hpp>

#include "find_support.hpp"
#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::load;
using doc_test::saved_body;
using doc_test::texts;
using velm_find::FindQuery;

using doc_test::header;
using doc_test::p;
using doc_test::query;

// Swaps the map's pointer without going through the history, so setting up a part adds no undo
// step. The string is const and shared: a snapshot of hf_parts taken earlier still sees its old
// text.
void set_part(Doc& doc, std::string name, std::string text) {
  doc.hf_parts[std::move(name)] = std::make_shared<const std::string>(std::move(text));
}

std::size_t alt_hits(const Doc& doc, const FindQuery& q) {
  std::vector<PartTextEntry> parts;
  for (const auto& [name, text] : doc.hf_parts) parts.push_back({name, *text});
  return find_in_alt_content(parts, q).size();
}

TEST(ReplaceAll, ReplacedWordsAreGoneAndTheirReplacementsCountUp) {
  auto doc = load(p("và và Và") + p("và vá va"));
  const auto q = query("và");
  // Taken before the edit because one va is there already. With the 4 replacements the count has
  // to reach 5; the query tells và and vá from va.
  const auto before_va = doc_find_all(doc, query("va"), std::nullopt).hits.size();
  const auto hits = doc_find_all(doc, q, std::nullopt);
  const auto report = replace_all(doc, hits, "va", false, std::nullopt);
  ASSERT_TRUE(report);
  // The case of the letters does not matter to the query, so Và counts too: three hits in the
  // first paragraph and one in the second.
  EXPECT_EQ(report->body, (ReplaceOutcome{4, 0}));
  EXPECT_TRUE(doc_find_all(doc, q, std::nullopt).hits.empty());
  EXPECT_EQ(doc_find_all(doc, query("va"), std::nullopt).hits.size(), before_va + report->body.replaced);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"va va va", "va vá va"}));
  EXPECT_EQ(doc.undo.size(), 1u);
}

TEST(ReplaceAll, OneUndoRestoresTheBodyAndEveryPartByteForByte) {
  auto doc = load(p("alpha beta") + p("gamma"));
  ASSERT_TRUE(insert_text(doc, 1, 0, "beta "));
  const std::string hf1 =
      header("<w:p><w:r><w:t>be</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>ta x</w:t></w:r></w:p>");
  const std::string hf2 = header(p("no match here"));
  set_part(doc, "word/footer1.xml", hf2);
  set_part(doc, "word/header1.xml", hf1);
  const std::string body = saved_body(doc);
  const auto q = query("beta");
  // Body matches arrive as ready hits, while the parts are searched inside replace_all with the
  // query passed last.
  const auto report = replace_all(doc, doc_find_all(doc, q, std::nullopt), "delta", false, q);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->body.replaced, 2u);
  EXPECT_EQ(report->hf_replaced, 1u);
  EXPECT_EQ(doc.undo.size(), 2u);  // the typing and the replacement
  EXPECT_TRUE(doc.needs_full_relayout);

  // The match spanning two runs: the new text in the first run's text
  // element, the rest of the match gone, both elements keeping spaces.
  const std::string& changed = *doc.hf_parts.at("word/header1.xml");
  EXPECT_NE(changed.find("<w:t xml:space=\"preserve\">delta</w:t>"), std::string::npos) << changed;
  EXPECT_NE(changed.find("<w:t xml:space=\"preserve\"> x</w:t>"), std::string::npos) << changed;
  EXPECT_TRUE(velm_xmltree::parse_xml(changed));
  // Compares the two shared pointers, not the texts: a part with no match must remain the same
  // string object that the undo snapshot holds.
  EXPECT_EQ(doc.hf_parts.at("word/footer1.xml"), doc.undo.back().parts_before->hf->at("word/footer1.xml"));

  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(saved_body(doc), body);
  EXPECT_EQ(*doc.hf_parts.at("word/header1.xml"), hf1);
  EXPECT_EQ(*doc.hf_parts.at("word/footer1.xml"), hf2);
  ASSERT_TRUE(doc_undo(doc));  // the typing, not a second half of the replacement
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"alpha beta", "gamma"}));
  ASSERT_TRUE(doc_redo(doc));
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(*doc.hf_parts.at("word/header1.xml"), changed);
  EXPECT_EQ(texts(doc), (std::vector<std::string>{"alpha delta", "delta gamma"}));
}

TEST(ReplaceAll, RefusalsChangeNothing) {
  auto doc = load(p("one two"));
  const auto hits = doc_find_all(doc, query("two"), std::nullopt);
  const std::string body = saved_body(doc);
  EXPECT_EQ(replace_all(doc, hits, "a\u200Bb", false, std::nullopt),
            std::unexpected(ReplaceError::DisallowedText));
  EXPECT_EQ(replace_all(doc, hits, "a\x01", false, std::nullopt),
            std::unexpected(ReplaceError::DisallowedText));
  EXPECT_EQ(replace_all(doc, hits, "\xC3", false, std::nullopt),
            std::unexpected(ReplaceError::DisallowedText));
  EXPECT_EQ(replace_all(doc, FindResults{{}, doc.generation}, "x", false, std::nullopt),
            std::unexpected(ReplaceError::NoEditableHit));
  EXPECT_EQ(replace_all(doc, FindResults{{{0, 5, 9}}, doc.generation}, "x", false, std::nullopt),
            std::unexpected(ReplaceError::NoEditableHit));  // past the paragraph's end
  ASSERT_TRUE(insert_text(doc, 0, 0, "z"));
  EXPECT_EQ(replace_all(doc, hits, "x", false, std::nullopt), std::unexpected(ReplaceError::StaleRevision));
  EXPECT_EQ(texts(doc), std::vector<std::string>{"zone two"});
  EXPECT_EQ(doc.undo.size(), 1u);
  EXPECT_TRUE(replace_all(doc, doc_find_all(doc, query("two"), std::nullopt), "x", false, std::nullopt));
  EXPECT_EQ(texts(doc), std::vector<std::string>{"zone x"});
}

TEST(ReplaceAll, OverlappingHitsLetTheLaterOneWin) {
  auto doc = load(p("abcdefghij"));
  // Hits are paragraph, start and end, with the end excluded. Ranges 2 to 5 and 4 to 7 share the
  // e, so only efg is replaced, giving abcd, X and hij, and the first hit goes into the second
  // number of the outcome.
  const FindResults hits{{{0, 2, 5}, {0, 4, 7}}, doc.generation};
  const auto report = replace_all(doc, hits, "X", false, std::nullopt);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->body, (ReplaceOutcome{1, 1}));
  EXPECT_EQ(texts(doc), std::vector<std::string>{"abcdXhij"});
}

TEST(ReplaceAll, KeepCaseAndTheFormattingOfTheFirstChar) {
  auto doc = load(
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>H</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>ello you</w:t>"
      "</w:r></w:p>");
  // The match starts in the bold run and ends in the italic one. World takes its capital from the
  // H of Hello and its bold from the run that H was in.
  const auto report =
      replace_all(doc, doc_find_all(doc, query("hello"), std::nullopt), "world", true, std::nullopt);
  ASSERT_TRUE(report);
  EXPECT_EQ(texts(doc), std::vector<std::string>{"World you"});
  const std::string body = saved_body(doc);
  EXPECT_NE(body.find("<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">World</w:t>"), std::string::npos)
      << body;
}

TEST(ReplaceAll, ATabInTheReplacementBecomesATabItem) {
  auto doc = load(p("a-b"));
  ASSERT_TRUE(replace_all(doc, doc_find_all(doc, query("-"), std::nullopt), "\t", false, std::nullopt));
  EXPECT_EQ(texts(doc), std::vector<std::string>{"a\tb"});
  EXPECT_EQ(count_of(saved_body(doc), "<w:tab/>"), 1u);
}

TEST(ReplaceAll, HeaderMatchesAcrossATabAreSkippedAndCounted) {
  auto doc = load(p("body"));
  set_part(doc, "word/header1.xml",
           header("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>" + p("a b") + p("x a b")));
  const auto q = query("a\tb");
  const auto wide = query("a");
  // The search sees the w:tab element as a tab character and finds this match, but it cannot be
  // replaced across the element. With nothing else to change, the call refuses instead of making
  // an empty step.
  ASSERT_EQ(alt_hits(doc, q), 1u);
  EXPECT_EQ(replace_all(doc, FindResults{{}, doc.generation}, "c", false, q),
            std::unexpected(ReplaceError::NoEditableHit));
  const auto report = replace_all(doc, FindResults{{}, doc.generation}, "c", false, wide);
  ASSERT_TRUE(report);
  // Each a lies within one text element, even the one before the tab, so the three paragraphs give
  // three replacements and no skips.
  EXPECT_EQ(report->hf_replaced + report->hf_skipped, 3u);
  EXPECT_EQ(report->hf_replaced, 3u);
  EXPECT_EQ(report->body, (ReplaceOutcome{0, 0}));
  EXPECT_EQ(doc.undo.size(), 1u);
  // With no body hits the step has no operations; the saved parts are all that undo has to work
  // with.
  EXPECT_TRUE(doc.undo.back().ops.empty());
  ASSERT_TRUE(doc.undo.back().parts_before && doc.undo.back().parts_before->hf);
}

TEST(ReplaceAll, MarkupCharactersAreEscapedInParts) {
  auto doc = load(p("body"));
  set_part(doc, "word/footer1.xml", header(p("R&amp;D team")));
  const auto q = query("team");
  const auto report = replace_all(doc, FindResults{{}, doc.generation}, "<&>\"'", false, q);
  ASSERT_TRUE(report);
  const std::string& text = *doc.hf_parts.at("word/footer1.xml");
  // Angle brackets and the ampersand are escaped, while quotes stay as they are in element text.
  // The search reads the decoded text, so the replacement is found as typed.
  EXPECT_NE(text.find("R&amp;D &lt;&amp;&gt;\"'</w:t>"), std::string::npos) << text;
  std::vector<PartTextEntry> parts{{"f", text}};
  EXPECT_EQ(find_in_alt_content(parts, query("<&>\"'")).size(), 1u);
  // An entity inside the match is replaced whole.
  const auto again = replace_all(doc, FindResults{{}, doc.generation}, "and", false, query("&"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->hf_replaced, 2u);
  // Read from the map again, because the replacement stores a new string instead of changing the
  // const one that text refers to.
  EXPECT_NE(doc.hf_parts.at("word/footer1.xml")->find("RandD &lt;and&gt;"), std::string::npos);
}

TEST(ReplaceAll, AnExistingSpaceAttributeIsSetToPreserve) {
  auto doc = load(p("body"));
  set_part(doc, "word/header1.xml",
           header("<w:p><w:r><w:t xml:space='default'>old</w:t></w:r><w:r><w:t/></w:r></w:p>"));
  // The value of the attribute changes but its single quotes stay.
  ASSERT_TRUE(replace_all(doc, FindResults{{}, doc.generation}, "new one", false, query("old")));
  EXPECT_NE(doc.hf_parts.at("word/header1.xml")->find("<w:t xml:space='preserve'>new one</w:t>"),
            std::string::npos);
}

TEST(ReplaceAll, ReplacementsCountTheSameAsTheSearchInParts) {
  auto doc = load(p("Việt"));
  set_part(doc, "word/header1.xml",
           header(p("Viet Việt VIỆT") + "<w:p><w:r><w:t>Vi</w:t><w:tab/><w:t>et</w:t></w:r></w:p>"));
  set_part(doc, "word/header2.xml", "<w:hdr");
  const auto q = query("viet", true);
  const std::size_t found = alt_hits(doc, q);
  // Case is kept per match: Viet and Việt become Nam, and VIỆT becomes NAM. The second argument of
  // the query lets viet match the forms with marks.
  const auto report = replace_all(doc, doc_find_all(doc, q, std::nullopt), "Nam", true, q);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->hf_replaced + report->hf_skipped, found);
  EXPECT_EQ(report->hf_replaced, 3u);
  EXPECT_EQ(texts(doc), std::vector<std::string>{"Nam"});
  EXPECT_NE(doc.hf_parts.at("word/header1.xml")->find("Nam Nam NAM"), std::string::npos);
  // A part that does not parse is passed over with its bytes intact and does not make the call
  // fail.
  EXPECT_EQ(*doc.hf_parts.at("word/header2.xml"), "<w:hdr");
}

}  // namespace

/*
 * Checks markup_compat on small inline documents: first the records that resolve_markup_compat
 * makes of alternate content, then the branch that select_mce_choice picks from such a record. The
 * parsing tests mostly wrap a fragment with document(), read it through records(), and compare the
 * spans with positions that offset_of() finds in the same text. Spans are byte offsets, the end
 * being one past the element's last byte. The selection table skips parsing and builds its records
 * with with_choices().
 */
#include "markup_compat/markup_compat.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace markup_compat {
namespace {

// Leaves w:document open for document() to close. Only w, mc, wps and w14 are bound here, so a
// test can use any other prefix as an unbound one.
constexpr std::string_view header =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">";
// Must stay equal to the URI bound to wps in the header, since tests compare resolved namespaces
// with it; the same holds for w14 below.
constexpr std::string_view wps_uri = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
constexpr std::string_view w14_uri = "http://schemas.microsoft.com/office/word/2010/wordml";

std::string document(std::string_view body) {
  return std::string(header) + std::string(body) + "</w:document>";
}

// A failed parse is reported without ending the test and gives an empty list, so callers assert
// the size before they index the result.
std::vector<AltContent> records(std::string_view text) {
  auto result = resolve_markup_compat(text);
  EXPECT_TRUE(result.has_value()) << (result ? "" : display(result.error()));
  return result ? std::move(*result) : std::vector<AltContent>{};
}

// A missing needle fails the test but still returns npos, so the comparison that uses it normally
// fails as well.
std::uint64_t offset_of(std::string_view text, std::string_view needle, std::size_t from = 0) {
  const std::size_t at = text.find(needle, from);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return at;
}

TEST(ResolveMarkupCompat, NoAlternateContent) { EXPECT_TRUE(records(document("<w:body/>")).empty()); }

TEST(ResolveMarkupCompat, RecordsSpansOfBranches) {
  const std::string text = document(
      "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing/></mc:Choice>"
      "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent>");
  const auto found = records(text);
  ASSERT_EQ(found.size(), 1u);
  const AltContent& ac = found[0];
  EXPECT_EQ(ac.start, offset_of(text, "<mc:AlternateContent>"));
  // The closing tag's length is added because the span ends after it: "</mc:AlternateContent>" is
  // 22 bytes, "</mc:Choice>" 12 and "</mc:Fallback>" 14.
  EXPECT_EQ(ac.end, offset_of(text, "</mc:AlternateContent>") + 22);
  ASSERT_EQ(ac.choices.size(), 1u);
  EXPECT_EQ(ac.choices[0].requires_prefixes, std::vector<std::string>{"wps"});
  EXPECT_EQ(ac.choices[0].namespaces, (std::vector<std::optional<std::string>>{std::string(wps_uri)}));
  EXPECT_EQ(ac.choices[0].start, offset_of(text, "<mc:Choice"));
  EXPECT_EQ(ac.choices[0].end, offset_of(text, "</mc:Choice>") + 12);
  ASSERT_TRUE(ac.fallback);
  EXPECT_EQ(ac.fallback->first, offset_of(text, "<mc:Fallback>"));
  EXPECT_EQ(ac.fallback->second, offset_of(text, "</mc:Fallback>") + 14);
}

TEST(ResolveMarkupCompat, OffsetsMatchTheTreeWithAByteOrderMark) {
  // The mark takes three bytes. If the pass and the tree parser disagreed on whether to count
  // them, every offset below would differ by 3.
  const std::string text = "\xEF\xBB\xBF" + document(
                                                "<w:body><mc:AlternateContent><mc:Choice Requires=\"w14\"/>"
                                                "</mc:AlternateContent></w:body>");
  const auto found = records(text);
  ASSERT_EQ(found.size(), 1u);
  auto tree = velm_xmltree::parse_xml(text);
  ASSERT_TRUE(tree);
  // Node 2 is mc:AlternateContent (document, body, AlternateContent, Choice).
  const velm_xmltree::XmlNode& node = tree->nodes[2];
  EXPECT_EQ(found[0].start, node.start.source_span().start);
  EXPECT_EQ(found[0].end, node.end->source_span().end);
  EXPECT_EQ(found[0].choices[0].start, tree->nodes[3].start.source_span().start);
  // This Choice is an empty element with no end tag, so the end of its start tag is the end of the
  // whole element.
  EXPECT_EQ(found[0].choices[0].end, tree->nodes[3].start.source_span().end);
}

TEST(ResolveMarkupCompat, Errors) {
  const std::string unclosed = document("<mc:AlternateContent><mc:Choice Requires=\"w14\">");
  // Drops the 13 bytes of "</w:document>" so that the input simply stops inside the Choice,
  // instead of reaching an end tag that doesn't match it. Offsets before the cut are unchanged, so
  // the full text can still be searched for the expected position.
  auto result = resolve_markup_compat(unclosed.substr(0, unclosed.size() - 13));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, MceError::Kind::UnclosedAlternateContent);
  EXPECT_EQ(display(result.error()),
            fmt::format("unclosed AlternateContent at {}", offset_of(unclosed, "<mc:AlternateContent>")));

  // "<a>" fills offsets 0 to 2, so the reported 3 is where the unfinished tag begins, not where
  // the input ends.
  auto malformed = resolve_markup_compat("<a><b");
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().kind, MceError::Kind::Reader);
  EXPECT_EQ(display(malformed.error()), "xml error at 3: unclosed tag");

  // The syntax is fine, but XML namespaces reserve the prefix xmlns and forbid declaring it; that
  // too comes back as a Reader error.
  auto reserved = resolve_markup_compat("<a xmlns:xmlns=\"u\"/>");
  ASSERT_FALSE(reserved);
  EXPECT_EQ(reserved.error().kind, MceError::Kind::Reader);
}

TEST(ResolveMarkupCompat, EmptyElementBranchesAndLastFallback) {
  const std::string text = document(
      "<mc:AlternateContent><mc:Choice Requires=\"w14\"/><mc:Fallback/>"
      "<mc:Fallback><w:x/></mc:Fallback></mc:AlternateContent><mc:AlternateContent/>");
  const auto found = records(text);
  ASSERT_EQ(found.size(), 1u);  // the empty-element AlternateContent is ignored
  ASSERT_EQ(found[0].choices.size(), 1u);
  const std::uint64_t choice = offset_of(text, "<mc:Choice");
  EXPECT_EQ(found[0].choices[0].start, choice);
  EXPECT_EQ(found[0].choices[0].end, choice + std::string_view("<mc:Choice Requires=\"w14\"/>").size());
  // The needle's closing ">" makes the search pass over the earlier "<mc:Fallback/>", so this is
  // the second fallback, the one expected to be kept.
  const std::uint64_t second = offset_of(text, "<mc:Fallback>");
  EXPECT_EQ(found[0].fallback,
            (std::pair<std::uint64_t, std::uint64_t>{second, offset_of(text, "</mc:Fallback>") + 14}));

  // A fallback that is an empty element still counts as present, even with no Choice beside it;
  // its span is the 14 bytes of the tag itself.
  const std::string one_empty_fallback =
      document("<mc:AlternateContent><mc:Fallback/></mc:AlternateContent>");
  const auto empty_fallback = records(one_empty_fallback);
  ASSERT_EQ(empty_fallback.size(), 1u);
  const std::uint64_t at = offset_of(one_empty_fallback, "<mc:Fallback/>");
  EXPECT_EQ(empty_fallback[0].fallback, (std::pair<std::uint64_t, std::uint64_t>{at, at + 14}));
}

TEST(ResolveMarkupCompat, NestedAlternateContentIsNotRecorded) {
  const std::string text = document(
      "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><mc:AlternateContent><mc:Choice "
      "Requires=\"w14\"/>"
      "</mc:AlternateContent></w:r></mc:Choice></mc:AlternateContent>");
  const auto found = records(text);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(found[0].choices.size(), 1u);
  // The inner Choice is an empty element, so the only "</mc:Choice>" in the text belongs to the
  // outer one. Its span must run past the nested block.
  EXPECT_EQ(found[0].choices[0].end, offset_of(text, "</mc:Choice>") + 12);
}

TEST(ResolveMarkupCompat, RequiresTokensAndTheirBindings) {
  const std::string text = document(
      "<mc:AlternateContent>"
      "<mc:Choice Requires=\"wps\tnope\nw14\"/>"
      "<mc:Choice xmlns:own=\"urn:own\" Requires=\"own\"/>"
      "<mc:Choice Requires=\"wps&#32;w14\"/>"
      "<mc:Choice Requires=\"\"/>"
      "<mc:Choice/>"
      "</mc:AlternateContent>");
  const auto found = records(text);
  ASSERT_EQ(found.size(), 1u);
  const auto& choices = found[0].choices;
  ASSERT_EQ(choices.size(), 5u);
  EXPECT_EQ(choices[0].requires_prefixes, (std::vector<std::string>{"wps", "nope", "w14"}));
  // The two lists run in parallel: the unbound "nope" keeps its slot as nullopt, so w14 stays at
  // index 2 in both.
  EXPECT_EQ(choices[0].namespaces, (std::vector<std::optional<std::string>>{
                                       std::string(wps_uri), std::nullopt, std::string(w14_uri)}));
  // The prefix is declared on the Choice itself, so an element's own declarations must be in force
  // when its Requires is resolved.
  EXPECT_EQ(choices[1].namespaces, (std::vector<std::optional<std::string>>{std::string("urn:own")}));
  // Requires is split as written: the character reference is not decoded to a space, so the value
  // stays one token.
  EXPECT_EQ(choices[2].requires_prefixes, (std::vector<std::string>{"wps&#32;w14"}));
  // An empty Requires and an absent one give the same result, and both choices are still recorded.
  EXPECT_TRUE(choices[3].requires_prefixes.empty());
  EXPECT_TRUE(choices[4].requires_prefixes.empty());
}

// Elements are recognised by namespace URI: one block uses the prefix m, the other a default
// namespace that it declares itself and its Fallback inherits.
TEST(ResolveMarkupCompat, AnyPrefixOrTheDefaultNamespaceCounts) {
  const std::string text =
      "<r xmlns:m=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<m:AlternateContent><m:Choice Requires=\"m\"/></m:AlternateContent>"
      "<AlternateContent xmlns=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><Fallback/>"
      "</AlternateContent><x:AlternateContent xmlns:x=\"other\"/></r>";
  const auto found = records(text);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].choices.size(), 1u);
  EXPECT_TRUE(found[1].fallback);
}

AltContent with_choices(std::vector<std::vector<std::optional<std::string>>> namespaces, bool fallback) {
  AltContent content;
  for (auto& list : namespaces) {
    AltChoice choice;
    // Must run before the move below, which would leave the list without its size. "p" is filler
    // that keeps one prefix per namespace.
    choice.requires_prefixes.resize(list.size(), "p");
    choice.namespaces = std::move(list);
    content.choices.push_back(std::move(choice));
  }
  if (fallback) content.fallback = std::pair<std::uint64_t, std::uint64_t>{0, 1};
  return content;
}

TEST(SelectMceChoice, Table) {
  const NamespaceSet understood = {std::string(wps_uri), std::string(w14_uri)};
  const std::string wps(wps_uri);
  const std::string w14(w14_uri);
  struct Case {
    AltContent content;
    MceBranch expected;
  };
  // A choice qualifies only when it lists at least one namespace and all are bound and understood.
  // In the third row "urn:other" fails, and wps at index 1 wins over w14 at index 2, which would
  // also qualify. Otherwise the result is the fallback, or None without one, both with index 0.
  const Case cases[] = {
      {with_choices({{wps, std::nullopt}}, true), {MceBranch::Kind::Fallback, 0}},
      {with_choices({{wps, w14}}, true), {MceBranch::Kind::Choice, 0}},
      {with_choices({{"urn:other"}, {wps}, {w14}}, false), {MceBranch::Kind::Choice, 1}},
      {with_choices({{}}, true), {MceBranch::Kind::Fallback, 0}},
      {with_choices({{}}, false), {MceBranch::Kind::None, 0}},
      {with_choices({}, false), {MceBranch::Kind::None, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(select_mce_choice(c.content, understood), c.expected);
  // With nothing understood, even a choice whose namespace is bound gives way to the fallback.
  EXPECT_EQ(select_mce_choice(with_choices({{wps}}, true), NamespaceSet{}),
            (MceBranch{MceBranch::Kind::Fallback, 0}));
}

}  // namespace
}  // namespace markup_compat

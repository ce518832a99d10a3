/*
 * Drives the pull reader over short inputs and checks the events, byte offsets and errors it
 * produces, then the attribute iterator and the namespace bindings that work on those events. The
 * reader moves forward one event per advance and keeps the open element names in order to check
 * end tags. A start-tag event carries its attributes as one raw region, which the iterator splits
 * and the bindings scan for declarations. Once the reader fails, it stays failed with the same
 * error.
 */
#include "velm_xmltree/reader.hpp"

#include <gtest/gtest.h>

namespace velm_xmltree {
namespace {

struct Seen {
  // The bytes are a slice of the input, so the input has to outlive the collected events.
  XmlEventKind kind;
  std::string_view bytes;
  std::string_view name;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> events(std::string_view input, ReaderOptions options = {}) {
  std::vector<Seen> seen;
  PullReader reader(input, 0, options);
  while (reader.advance()) {
    const XmlEvent& e = reader.event();
    // The end of input arrives as a successful advance with its own event kind, so the loop has to
    // stop on it here. A failed advance ends the loop as well, which means a short list may stand
    // for an error.
    if (e.kind == XmlEventKind::Eof) break;
    seen.push_back({e.kind, input.substr(e.start, e.end - e.start), e.name});
  }
  return seen;
}

TEST(PullReader, EventsTileTheInput) {
  const std::string_view input =
      "<?xml version=\"1.0\"?><!DOCTYPE r><r a=\"1\"><?pi x?>t&amp;u<![CDATA[c]]><!--m--><e/></r >";
  using K = XmlEventKind;
  // Placed end to end, the slices give back the input without gaps or overlaps. A reference splits
  // the surrounding text into separate events, and its name comes without "&" and ";".
  const std::vector<Seen> expected = {
      {K::Declaration, "<?xml version=\"1.0\"?>", "xml"},
      {K::DocType, "<!DOCTYPE r>", ""},
      {K::StartTag, "<r a=\"1\">", "r"},
      {K::ProcessingInstruction, "<?pi x?>", "pi"},
      {K::Text, "t", ""},
      {K::Reference, "&amp;", "amp"},
      {K::Text, "u", ""},
      {K::CData, "<![CDATA[c]]>", ""},
      {K::Comment, "<!--m-->", ""},
      {K::EmptyTag, "<e/>", "e"},
      {K::EndTag, "</r >", "r"},
  };
  EXPECT_EQ(events(input), expected);
}

TEST(PullReader, TagAttributesRegion) {
  PullReader reader("<w:p w:a=\"1\" b='x/>'/>");
  ASSERT_TRUE(reader.advance());
  const XmlEvent& e = reader.event();
  EXPECT_EQ(e.kind, XmlEventKind::EmptyTag);
  EXPECT_EQ(e.name, "w:p");
  // The region begins right after the name, at offset 4 behind <w:p, and keeps its leading space.
  // The "/>" inside the quotes belongs to the value; the slash that closes the tag is left out.
  EXPECT_EQ(e.attributes, " w:a=\"1\" b='x/>'");
  EXPECT_EQ(e.attributes_offset, 4u);
}

// A caller that read whole elements itself hands the reader on: what was
// open stays open, so the end tags after them are still checked.
TEST(PullReader, ElementsTakenByTheCallerLeaveTheOpenElements) {
  const std::string_view input = "<r><c><v>1</v></c><c/></r></x>";
  PullReader reader(input);
  ASSERT_TRUE(reader.advance());  // <r>
  const std::size_t end_tag = input.find("</c>");
  // The event describes the last end tag the caller consumed. The reader goes on from its end and
  // does not look for c among the open elements, because it never saw <c> open; r remains the
  // single open element.
  reader.take_checked_elements(XmlEvent{XmlEventKind::EndTag, end_tag, end_tag + 4, "c", {}, 0});
  EXPECT_EQ(reader.position(), end_tag + 4);
  EXPECT_EQ(reader.event().kind, XmlEventKind::EndTag);
  EXPECT_EQ(reader.open_elements(), 1u);
  ASSERT_TRUE(reader.advance());
  EXPECT_EQ(reader.event().kind, XmlEventKind::EmptyTag);
  ASSERT_TRUE(reader.advance());
  EXPECT_EQ(reader.event().kind, XmlEventKind::EndTag);
  EXPECT_EQ(reader.event().name, "r");
  EXPECT_FALSE(reader.advance());  // </x> closes nothing
}

TEST(PullReader, StrayMarkupInAStartTagIsRefusedAtItsOffset) {
  struct Case {
    std::string_view input;
    std::size_t at;
  };
  // A slash is accepted only directly before the closing ">", so a space or a letter after it
  // makes it stray. The offset is that of the stray character itself: in <Relationships//> the
  // name ends at 13 and the first slash is at 14.
  for (const Case& c : {Case{"<Relationships//>", 14}, Case{"<r a=\"1\" / >", 9}, Case{"<r <x/>", 3},
                        Case{"<r/ >", 2}, Case{"<r a='1'/b>", 8}}) {
    PullReader reader(c.input);
    EXPECT_FALSE(reader.advance()) << c.input;
    EXPECT_EQ(reader.error().at, c.at) << c.input << ": " << reader.error().message;
    EXPECT_NE(reader.error().message.find("stray"), std::string::npos) << reader.error().message;
  }
  // Slashes and angle brackets inside quoted values, and the one closing an
  // empty-element tag, are fine.
  for (std::string_view fine : {"<r a=\"/<\"/>", "<r/>", "<r a='x'/>", "<r\n/>"}) {
    PullReader reader(fine);
    EXPECT_TRUE(reader.advance()) << fine;
    EXPECT_EQ(reader.event().kind, XmlEventKind::EmptyTag) << fine;
  }
}

TEST(PullReader, EndNameChecksCanBeTurnedOff) {
  // Without the check the mismatched </b> and the surplus </c> are both delivered, giving three
  // events.
  EXPECT_EQ(events("<a></b></c>", ReaderOptions{.check_end_names = false}).size(), 3u);
  PullReader checked("<a></b>");
  ASSERT_TRUE(checked.advance());
  EXPECT_FALSE(checked.advance());
  EXPECT_EQ(checked.error().at, 3u);
  EXPECT_FALSE(checked.advance());  // stays failed
  // Asking again through next repeats the stored error at offset 3, the start of </b>.
  const auto again = checked.next();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().at, 3u);
}

TEST(AttrIterator, EntriesAndProblems) {
  using P = AttrEntry::Problem;
  struct Expect {
    std::string_view name;
    std::string_view value;
    P problem;
  };
  // Faulty attributes are returned with a problem instead of ending the walk. The value of f runs
  // to the next quote and so takes in the "=", which leaves h" behind as an entry with a bad name.
  const std::string_view text = " a=\"1\" b = '2' a=\"3\" c d=e f=\"g =\"h\"";
  AttrIterator attrs(text, 10);
  std::vector<Expect> seen;
  AttrEntry entry;
  std::vector<std::size_t> offsets;
  while (attrs.next(entry)) {
    seen.push_back({entry.name, entry.value, entry.problem});
    offsets.push_back(entry.offset);
  }
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].name, "a");
  EXPECT_EQ(seen[0].value, "1");
  EXPECT_EQ(seen[1].value, "2");
  EXPECT_EQ(seen[2].problem, P::Duplicate);
  EXPECT_EQ(seen[3].problem, P::NoValue);
  EXPECT_EQ(seen[3].name, "c");
  EXPECT_EQ(seen[4].problem, P::Unquoted);
  EXPECT_EQ(seen[5].name, "f");
  EXPECT_EQ(seen[5].value, "g =");
  EXPECT_EQ(seen[6].problem, P::BadName);
  // Offsets include the base passed to the iterator: the first a is at index 1 of the text, plus
  // 10.
  EXPECT_EQ(offsets[0], 11u);
}

TEST(AttrIterator, ManyAttributesStillFindDuplicates) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += " a" + std::to_string(k) + "=\"v\"";
  // The repeat is still returned as an entry and marked, so the total is 101 with one duplicate.
  text += " a77=\"again\"";
  AttrIterator attrs(text);
  AttrEntry entry;
  std::size_t duplicates = 0;
  std::size_t total = 0;
  while (attrs.next(entry)) {
    ++total;
    if (entry.problem == AttrEntry::Problem::Duplicate) ++duplicates;
  }
  EXPECT_EQ(total, 101u);
  EXPECT_EQ(duplicates, 1u);
}

TEST(NamespaceBindings, ScopesFollowElements) {
  NamespaceBindings bindings;
  EXPECT_EQ(bindings.resolve("xml"), xml_namespace_uri);
  EXPECT_FALSE(bindings.resolve("w"));
  PullReader reader("<r xmlns=\"d\" xmlns:w=\"u&amp;v\"><s xmlns:w=\"\"/></r>");
  ASSERT_TRUE(reader.advance());
  ASSERT_TRUE(bindings.push_element(reader.event()));
  EXPECT_EQ(bindings.resolve("w"), "u&v");
  EXPECT_EQ(bindings.resolve(""), "d");
  ASSERT_TRUE(reader.advance());
  // An empty-element tag opens a scope too. No end tag follows it, so the caller has to pop that
  // scope itself.
  ASSERT_TRUE(bindings.push_element(reader.event()));
  // A prefix bound to the empty URI resolves to an empty string and hides the outer binding,
  // whereas an unknown prefix gives no result.
  EXPECT_EQ(bindings.resolve("w"), "");
  bindings.pop_element();
  EXPECT_EQ(bindings.resolve("w"), "u&v");
  bindings.pop_element();
  bindings.pop_element();  // nothing open: no effect
  EXPECT_FALSE(bindings.resolve("w"));
  EXPECT_EQ(bindings.resolve("xmlns"), xmlns_namespace_uri);
}

}  // namespace
}  // namespace velm_xmltree

namespace velm_xmltree {
namespace {

// Tags and scopes far larger than real parts have stay linear to read.
TEST(PullReader, HugeTagsAndManyDeclarations) {
  std::string tag = "<r";
  for (int k = 0; k < 50000; ++k)
    tag += " xmlns:p" + std::to_string(k) + "=\"urn:" + std::to_string(k) + "\"";
  // A repeat of p7 at the very end of the tag has to be matched against a name seen almost 50000
  // attributes earlier.
  tag += " xmlns:p7=\"again\">";
  std::string text = tag;
  for (int k = 0; k < 20000; ++k) text += "<p0:e/>";
  text += "</r>";

  PullReader reader(text);
  ASSERT_TRUE(reader.advance());
  NamespaceBindings bindings;
  // The duplicate declaration does not make the push fail; the first binding of p7 stays in force.
  ASSERT_TRUE(bindings.push_element(reader.event()));
  EXPECT_EQ(bindings.resolve("p49999"), "urn:49999");
  EXPECT_EQ(bindings.resolve("p7"), "urn:7");  // the repeat is rejected as a duplicate

  AttrIterator attrs(reader.event().attributes);
  AttrEntry entry;
  std::size_t duplicates = 0;
  while (attrs.next(entry)) duplicates += entry.problem == AttrEntry::Problem::Duplicate ? 1 : 0;
  EXPECT_EQ(duplicates, 1u);
}

}  // namespace
}  // namespace velm_xmltree

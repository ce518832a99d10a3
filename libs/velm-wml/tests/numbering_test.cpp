// The numbering part: reading definitions, levels, instances and overrides,
// and writing them back.

#include <velm_wml/numbering.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;

// Only the start tag is held here. The read helper puts a snippet after it and closes the root,
// and the rewrite test compares the writer's output with the same text, so the spelling must match
// what the writer gives back. With both prefixes bound on the root, snippets can use w: and w15:
// without declaring them.
constexpr std::string_view kOpen =
    "<?xml version=\"1.0\"?>\n<w:numbering "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">";

// Wraps the snippet in a complete root and reads it. A refusal is reported through EXPECT and an
// empty part comes back, so the calling test runs on; callers need ASSERT or at() before they
// index into the result.
WmlNumberingPart read(std::string_view inner) {
  auto part = wml_read_numbering(std::string(kOpen) + std::string(inner) + "</w:numbering>");
  EXPECT_TRUE(part) << (part ? "" : display(part.error()));
  return part ? std::move(*part) : WmlNumberingPart{};
}

TEST(WmlNumberingRead, RootRefusals) {
  struct Case {
    std::string text;
    std::string found;
  };
  // The found text is the namespace in braces followed by the local name. "{}numbering" and
  // "{urn:x}numbering" show that neither the local name nor the w prefix is enough: the namespace
  // bound to it decides.
  const Case cases[] = {{"<!-- -->", "(no root element)"},
                        {"<numbering/>", "{}numbering"},
                        {"<w:numbering xmlns:w=\"urn:x\"/>", "{urn:x}numbering"}};
  for (const auto& c : cases) {
    auto part = wml_read_numbering(c.text);
    ASSERT_FALSE(part) << c.text;
    EXPECT_EQ(part.error().found, c.found);
  }
  // Text that is no XML fails earlier than a wrong root. The error then has the kind Xml and
  // carries the tree's own error inside it, which tells the unclosed element apart.
  const auto unclosed = wml_read_numbering("<a>");
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().kind, WmlErrorKind::Xml);
  EXPECT_EQ(unclosed.error().xml.kind, xt::XmlError::Kind::Unclosed);
}

TEST(WmlNumberingRead, DefinitionsLevelsAndInstances) {
  // Accepted and refused children are mixed at each depth, so the counts below check both halves:
  // what became a field and what went to a kept list.
  auto part = read(
      "<w:abstractNum w15:restartNumberingAfterBreak=\"0\" w:abstractNumId=\"1\"><w:nsid w:val=\"A\"/>"
      "<w:nsid w:val=\"B\"/><w:multiLevelType/>"
      "<w:lvl w:ilvl=\"0\" w:tplc=\"04\"><w:start w:val=\"1\"/><w:start w:val=\"2\"/><w:numFmt w:val=\"x\" "
      "w:y=\"1\"/>"
      "<w:lvlText w:val=\"%1.\"/><w:lvlPicBulletId w:val=\"1\"/><w:lvlJc w:val=\"left\"/>"
      "<w:pPr><w:ind w:left=\"720\"/></w:pPr><w:rPr><w:b/></w:rPr></w:lvl>"
      "<w:lvl w:ilvl=\"1\" w:foo=\"1\"/><w:lvl/></w:abstractNum>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/>"
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/><w:lvl w:ilvl=\"0\"/><w:lvl w:ilvl=\"0\"/>"
      "</w:lvlOverride><w:lvlOverride w:ilvl=\"1\"><w:lvl w:ilvl=\"1\"/><w:startOverride w:val=\"2\"/>"
      "</w:lvlOverride></w:num><w:num/><w:numIdMacAtCleanup w:val=\"1\"/>");
  const auto& n = part.numbering;
  ASSERT_EQ(n.abstract_nums.size(), 1u);
  const auto& a = n.abstract_nums[0].second;
  EXPECT_EQ(a.abstractNumId, "1");
  EXPECT_EQ(a.restartNumberingAfterBreak, "0");
  EXPECT_EQ(a.nsid, "A");
  // Present in the source but without a val, so the field stays empty and the element is kept.
  EXPECT_FALSE(a.multiLevelType);
  // Of three levels one is typed. The second has an attribute the record does not model, and the
  // third has no ilvl.
  ASSERT_EQ(a.levels.size(), 1u);
  EXPECT_EQ(a.kept.size(), 4u);  // second nsid, multiLevelType, two refused levels
  const auto& level = a.levels[0].second;
  EXPECT_EQ(level.ilvl, "0");
  EXPECT_EQ(level.tplc, "04");
  EXPECT_EQ(level.start, "1");
  // The val alone would be readable, but the extra w:y attribute sends the whole element to the
  // kept list, where that attribute is not lost.
  EXPECT_FALSE(level.numFmt);
  // The outer optional tells whether the element is there, the inner one whether it has a val.
  // Both are set here; an outer value holding an empty inner one is written as a bare lvlText
  // element.
  EXPECT_EQ(level.lvlText, std::optional<std::optional<std::string>>(std::string("%1.")));
  EXPECT_EQ(level.kept.size(), 3u);  // second start, numFmt, lvlPicBulletId
  EXPECT_EQ(level.pPr->ind->left, "720");
  EXPECT_EQ(level.rPr->b, true);
  ASSERT_EQ(n.nums.size(), 2u);
  const auto& num = n.nums[0].second;
  EXPECT_EQ(num.numId, "3");
  EXPECT_EQ(num.abstractNumId, "1");
  ASSERT_EQ(num.overrides.size(), 2u);
  EXPECT_EQ(num.overrides[0].second.startOverride, "5");
  EXPECT_TRUE(num.overrides[0].second.lvl);
  // The repeated lvl is kept, because the first one already fills the field.
  EXPECT_EQ(num.overrides[0].second.kept.size(), 1u);
  EXPECT_FALSE(num.overrides[1].second.startOverride);  // after the typed level: kept
  EXPECT_EQ(num.overrides[1].second.kept.size(), 1u);
  // A num without an id is still read, with an empty numId, where a level without its ilvl is
  // refused.
  EXPECT_TRUE(n.nums[1].second.numId.empty());
  EXPECT_EQ(n.root_kept.size(), 1u);
}

TEST(WmlNumberingWrite, UneditedPartRewritesStably) {
  // The source differs from the writer's form in white space, in quote style and in attribute
  // order. The expected text has no indentation, double quotes, and abstractNumId ahead of the w15
  // attribute, while the escaped ampersand comes back escaped.
  auto part = read(
      "\n  <w:abstractNum w15:restartNumberingAfterBreak=\"0\" w:abstractNumId='1'>\n"
      "    <w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:lvlText w:val=\"&amp;1\"/></w:lvl>\n"
      "  </w:abstractNum>\n  <w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>\n");
  const std::string once = write_numbering(part.tree, part.numbering);
  EXPECT_EQ(
      once,
      std::string(kOpen) +
          "<w:abstractNum w:abstractNumId=\"1\" w15:restartNumberingAfterBreak=\"0\"><w:lvl w:ilvl=\"0\">"
          "<w:start w:val=\"1\"/><w:lvlText w:val=\"&amp;1\"/></w:lvl></w:abstractNum>"
          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>");
  EXPECT_EQ(xt::check_ns_wellformed(once), std::nullopt);
  auto again = wml_read_numbering(once);
  ASSERT_TRUE(again);
  // The writer's form is a fixed point: reading it and writing it again changes nothing.
  EXPECT_EQ(write_numbering(again->tree, again->numbering), once);
  // The unedited tree itself writes back byte for byte.
  EXPECT_EQ(xt::write_tree(part.tree), part.tree.source);
}

TEST(WmlNumberingWrite, LevelCanonicalInsertion) {
  struct Case {
    std::string level;
    std::function<void(WmlLevel&)> edit;
    std::string expected;
  };
  // A new child goes to its schema place among the children already there, which are not
  // reordered. So suff lands between numFmt and lvlText, and where the source has lvlText before
  // start, numFmt goes ahead of lvlText and the odd order stays. A kept lvlPicBulletId counts as a
  // neighbour too, with lvlJc placed after it.
  const Case cases[] = {
      {"<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"d\"/><w:lvlText w:val=\"t\"/>"
       "<w:lvlJc w:val=\"l\"/><w:pPr/></w:lvl>",
       [](WmlLevel& l) { l.suff = "tab"; },
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"d\"/><w:suff w:val=\"tab\"/>"
       "<w:lvlText w:val=\"t\"/><w:lvlJc w:val=\"l\"/><w:pPr/></w:lvl>"},
      {"<w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"t\"/><w:start w:val=\"1\"/></w:lvl>",
       [](WmlLevel& l) { l.numFmt = "d"; },
       "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"d\"/><w:lvlText w:val=\"t\"/><w:start w:val=\"1\"/></w:lvl>"},
      {"<w:lvl w:ilvl=\"0\"><w:lvlPicBulletId w:val=\"1\"/></w:lvl>", [](WmlLevel& l) { l.lvlJc = "c"; },
       "<w:lvl w:ilvl=\"0\"><w:lvlPicBulletId w:val=\"1\"/><w:lvlJc w:val=\"c\"/></w:lvl>"},
      {"<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/></w:lvl>", [](WmlLevel& l) { l.start.reset(); },
       "<w:lvl w:ilvl=\"0\"/>"},
      {"<w:lvl w:ilvl=\"0\"/>", [](WmlLevel& l) { l.lvlText = std::optional<std::string>(); },
       "<w:lvl w:ilvl=\"0\"><w:lvlText/></w:lvl>"},
  };
  for (const auto& c : cases) {
    auto part = read("<w:abstractNum w:abstractNumId=\"1\">" + c.level + "</w:abstractNum>");
    // A copy of the record, so the edit leaves the part itself as it was read.
    auto level = part.numbering.abstract_nums.at(0).second.levels.at(0).second;
    c.edit(level);
    std::string out;
    write_level(part.tree, level, out);
    EXPECT_EQ(out, c.expected) << c.level;
  }
}

TEST(WmlNumberingWrite, NewDefinitionValuesTakeTheirSchemaPlace) {
  auto part = read("<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"/></w:abstractNum>");
  auto abstract_num = part.numbering.abstract_nums.at(0).second;
  // Set in another order than the schema's: the output has nsid, tmpl, then numStyleLink, all
  // ahead of the level already there.
  abstract_num.numStyleLink = "L";
  abstract_num.nsid = "N";
  abstract_num.tmpl = "T";
  std::string out;
  write_abstract_num(part.tree, abstract_num, out);
  EXPECT_EQ(out,
            "<w:abstractNum w:abstractNumId=\"1\"><w:nsid w:val=\"N\"/><w:tmpl w:val=\"T\"/>"
            "<w:numStyleLink w:val=\"L\"/><w:lvl w:ilvl=\"0\"/></w:abstractNum>");

  // A new definition in a tree that binds none of the extension prefixes
  // declares the one it uses.
  const auto bare = wml_test::parse("<x/>");
  WmlAbstractNum fresh;
  fresh.abstractNumId = "7";
  fresh.restartNumberingAfterBreak = "0";
  // The string still holds the element written before, and the comparison wants the new one alone.
  out.clear();
  write_abstract_num(bare, fresh, out);
  EXPECT_EQ(out,
            "<w:abstractNum xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
            "w:abstractNumId=\"7\" "
            "w15:restartNumberingAfterBreak=\"0\"/>");
}

TEST(WmlNumberingWrite, InstancesAndOverrides) {
  // In the first num the startOverride follows the level, so it is a kept child, and it has to
  // come back behind the level and not in front of it.
  auto part = read(
      "<w:num w:numId=\"1\"><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\"/><w:startOverride w:val=\"3\"/>"
      "</w:lvlOverride></w:num><w:num/>");
  std::string out;
  write_num(part.tree, part.numbering.nums.at(0).second, out);
  EXPECT_EQ(
      out,
      "<w:num w:numId=\"1\"><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\"/><w:startOverride w:val=\"3\"/>"
      "</w:lvlOverride></w:num>");
  // Filling one field of the empty num brings out numId as well, as an empty attribute.
  auto added = part.numbering.nums.at(1).second;
  added.abstractNumId = "4";
  out.clear();
  write_num(part.tree, added, out);
  EXPECT_EQ(out, "<w:num w:numId=\"\"><w:abstractNumId w:val=\"4\"/></w:num>");
}

TEST(WmlNumberingCorpus, EveryNumberingPartRewritesStably) {
  const auto files = wml_test::corpus_docx();
  // Without the corpus the count at the end could not be reached, so the test is skipped instead
  // of failing.
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  std::size_t checked = 0;
  for (const auto& file : files) {
    auto bytes = wml_test::read_zip_entry(file, "word/numbering.xml");
    if (!bytes) continue;
    auto part = wml_read_numbering(*bytes);
    if (!part) continue;  // malformed XML is the tree's concern
    // Checked before the namespace filter below, so sources with namespace faults must also come
    // back byte for byte.
    EXPECT_EQ(xt::write_tree(part->tree), part->tree.source) << file;
    const std::string once = write_numbering(part->tree, part->numbering);
    // The check returns a value when it finds a fault. Such a source leaves the loop here,
    // uncounted, since well-formed output is asked only of well-formed input.
    if (xt::check_ns_wellformed(part->tree.source)) continue;
    EXPECT_EQ(xt::check_ns_wellformed(once), std::nullopt) << file;
    auto again = wml_read_numbering(once);
    ASSERT_TRUE(again) << file;
    EXPECT_EQ(again->numbering.abstract_nums.size(), part->numbering.abstract_nums.size()) << file;
    EXPECT_EQ(again->numbering.nums.size(), part->numbering.nums.size()) << file;
    EXPECT_EQ(write_numbering(again->tree, again->numbering), once) << file;
    ++checked;
  }
  // Several conditions above pass a file over quietly. The lower bound keeps the test from
  // succeeding when almost nothing went through the whole round trip.
  EXPECT_GT(checked, 20u);
}

}  // namespace

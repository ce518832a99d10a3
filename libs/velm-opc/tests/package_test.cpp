/*
 * Checks how relationship parts and the content types part are read, extended and saved, using XML
 * text and small zip files built in memory. The reading tests wrap their text in a one-entry
 * archive, so part lookup and unpacking stand between the text and the parsed list. The writer
 * tests mostly compare whole strings, because new elements are spliced into existing text whose
 * other bytes must stay put. The save tests join both halves: edit the relationships, save them
 * with a new part, reopen the result and read it back. A final table covers turning a relationship
 * target into a part name.
 */
#include "velm_opc/package.hpp"

#include <gtest/gtest.h>

#include "open_archive.hpp"
#include "velm_xmltree/tree.hpp"
#include "zip_builder.hpp"

namespace velm_opc {
namespace {

using testing::build_zip;
using testing::BuildEntry;
using testing::open_ok;
using testing::to_bytes;
using testing::to_string;

constexpr std::string_view kHeaderType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
constexpr std::string_view kRelsDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The entry name is fixed, so a test reaches the absent-part case simply by asking for another
// name.
ZipArchive with_rels(const std::string& rels) {
  return open_ok(build_zip({{.name = "word/_rels/document.xml.rels", .content = rels}}));
}

// Asks with a leading slash although the entry has none, so its callers also depend on lookup
// accepting that form. A failed read gives an empty list, so a later ASSERT_EQ on the size stops
// the test before it indexes.
std::vector<Relationship> read_rels(const std::string& rels) {
  const auto read = read_relationships(with_rels(rels), "/word/_rels/document.xml.rels");
  EXPECT_TRUE(read);
  return read ? *read : std::vector<Relationship>{};
}

TEST(ReadRelationships, AbsentPartIsAnEmptyList) {
  // The archive holds no xl part. A missing relationships part counts as having no relationships,
  // unlike one that is there but cannot be unpacked, which is an error.
  const auto read = read_relationships(with_rels("<Relationships/>"), "xl/_rels/workbook.xml.rels");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());
}

TEST(ReadRelationships, ReadsIdTypeTargetAndMode) {
  // The text opens with a UTF-8 byte order mark, which must not stop the parse. The mode has to be
  // exactly "External": rId3 differs in case and rId4 has a leading space, so both stay internal.
  // The last identified element carries a prefix on its tag and on its Id, and is still found by
  // local name.
  const auto rels = read_rels(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"t/styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"t/link\" Target=\"https://example.com/?a=1&amp;b=2\" "
      "TargetMode=\"External\"/>"
      "<Relationship Id=\"rId3\" Type=\"t/link\" Target=\"x\" TargetMode=\"external\"/>"
      "<Relationship Id=\"rId4\" Type=\"t/link\" Target=\"x\" TargetMode=\" External\"/>"
      "<r:Relationship xmlns:r=\"urn:r\" r:Id=\"rId5\" Type=\"t/p\" "
      "Target=\"m&#233;dia/a&amp;b.png\"></r:Relationship>"
      "<Relationship Type=\"t/none\"/>"
      "</Relationships>");
  // An element without Id or Target is still listed, with empty strings for them. The rId5 target
  // is split into two literals because a hex escape swallows the hex digits that follow it, and
  // the "d" of "dia" is one.
  const std::vector<Relationship> expected = {
      {"rId1", "t/styles", "styles.xml", false},
      {"rId2", "t/link", "https://example.com/?a=1&b=2", true},
      {"rId3", "t/link", "x", false},
      {"rId4", "t/link", "x", false},
      {"rId5", "t/p",
       "m\xC3\xA9"
       "dia/a&b.png",
       false},
      {"", "t/none", "", false},
  };
  EXPECT_EQ(rels, expected);
}

TEST(ReadRelationships, MalformedTextKeepsWhatCameBefore) {
  // The text breaks off inside the second element's tag. That element is dropped, rId1 is kept,
  // and the read still counts as a success.
  const auto cut = read_rels(
      "<Relationships><Relationship Id=\"rId1\" Type=\"a\" Target=\"b\"/><Relationship Id=\"rId2\" Ty");
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].id, "rId1");
  // Bad characters do not cost the element: the byte 0xFF, never valid in UTF-8, becomes U+FFFD,
  // and an unknown entity stays as it was written.
  const auto odd =
      read_rels("<Relationships><Relationship Id=\"r\xff\" Target=\"&bogus;\"/></Relationships>");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].id, "r\xEF\xBF\xBD");
  EXPECT_EQ(odd[0].target, "&bogus;");
}

TEST(ReadRelationships, UnreadablePartIsAnError) {
  // The declared CRC of 1 does not match the content, so the part is found but fails when it is
  // unpacked. The error must come through instead of turning into an empty list.
  const ZipArchive archive =
      open_ok(build_zip({{.name = "word/_rels/document.xml.rels", .content = "<Relationships/>", .crc = 1}}));
  const auto read = read_relationships(archive, "word/_rels/document.xml.rels");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), PackageErrorKind::CrcMismatch);
}

TEST(WriteRelationships, StartsAPartFromNothing) {
  // Empty input means the part does not exist yet, so the declaration and the root are produced
  // along with the first element.
  EXPECT_EQ(write_relationships("", "rId1", kHeaderType, "header1.xml"),
            std::string(kRelsDeclaration) +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                std::string(kHeaderType) + "\" Target=\"header1.xml\"/></Relationships>");
}

TEST(WriteRelationships, AppendsToTheRoot) {
  struct Case {
    const char* label;
    std::string before;
    std::string after;
  };
  // The new element goes right before the root's closing tag and leaves earlier line breaks alone.
  // It takes over the root's prefix, since without it the element would fall outside the root's
  // namespace. The prefixed case also hides a closing tag in a trailing comment, which a plain
  // search for the last "</Relationships>" would wrongly pick.
  const Case cases[] = {
      {"plain",
       "<?xml version=\"1.0\"?>\r\n<Relationships xmlns=\"urn:r\">\r\n  <Relationship "
       "Id=\"rId1\"/>\r\n</Relationships>",
       "<?xml version=\"1.0\"?>\r\n<Relationships xmlns=\"urn:r\">\r\n  <Relationship Id=\"rId1\"/>\r\n"
       "<Relationship Id=\"rId9\" Type=\"t\" Target=\"a&amp;b'c&quot;.xml\"/></Relationships>"},
      {"empty element root", "<Relationships xmlns=\"urn:r\"/>",
       "<Relationships xmlns=\"urn:r\"><Relationship Id=\"rId9\" Type=\"t\" Target=\"a&amp;b'c&quot;.xml\"/>"
       "</Relationships>"},
      {"prefixed root", "<pr:Relationships xmlns:pr=\"urn:r\"></pr:Relationships><!-- </Relationships> -->",
       "<pr:Relationships xmlns:pr=\"urn:r\"><pr:Relationship Id=\"rId9\" Type=\"t\" "
       "Target=\"a&amp;b'c&quot;.xml\"/></pr:Relationships><!-- </Relationships> -->"},
      {"not a relationships part", "<Types/>",
       "<Types/><Relationship Id=\"rId9\" Type=\"t\" Target=\"a&amp;b'c&quot;.xml\"/>"},
      // A stray "/" is not an empty root: the part does not read, so the
      // element goes at its end and the check of written parts refuses it.
      {"malformed root tag", "<Relationships xmlns=\"urn:r\"//>",
       "<Relationships xmlns=\"urn:r\"//><Relationship Id=\"rId9\" Type=\"t\" "
       "Target=\"a&amp;b'c&quot;.xml\"/>"},
  };
  // The target holds the characters that matter in a double-quoted attribute: & and " must be
  // escaped, while the apostrophe may stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(write_relationships(c.before, "rId9", "t", "a&b'c\".xml"), c.after);
  }
}

TEST(WrittenParts, ParseWhenTheirInputDid) {
  // Texts that a careless reader took for an empty root: what the writers
  // return either parses with the new element inside the root, or does not
  // parse at all (and the save refuses it); never a part whose root closed
  // before the new element.
  for (const std::string_view text : {"<Relationships//>", "<Relationships xmlns=\"urn:r\" / >",
                                      "<Relationships <x/>", "<Types//>", "<Types xmlns=\"urn:t\"/ >"}) {
    SCOPED_TRACE(text);
    // Guards the premise: the two checks below mean something only while the input itself does not
    // parse.
    EXPECT_FALSE(velm_xmltree::parse_xml(std::string(text)));
    for (const std::string& written :
         {write_relationships(text, "rId1", "t", "x.xml"), write_content_types(text, "/x.xml", "t")}) {
      // Malformed input is kept whole as a prefix, so the fault in it survives and the result
      // still fails to parse.
      EXPECT_TRUE(written.starts_with(text)) << written;
      EXPECT_FALSE(velm_xmltree::parse_xml(written)) << written;
    }
  }
}

TEST(WriteRelationships, ReadsBackWhatItWrote) {
  std::string text;
  text = write_relationships(text, "rId1", kHeaderType, "media/a&b <1>.png");
  // XML readers turn a raw tab or line break in an attribute value into a space, so these come
  // back intact only if they were written as character references.
  text = write_relationships(text, "rId2", kHeaderType, "line\tbreak\n.xml");
  ASSERT_TRUE(velm_xmltree::parse_xml(text));
  const auto rels = read_rels(text);
  ASSERT_EQ(rels.size(), 2u);
  EXPECT_EQ(rels[0].target, "media/a&b <1>.png");
  EXPECT_EQ(rels[1].target, "line\tbreak\n.xml");
  EXPECT_FALSE(rels[0].external);
}

TEST(WriteContentTypes, RegistersEachPartOnce) {
  const std::string types =
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"d\"/></Types>";
  // A registered part keeps its type: "other" does not replace "d", and the text comes back
  // unchanged. The next check shows that a missing leading slash and different letter case still
  // mean the same part.
  EXPECT_EQ(write_content_types(types, "/word/document.xml", "other"), types);
  EXPECT_EQ(write_content_types(types, "word/Document.XML", "other"), types);
  const std::string added = write_content_types(types, "word/header1.xml", "h+xml");
  // The 8 characters cut off are "</Types>". The Default for xml does not count as a registration,
  // so header1.xml gets its own Override, written with a leading slash even though the name was
  // given without one.
  EXPECT_EQ(added, types.substr(0, types.size() - 8) +
                       "<Override PartName=\"/word/header1.xml\" ContentType=\"h+xml\"/></Types>");
  EXPECT_EQ(write_content_types(added, "/word/header1.xml", "h+xml"), added);

  // Opening up an empty root drops just its slash, so the space before it remains in the output.
  EXPECT_EQ(write_content_types("<Types xmlns=\"urn:t\" />", "/a&b.xml", "t"),
            "<Types xmlns=\"urn:t\" ><Override PartName=\"/a&amp;b.xml\" ContentType=\"t\"/></Types>");
  EXPECT_EQ(write_content_types("<ct:Types xmlns:ct=\"urn:t\"></ct:Types>", "/x.xml", "t"),
            "<ct:Types xmlns:ct=\"urn:t\"><ct:Override PartName=\"/x.xml\" ContentType=\"t\"/></ct:Types>");
  // Registered under an escaped name: compared decoded.
  const std::string escaped = "<Types><Override PartName=\"/a&amp;b.xml\" ContentType=\"t\"/></Types>";
  EXPECT_EQ(write_content_types(escaped, "a&b.xml", "t"), escaped);
}

TEST(NextRelationshipId, TakesTheSmallestFreeNumber) {
  // Numbers 1, 2 and 3 are taken and "rIdx" holds no number, so 4 is the first free one. Reusing 2
  // because "rId02" is spelled differently is what this guards against.
  const std::vector<Relationship> existing = {
      {"rId1", "", "", false}, {"rId3", "", "", false}, {"rIdx", "", "", false}, {"rId02", "", "", false}};
  EXPECT_EQ(next_relationship_id(existing, {}), "rId4");  // "rId02" holds 2
  const std::vector<std::string> given = {"rId4"};
  // Ids handed out earlier but not yet in the part are passed separately and must be skipped too,
  // or two new relationships could share one id.
  EXPECT_EQ(next_relationship_id(existing, given), "rId5");
  EXPECT_EQ(next_relationship_id({}, {}), "rId1");
}

std::vector<BuildEntry> small_docx() {
  return {
      {.name = "[Content_Types].xml",
       .content = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                  "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"d\"/></Types>"},
      {.name = "word/document.xml", .content = "<w:document/>"},
      {.name = "word/_rels/document.xml.rels", .content = "<Relationships xmlns=\"urn:r\"/>"},
  };
}

TEST(SaveWithContentTypes, AddsPartsWithTheirTypes) {
  const ZipArchive archive = open_ok(build_zip(small_docx()));
  const std::string rels =
      write_relationships("<Relationships xmlns=\"urn:r\"/>", "rId1", kHeaderType, "header1.xml");
  const std::string header = "<w:hdr/>";
  // The caller supplies the edited relationships, while the content types edit is left to the
  // save. Part names work with a leading slash, as for the header, and without one.
  const PartEdit replacements[] = {{"word/_rels/document.xml.rels", as_bytes(rels)}};
  const NewPart parts[] = {{"/word/header1.xml", as_bytes(header), "application/h+xml"}};
  const auto saved = save_with_content_types(archive, replacements, parts);
  ASSERT_TRUE(saved) << display(saved.error());
  const ZipArchive reopened = open_ok(to_string(*saved));
  EXPECT_EQ(to_string(*read_part(reopened, "word/header1.xml")), header);
  const std::string types = to_string(*read_part(reopened, "[Content_Types].xml"));
  EXPECT_NE(
      types.find("<Override PartName=\"/word/header1.xml\" ContentType=\"application/h+xml\"/></Types>"),
      std::string::npos);
  const auto read = read_relationships(reopened, "word/_rels/document.xml.rels");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ((*read)[0].target, "header1.xml");
}

TEST(SaveWithContentTypes, FollowsTheSavePass) {
  const ZipArchive archive = open_ok(build_zip(small_docx()));
  const std::string doc = "<w:document a=\"1\"/>";
  const PartEdit replacements[] = {{"word/document.xml", as_bytes(doc)}};
  // With no new parts there is nothing to register, so the outcome must equal that of a plain
  // save.
  EXPECT_EQ(save_with_content_types(archive, replacements, {}), save_package(archive, replacements, {}));

  const std::string x = "x";
  const NewPart parts[] = {{"word/header1.xml", as_bytes(x), "h"}};
  // Adding a part makes the save rewrite the content types itself, so a caller's own replacement
  // of them is a second edit of one part and is refused. The slash in the name must not hide the
  // clash.
  const PartEdit types_too[] = {{"/[Content_Types].xml", as_bytes(x)}};
  const auto twice = save_with_content_types(archive, types_too, parts);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(),
            (PackageError{PackageError::SaveRefused{"[Content_Types].xml", save_refusal::kReplacedTwice}}));

  // A new part cannot be registered without a content types part, and none is created for it.
  const ZipArchive no_types = open_ok(build_zip({{.name = "word/document.xml", .content = "<w:document/>"}}));
  const auto missing = save_with_content_types(no_types, {}, parts);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), PackageError{PackageError::PartNotFound{"[Content_Types].xml"}});
}

}  // namespace
}  // namespace velm_opc

TEST(JoinPartName, ResolvesTargetsAgainstTheSourceFolder) {
  struct Case {
    std::string_view folder;
    std::string_view target;
    std::string_view expected;
  };
  // A target with a leading slash ignores the folder. Otherwise "." and empty segments vanish and
  // ".." removes the segment before it: "xl/worksheets/" with "../drawings/./drawing1.xml" loses
  // "worksheets" and gives "xl/drawings/drawing1.xml". A ".." with nothing left to remove is
  // dropped, so "../../a.xml" gives "a.xml".
  const Case cases[] = {
      {"", "word/document.xml", "word/document.xml"},
      {"word/", "media/image1.png", "word/media/image1.png"},
      {"xl/", "worksheets/../theme/theme1.xml", "xl/theme/theme1.xml"},
      {"xl/worksheets/", "../drawings/./drawing1.xml", "xl/drawings/drawing1.xml"},
      {"word/", "/customXml/item1.xml", "customXml/item1.xml"},
      {"word/", "/word/../docProps/core.xml", "docProps/core.xml"},
      {"", "../../a.xml", "a.xml"},
      {"word/", "header1.xml", "word/header1.xml"},
      {"word/", "a//b.xml", "word/a/b.xml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(velm_opc::join_part_name(c.folder, c.target), c.expected) << c.folder << " + " << c.target;
  }
}

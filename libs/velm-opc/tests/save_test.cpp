/*
 * Exercises save_package on archives built in memory: a save without edits returns the input byte
 * for byte, replacements and additions move the rest of the file without altering it, and edits or
 * archives that can't be written give an exact error. Most tests follow one path: build_zip makes
 * the file, open_ok parses it, save_package returns bytes or a PackageError, and the saved bytes
 * are opened again to compare entries, offsets and raw header fields. The replace and add tests
 * also hand their results to unzip and Python's zipfile, and the last test shows that those tools
 * can reject an archive.
 */
#include "velm_opc/save.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "external_tools.hpp"
#include "open_archive.hpp"
#include "zip_builder.hpp"

namespace velm_opc {
namespace {

using testing::build_zip;
using testing::BuildEntry;
using testing::BuildOptions;
using testing::Descriptor;
using testing::le16;
using testing::le32;
using testing::open_ok;
using testing::to_bytes;
using testing::to_string;

// The tests address these entries by index, so their order matters: 0 and 3 are stored, 1 is the
// deflated document that gets replaced, and 2 is the styles part that the refusal tests alter. A
// new entry would also change the expected counts of 4 and 6.
std::vector<BuildEntry> sample_entries() {
  // The extra field of the styles entry is built with an explicit length of 6 because it contains
  // a zero byte; a plain literal would end after three bytes. It reads as id 0x9999, length 2 and
  // the data "zz", which a save has to carry along.
  return {
      {.name = "[Content_Types].xml", .content = "<Types/>", .method = 0},
      {.name = "word/document.xml", .content = std::string(4000, 'd'), .comment = "entry comment"},
      {.name = "word/styles.xml",
       .content = "<w:styles/>",
       .central_extra = std::string("\x99\x99\x02\x00zz", 6)},
      {.name = "docProps/app.xml", .content = "<Properties/>", .method = 0},
  };
}

// The data must outlive the edit: string literals or named strings.
PartEdit edit(std::string_view name, std::string_view data) { return {name, as_bytes(data)}; }

TEST(SavePackage, NoEditsGiveTheInputBack) {
  auto streamed = sample_entries();
  // Bit 3 of the flags announces a data descriptor after the entry's data, so the flag and the
  // descriptor kind are set together. The two streamed entries use different descriptor forms,
  // since the signature in front of a descriptor is optional.
  streamed[1].flags = 0x0008;
  streamed[1].descriptor = Descriptor::Signed16;
  streamed[3].flags = 0x0008;
  streamed[3].descriptor = Descriptor::Unsigned12;
  struct Case {
    const char* label;
    std::string file;
  };
  // Each case puts bytes somewhere a rewrite could lose them: before the first entry, in the
  // archive comment, after the end of the archive, or in descriptors. The fifth combines them all,
  // and the last has no entries.
  const Case cases[] = {
      {"plain", build_zip(sample_entries())},
      {"stub", build_zip(sample_entries(), {.prefix = "MZ stub bytes"})},
      {"comment", build_zip(sample_entries(), {.comment = "archive comment"})},
      {"trailing", build_zip(sample_entries(), {.trailing = "trailing bytes"})},
      {"descriptors", build_zip(streamed, {.prefix = "x", .comment = "y", .trailing = "z"})},
      {"empty", build_zip({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ZipArchive archive = open_ok(c.file);
    const auto saved = save_package(archive, {}, {});
    ASSERT_TRUE(saved) << display(saved.error());
    // Comparing the whole file, not the parsed entries, is what catches a lost stub, comment or
    // trailing byte.
    EXPECT_EQ(to_string(*saved), c.file);
  }
}

// A verdict is absent when its tool is not installed, and that check is then passed over silently.
// On a machine with neither tool this function proves nothing.
void expect_tools_accept(const std::string& stem, const Bytes& bytes) {
  const auto verdicts = testing::check_with_tools(stem, bytes);
  if (verdicts.unzip) {
    EXPECT_EQ(*verdicts.unzip, 0) << "unzip -t refused " << stem;
  }
  if (verdicts.python) {
    EXPECT_EQ(*verdicts.python, 0) << "python3 -m zipfile -t refused " << stem;
  }
}

TEST(SavePackage, ReplacesADeflatedPartInPlace) {
  auto entries = sample_entries();
  entries[1].flags = 0x0008;
  entries[1].descriptor = Descriptor::Signed16;
  const std::string file = build_zip(entries, {.prefix = "stub", .comment = "note"});
  const ZipArchive archive = open_ok(file);
  // This refers into archive.entries and is used in both rounds of the loop, so the archive has to
  // stay alive and unchanged; each save writes to new bytes.
  const ZipEntry& old_doc = archive.entries[1];

  // The original text is 4000 bytes; the replacements are 20006 and 5 bytes, so the new part is
  // tried both longer and shorter than the old one.
  for (const std::string& text : {std::string(20000, 'L') + "larger", std::string("small")}) {
    SCOPED_TRACE(text.size());
    const PartEdit replacements[] = {edit("word/document.xml", text)};
    const auto saved = save_package(archive, replacements, {});
    ASSERT_TRUE(saved) << display(saved.error());
    const ZipArchive reopened = open_ok(to_string(*saved));
    ASSERT_EQ(reopened.entries.size(), 4u);
    const ZipEntry& doc = reopened.entries[1];

    // The stub and entry 0 come before the replaced part, so its local header must not move.
    EXPECT_EQ(doc.local_header_offset, old_doc.local_header_offset);
    // The distance from header to data is the header's own length including name and extra field.
    // Equal distances mean that replacing the data did not resize the header.
    EXPECT_EQ(doc.data_start - doc.local_header_offset, old_doc.data_start - old_doc.local_header_offset);
    EXPECT_EQ(doc.method, 8);
    EXPECT_EQ(doc.flags & 0x0008, 0);
    // The flags word sits at offset 6 of a local header. It is read raw as well as through the
    // parsed entry, because a bit left set here would tell a reader to expect a descriptor that no
    // longer exists.
    EXPECT_EQ(le16(*saved, doc.local_header_offset + 6) & 0x0008, 0);
    EXPECT_EQ(doc.entry_end, doc.data_end);  // the descriptor is gone
    // Time and date stay, in both headers.
    EXPECT_EQ(le32(*saved, doc.local_header_offset + 10),
              le32(archive.bytes, old_doc.local_header_offset + 10));
    // The same four bytes of time and date sit at offset 10 in a local header but at offset 12 in
    // a central record, which has an extra version field in front.
    EXPECT_EQ(le32(*saved, doc.cd_offset + 12), le32(archive.bytes, old_doc.cd_offset + 12));
    EXPECT_EQ(to_string(*read_entry(reopened, 1)), text);

    // Later entries and the central directory moved by the size difference.
    const std::int64_t delta =
        static_cast<std::int64_t>(doc.entry_end) - static_cast<std::int64_t>(old_doc.entry_end);
    // Starts at 2 because entries 0 and 1 keep their offsets. The delta is signed since a smaller
    // replacement or the dropped descriptor can move later entries towards the front.
    for (std::size_t i = 2; i < 4; ++i) {
      EXPECT_EQ(static_cast<std::int64_t>(reopened.entries[i].local_header_offset),
                static_cast<std::int64_t>(archive.entries[i].local_header_offset) + delta);
      EXPECT_EQ(to_string(*read_entry(reopened, i)), entries[i].content);
      // Untouched entries are the same bytes.
      const auto& a = archive.entries[i];
      const auto& b = reopened.entries[i];
      // The form of std::equal with four iterators also compares lengths, so an entry that grew or
      // shrank fails here too.
      EXPECT_TRUE(std::equal(archive.bytes.begin() + a.local_header_offset,
                             archive.bytes.begin() + a.entry_end, saved->begin() + b.local_header_offset,
                             saved->begin() + b.entry_end));
    }
    // The first entry's record opens the central directory, so its offset stands for the start of
    // the directory.
    EXPECT_EQ(static_cast<std::int64_t>(reopened.entries[0].cd_offset),
              static_cast<std::int64_t>(archive.entries[0].cd_offset) + delta);
    EXPECT_EQ(to_string(*read_entry(reopened, 0)), "<Types/>");
    EXPECT_EQ(reopened.entries[1].name, "word/document.xml");
    // The last four bytes are the archive comment "note".
    EXPECT_TRUE(std::equal(saved->end() - 4, saved->end(), file.end() - 4));  // comment kept
    expect_tools_accept("velm-opc-replace", *saved);
  }
}

// A replacement keeps the compression method of the entry it replaces. The edit's name has a
// leading slash while the entry's has none, so this also covers the matching of the two forms.
TEST(SavePackage, ReplacingAStoredPartStoresIt) {
  const ZipArchive archive = open_ok(build_zip(sample_entries()));
  const std::string types = "<Types><Default Extension=\"xml\"/></Types>";
  const PartEdit replacements[] = {edit("/[Content_Types].xml", types)};
  const auto saved = save_package(archive, replacements, {});
  ASSERT_TRUE(saved) << display(saved.error());
  const ZipArchive reopened = open_ok(to_string(*saved));
  const ZipEntry& entry = reopened.entries[0];
  EXPECT_EQ(entry.method, 0);
  // Stored data is as long as its text, here 41 bytes, and the next check reads it straight from
  // the file without unpacking.
  EXPECT_EQ(entry.compressed_size, types.size());
  EXPECT_EQ(std::string(saved->begin() + entry.data_start, saved->begin() + entry.data_end), types);
  EXPECT_EQ(to_string(*read_part(reopened, "docProps/app.xml")), "<Properties/>");
}

// PartNotFound repeats the caller's spelling with the leading slash, unlike SaveRefused, whose
// names come without it in the tests below.
TEST(SavePackage, ReplacingAMissingPartKeepsTheNameAsPassed) {
  const ZipArchive archive = open_ok(build_zip(sample_entries()));
  const PartEdit replacements[] = {edit("/word/header1.xml", "x")};
  const auto saved = save_package(archive, replacements, {});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), PackageError{PackageError::PartNotFound{"/word/header1.xml"}});
}

TEST(SavePackage, AddsPartsBeforeTheCentralDirectory) {
  const std::string file = build_zip(sample_entries(), {.comment = "c"});
  const ZipArchive archive = open_ok(file);
  const std::string header = "<w:hdr>" + std::string(500, 'h') + "</w:hdr>";
  const std::string media = "Việt";
  const PartEdit additions[] = {edit("/word/header1.xml", header), edit("word/média/tên.txt", media)};
  const auto saved = save_package(archive, {}, additions);
  ASSERT_TRUE(saved) << display(saved.error());
  const ZipArchive reopened = open_ok(to_string(*saved));
  ASSERT_EQ(reopened.entries.size(), 6u);
  const ZipEntry& added = reopened.entries[4];
  EXPECT_EQ(added.name, "word/header1.xml");
  // Together with the next check this fixes the layout: the first addition starts where the last
  // old entry ends, and the last addition ends where the directory starts.
  EXPECT_EQ(added.local_header_offset, archive.entries[3].entry_end);
  EXPECT_EQ(reopened.entries[5].entry_end, reopened.entries[0].cd_offset);
  EXPECT_EQ(added.method, 8);
  EXPECT_EQ(to_string(*read_entry(reopened, 4)), header);
  EXPECT_EQ(to_string(*read_part(reopened, "word/média/tên.txt")), media);

  for (const std::size_t i : {std::size_t{4}, std::size_t{5}}) {
    const ZipEntry& entry = reopened.entries[i];
    // Bit 11 marks a name as UTF-8. Entry 4 has a plain ASCII name and leaves it clear; entry 5
    // has accented letters and needs it.
    const std::uint16_t utf8_flag = i == 5 ? 0x0800 : 0;
    EXPECT_EQ(le16(*saved, entry.local_header_offset + 4), 20);  // version needed
    EXPECT_EQ(le16(*saved, entry.local_header_offset + 6), utf8_flag);
    EXPECT_EQ(le16(*saved, entry.local_header_offset + 10), 0);       // time
    // A DOS date packs years since 1980, month and day as year * 512 + month * 32 + day, so 0 + 32
    // + 1 = 33 = 0x0021. A zero would mean month 0 and day 0, which is no date.
    EXPECT_EQ(le16(*saved, entry.local_header_offset + 12), 0x0021);  // 1980-01-01
    // A central record starts with two version words, made by at offset 4 and needed at 6, so its
    // flags are at 8 and its date at 14.
    EXPECT_EQ(le16(*saved, entry.cd_offset + 4), 20);
    EXPECT_EQ(le16(*saved, entry.cd_offset + 6), 20);
    EXPECT_EQ(le16(*saved, entry.cd_offset + 8), utf8_flag);
    EXPECT_EQ(le16(*saved, entry.cd_offset + 14), 0x0021);
    EXPECT_EQ(entry.flags, utf8_flag);
  }
  // The end record is 22 bytes plus the one-byte comment "c". Offsets 8 and 10 hold the entry
  // counts for this disk and in total, and 16 holds the directory offset.
  const std::size_t end = saved->size() - 22 - 1;
  EXPECT_EQ(le16(*saved, end + 8), 6);
  EXPECT_EQ(le16(*saved, end + 10), 6);
  EXPECT_EQ(le32(*saved, end + 16), reopened.entries[0].cd_offset);
  expect_tools_accept("velm-opc-add", *saved);
}

// Bytes the directory holds after its records stay after every record, added
// ones included, so a reader walking the records back to back finds them all.
TEST(SavePackage, AddedRecordsPrecedeTheDirectoryTail) {
  // The empty list covers a directory that consists of the tail alone, where there is no last
  // record to insert after.
  for (const auto& entries : {sample_entries(), std::vector<BuildEntry>{}}) {
    SCOPED_TRACE(entries.size());
    const std::string file = build_zip(entries, {.directory_tail = "left-over name bytes"});
    const ZipArchive archive = open_ok(file);
    EXPECT_EQ(to_string(*save_package(archive, {}, {})), file);
    const PartEdit additions[] = {edit("word/header1.xml", "<w:hdr/>"), edit("word/footer1.xml", "<w:ftr/>")};
    const auto saved = save_package(archive, {}, additions);
    ASSERT_TRUE(saved) << display(saved.error());
    const ZipArchive reopened = open_ok(to_string(*saved));
    ASSERT_EQ(reopened.entries.size(), entries.size() + 2);
    EXPECT_EQ(to_string(*read_part(reopened, "word/footer1.xml")), "<w:ftr/>");
    const std::string tail = "left-over name bytes";
    // The tail must be the last 20 bytes before the 22-byte end record, which has no comment here.
    EXPECT_EQ(to_string(*saved).substr(saved->size() - 22 - tail.size(), tail.size()), tail);
  }
}

// An empty package may name the file's end as its directory offset; added
// parts must still come before the end record.
TEST(SavePackage, AddsToAnEmptyPackageWhoseDirectoryFollowsTheEndRecord) {
  // Four stub bytes and a 22-byte end record make a file of 26 bytes.
  std::string file = build_zip({}, {.prefix = "stub"});
  // The offset field is at 26 - 22 + 16 = 20. Writing its low byte is enough because 26 fits in
  // one byte; a much longer stub would need the other bytes set too.
  file[file.size() - 22 + 16] = static_cast<char>(file.size());  // directory offset = end of file
  const ZipArchive archive = open_ok(file);
  // The directory is an empty segment from 26 to 26, placed after the end record. Inserting parts
  // at that position would put them behind the end record.
  EXPECT_EQ(archive.segments.back(),
            (ZipSegment{SegmentKind::CentralDirectory, 0, file.size(), file.size()}));
  EXPECT_EQ(to_string(*save_package(archive, {}, {})), file);
  const PartEdit additions[] = {edit("word/document.xml", "<w:document/>")};
  const auto saved = save_package(archive, {}, additions);
  ASSERT_TRUE(saved) << display(saved.error());
  const ZipArchive reopened = open_ok(to_string(*saved));
  EXPECT_EQ(to_string(*read_part(reopened, "word/document.xml")), "<w:document/>");
  EXPECT_EQ(reopened.segments.back().kind, SegmentKind::EndRecords);
}

TEST(SavePackage, RefusesEditsItCannotWriteSafely) {
  const ZipArchive archive = open_ok(build_zip(sample_entries()));
  struct Case {
    const char* label;
    std::vector<PartEdit> replacements;
    std::vector<PartEdit> additions;
    PackageError expected;
  };
  const std::string x = "x";
  // SaveRefused names the offending edit without its leading slash but in the caller's letter
  // case, as "word/HEADER1.xml" shows. Added names are compared without regard to case, both with
  // the package and with each other. The byte 0xff is not valid UTF-8 and is reported as U+FFFD,
  // the bytes ef bf bd.
  const Case cases[] = {
      {"replaced twice",
       {edit("word/styles.xml", x), edit("/word/styles.xml", x)},
       {},
       {PackageError::SaveRefused{"word/styles.xml", save_refusal::kReplacedTwice}}},
      {"added but present",
       {},
       {edit("/word/styles.xml", x)},
       {PackageError::SaveRefused{"word/styles.xml", save_refusal::kAlreadyInPackage}}},
      {"added but present in other case",
       {},
       {edit("Word/Styles.XML", x)},
       {PackageError::SaveRefused{"Word/Styles.XML", save_refusal::kAlreadyInPackage}}},
      {"added twice",
       {},
       {edit("word/header1.xml", x), edit("/word/HEADER1.xml", x)},
       {PackageError::SaveRefused{"word/HEADER1.xml", save_refusal::kAddedTwice}}},
      {"name not UTF-8",
       {},
       {edit("word/\xff.xml", x)},
       {PackageError::SaveRefused{"word/\xef\xbf\xbd.xml", save_refusal::kNameNotUtf8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto saved = save_package(archive, c.replacements, c.additions);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.expected);
  }
  // A refusal changes nothing: the same archive saves afterwards.
  const PartEdit fine[] = {edit("word/styles.xml", "<w:styles a=\"1\"/>")};
  const auto saved = save_package(archive, fine, {});
  ASSERT_TRUE(saved);
  EXPECT_EQ(to_string(*read_part(open_ok(to_string(*saved)), "word/styles.xml")), "<w:styles a=\"1\"/>");
  EXPECT_EQ(display(PackageError{PackageError::SaveRefused{"word/styles.xml", save_refusal::kReplacedTwice}}),
            "save refused for word/styles.xml: part được nêu hai lần trong một lượt lưu");
}

// Each archive here opens, and the refusal comes from the save. Cases with replace set to false
// are refused even without edits; the others replace the very entry that causes the refusal.
TEST(SavePackage, RefusesArchivesItCannotCarryOver) {
  auto duplicate = sample_entries();
  duplicate.push_back({.name = "word/styles.xml", .content = "again"});
  auto encrypted = sample_entries();
  // Bit 0 of the flags marks an encrypted entry.
  encrypted[2].flags = 0x0001;
  auto zip64_central = sample_entries();
  zip64_central[2].zip64_central = true;
  auto zip64_local = sample_entries();
  // An extra field with id 1 and length 16, the zip64 one, followed by its 16 bytes. The explicit
  // length of 4 is needed because the second byte is zero and would end the literal.
  zip64_local[2].local_extra = std::string("\x01\x00\x10\x00", 4) + std::string(16, '\0');
  auto odd_method = sample_entries();
  odd_method[2].method = 12;
  odd_method[2].stored_bytes = "??";

  const std::string x = "x";
  const PartEdit replace_styles[] = {edit("/word/styles.xml", x)};
  struct Case {
    const char* label;
    std::string file;
    bool replace;
    PackageError expected;
  };
  const Case cases[] = {
      {"duplicate names",
       build_zip(duplicate),
       true,
       {PackageError::SaveRefused{"word/styles.xml", save_refusal::kDuplicateEntryName}}},
      {"encrypted entry",
       build_zip(encrypted),
       false,
       {PackageError::SaveRefused{"word/styles.xml", save_refusal::kEncryptedEntry}}},
      {"zip64 central record",
       build_zip(zip64_central),
       false,
       {PackageError::SaveRefused{"word/styles.xml", save_refusal::kCentralDirectoryZip64}}},
      {"zip64 end records",
       build_zip(sample_entries(), {.zip64_end = true}),
       false,
       {PackageError::SaveRefused{"[EOCD]", save_refusal::kZip64EndRecord}}},
      {"zip64 local header",
       build_zip(zip64_local),
       true,
       {PackageError::SaveRefused{"word/styles.xml", save_refusal::kLocalHeaderZip64}}},
      {"unknown method",
       build_zip(odd_method),
       true,
       {PackageError::UnsupportedMethod{"/word/styles.xml", 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ZipArchive archive = open_ok(c.file);
    const auto saved = save_package(
        archive, c.replace ? std::span<const PartEdit>(replace_styles) : std::span<const PartEdit>(), {});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.expected);
  }
  // "[EOCD]" takes the place of a part name when the cause lies in the end record and not in one
  // entry.
  EXPECT_EQ(display(PackageError{PackageError::SaveRefused{"[EOCD]", save_refusal::kZip64EndRecord}}),
            "save refused for [EOCD]: zip_of dùng zip64 EOCD");
}

// The classic end record counts entries in 16 bits, and 65535 is the value that sends readers to
// the zip64 records. The largest usable count is therefore 65534.
TEST(SavePackage, EntryCountStaysWithinClassicZip) {
  std::vector<BuildEntry> many;
  many.reserve(65534);
  for (int i = 0; i < 65534; ++i)
    many.push_back({.name = fmt::format("p/{}", i), .content = "", .method = 0});
  const std::string full_file = build_zip(many);
  // With one entry less there are 65533, so one addition lands exactly on the limit, while the
  // same addition to the full archive would give 65535.
  many.pop_back();
  const std::string room_file = build_zip(many);

  const std::string x = "one more";
  const PartEdit addition[] = {edit("word/extra.xml", x)};
  const ZipArchive full = open_ok(full_file);
  ASSERT_EQ(full.entries.size(), 65534u);
  const auto refused = save_package(full, {}, addition);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            (PackageError{PackageError::SaveRefused{"[EOCD]", save_refusal::kTooManyEntries}}));
  EXPECT_EQ(display(refused.error()), "save refused for [EOCD]: tong so entry vuot gioi han khong-zip64");
  // An archive already at the limit still saves when nothing is added.
  const auto unchanged = save_package(full, {}, {});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(to_string(*unchanged), full_file);

  const ZipArchive room = open_ok(room_file);
  const auto saved = save_package(room, {}, addition);
  ASSERT_TRUE(saved) << display(saved.error());
  const ZipArchive reopened = open_ok(to_string(*saved));
  EXPECT_EQ(reopened.entries.size(), 65534u);
  EXPECT_EQ(to_string(*read_part(reopened, "word/extra.xml")), x);
}

}  // namespace
}  // namespace velm_opc

namespace velm_opc {
namespace {

// The checkers must be able to say no, or their yes above means nothing.
TEST(ExternalTools, RefuseABrokenArchive) {
  // The stored checksum 7 is not the CRC-32 of "hello", so a tool that tests the data must fail.
  const std::string broken = testing::build_zip({{.name = "a.xml", .content = "hello", .crc = 7}});
  const auto verdicts = testing::check_with_tools("velm-opc-broken", testing::to_bytes(broken));
  if (!verdicts.unzip && !verdicts.python) GTEST_SKIP() << "neither unzip nor python3 is installed";
  if (verdicts.unzip) {
    EXPECT_NE(*verdicts.unzip, 0);
  }
  if (verdicts.python) {
    EXPECT_NE(*verdicts.python, 0);
  }
  // The same entry without the forced checksum must pass, which ties the refusal above to the
  // checksum and not to the way the archive is built. A missing tool counts as 0 here.
  const auto good = testing::check_with_tools(
      "velm-opc-good", testing::to_bytes(testing::build_zip({{.name = "a.xml", .content = "hello"}})));
  EXPECT_EQ(good.unzip.value_or(0), 0);
  EXPECT_EQ(good.python.value_or(0), 0);
}

}  // namespace
}  // namespace velm_opc

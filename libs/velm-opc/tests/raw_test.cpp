/*
 * Checks opening a zip archive, reading its entries and the wording of the errors. Archives are
 * built in memory, often with one field forced to a wrong value or one byte patched afterwards, so
 * that a single check decides the outcome. Structural faults such as bad signatures, overlaps or
 * impossible counts are refused on opening, while wrong content, sizes and CRCs appear when an
 * entry is read. Several tests also join the archive's segments and compare them with the input,
 * since together the segments must cover the file without loss.
 */
#include "velm_opc/raw.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zip_builder.hpp"

namespace velm_opc {
namespace {

using testing::build_zip;
using testing::BuildEntry;
using testing::BuildOptions;
using testing::Descriptor;
using testing::to_bytes;
using testing::to_string;

std::expected<ZipArchive, PackageError> open_text(const std::string& bytes) {
  return open_zip(to_bytes(bytes));
}

// For input that must be refused. If it opens after all, the failure is recorded here and a NoEocd
// error is returned merely so that the caller has a value to compare.
PackageError open_error(const std::string& bytes) {
  auto archive = open_text(bytes);
  EXPECT_FALSE(archive.has_value());
  return archive ? PackageError{PackageError::NoEocd{}} : archive.error();
}

// Entry 0 is stored and entry 1 uses the builder's default method, deflate. The second content is
// 3000 + 13 = 3013 bytes long. Other tests rely on this order and these lengths.
std::vector<BuildEntry> two_parts() {
  return {{.name = "[Content_Types].xml", .content = "<Types/>", .method = 0},
          {.name = "word/document.xml", .content = std::string(3000, 'x') + "<w:document/>"}};
}

TEST(OpenZip, EmptyPackageHasTwoSegments) {
  const auto archive = open_text(build_zip({}));
  ASSERT_TRUE(archive) << display(archive.error());
  EXPECT_TRUE(archive->entries.empty());
  // Even without entries the central directory is listed, as an empty range at 0, followed by the
  // 22 bytes of the bare end record.
  const std::vector<ZipSegment> expected = {{SegmentKind::CentralDirectory, 0, 0, 0},
                                            {SegmentKind::EndRecords, 0, 0, 22}};
  EXPECT_EQ(archive->segments, expected);
}

TEST(OpenZip, ReadsStoredAndDeflatedEntries) {
  const std::string file = build_zip(two_parts());
  const auto archive = open_text(file);
  ASSERT_TRUE(archive) << display(archive.error());
  ASSERT_EQ(archive->entries.size(), 2u);
  const ZipEntry& doc = archive->entries[1];
  EXPECT_EQ(doc.name, "word/document.xml");
  EXPECT_EQ(doc.index, 1u);
  EXPECT_EQ(doc.method, 8);
  // A local header has 30 fixed bytes, then the name, and here no extra field, so the data starts
  // directly after the name.
  EXPECT_EQ(doc.data_start, doc.local_header_offset + 30 + doc.name.size());
  EXPECT_EQ(doc.data_end, doc.data_start + doc.compressed_size);
  // Without a data descriptor the entry ends where its data ends.
  EXPECT_EQ(doc.entry_end, doc.data_end);

  EXPECT_EQ(to_string(*read_entry(*archive, 0)), "<Types/>");
  // As text, stored and deflated alike, the same bytes.
  EXPECT_EQ(read_entry_text(*archive, 0), "<Types/>");
  EXPECT_EQ(read_entry_text(*archive, 1), std::string(3000, 'x') + "<w:document/>");
  const auto by_slash = read_part(*archive, "/word/document.xml");
  ASSERT_TRUE(by_slash);
  EXPECT_EQ(to_string(*by_slash), std::string(3000, 'x') + "<w:document/>");
  EXPECT_TRUE(has_part(*archive, "word/document.xml"));
  // Lookup respects letter case, unlike the comparison of names when content types are registered.
  EXPECT_FALSE(has_part(*archive, "Word/Document.xml"));

  const auto missing = read_part(*archive, "/Word/document.xml");
  ASSERT_FALSE(missing);
  // The error repeats the name as it was asked for, slash included.
  EXPECT_EQ(missing.error(), PackageError{PackageError::PartNotFound{"/Word/document.xml"}});
  EXPECT_EQ(display(missing.error()), "part not found: /Word/document.xml");
  // The segments in order reproduce the file byte for byte; a range left out or counted twice
  // would show here.
  EXPECT_EQ(to_string(concat_segments(*archive)), file);
}

TEST(OpenZip, AccountsForStubCommentAndTrailingBytes) {
  struct Case {
    const char* label;
    BuildOptions options;
  };
  // The last case puts an end-record signature inside the comment. A search from the back meets it
  // first and must carry on to the real record. The explicit length of 7 covers x, the four
  // signature bytes, y and z.
  const Case cases[] = {
      {"stub", {.prefix = "MZ\x90 self-extractor stub"}},
      {"comment", {.comment = "archive comment"}},
      {"trailing", {.trailing = "appended after the comment"}},
      {"all", {.prefix = "#!/bin/sh\nexit 0\n", .comment = "c", .trailing = "tail"}},
      {"stray signature in comment", {.comment = std::string("x\x50\x4b\x05\x06yz", 7)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = build_zip(two_parts(), c.options);
    const auto archive = open_text(file);
    ASSERT_TRUE(archive) << display(archive.error());
    ASSERT_EQ(archive->entries.size(), 2u);
    EXPECT_EQ(to_string(concat_segments(*archive)), file);
    EXPECT_EQ(archive->segments.back().kind, SegmentKind::EndRecords);
    // The last segment runs to the end of the file, so the comment and the trailing bytes belong
    // to the end records and not to a gap.
    EXPECT_EQ(archive->segments.back().end, file.size());
    if (!c.options.prefix.empty()) {
      // Bytes in front of the first entry become a gap that starts at 0 and is exactly as long as
      // the prefix.
      EXPECT_EQ(archive->segments.front(), (ZipSegment{SegmentKind::Gap, 0, 0, c.options.prefix.size()}));
    }
    EXPECT_TRUE(read_entry(*archive, 1));
  }
}

TEST(OpenZip, EndRecordSearchWindow) {
  // The signature is there, but the 10 bytes are fewer than the 22 an end record needs.
  EXPECT_EQ(open_error("PK\x05\x06 short"), PackageError{PackageError::NoEocd{}});
  EXPECT_EQ(open_error(std::string(100, 'z')), PackageError{PackageError::NoEocd{}});
  // A plausible end record followed by more bytes than a comment can hold is out of reach.
  const std::string far = build_zip(two_parts(), {.trailing = std::string(65536, 't')});
  EXPECT_EQ(open_error(far), PackageError{PackageError::NoEocd{}});
  EXPECT_EQ(display(PackageError{PackageError::NoEocd{}}), "no end-of-central-directory record");
  // The comment length is a 16-bit field, so at most 65535 bytes can follow the record. These
  // 65534 are within reach, the 65536 above are not.
  const std::string near = build_zip(two_parts(), {.trailing = std::string(65535 - 1, 't')});
  EXPECT_TRUE(open_text(near));
}

// A compound file is not a zip package: the refusal says so, and says
// "encrypted" when the compound file holds an encrypted package.
TEST(OpenZip, CompoundFilesAreRefusedForWhatTheyAre) {
  const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Directory entry names are UTF-16LE.
  const auto utf16 = [](std::string_view ascii) {
    // A zero byte after each character is valid UTF-16LE for ASCII input, which is all that is
    // passed in.
    std::string out;
    for (const char c : ascii) {
      out += c;
      out += '\0';
    }
    return out;
  };
  // Fills the signature up to 512 bytes, so the names come after a full first sector.
  const std::string sector(512 - signature.size(), '\0');
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // All 8 signature bytes must match: four of them followed by filler count as plain bytes. The
  // encrypted wording needs the encryption names; any other compound file here, even the bare
  // signature, gets the older-format wording.
  const Case cases[] = {
      {"encrypted document", signature + sector + utf16("EncryptionInfo") + utf16("EncryptedPackage"),
       "not a zip package: encrypted (password-protected) document"},
      {"older binary document", signature + sector + utf16("WordDocument"),
       "not a zip package: compound file of an older binary format"},
      {"compound signature alone", signature, "not a zip package: compound file of an older binary format"},
      {"four bytes of the signature", signature.substr(0, 4) + std::string(100, 'z'),
       "no end-of-central-directory record"},
      {"plain bytes", std::string(100, 'z'), "no end-of-central-directory record"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display(open_error(c.bytes)), c.text) << c.name;
  }
  // A zip package with a compound file's first bytes stays a zip package.
  EXPECT_TRUE(open_text(build_zip(two_parts(), {.prefix = signature})));
}

TEST(OpenZip, RecognisesDataDescriptors) {
  struct Case {
    Descriptor descriptor;
    // Descriptor bytes expected to be counted as part of the entry, which for the two 64-bit
    // layouts is 8 fewer than were written.
    std::uint64_t size;
  };
  // The 32-bit layouts are tried first; a 64-bit descriptor of a small entry
  // matches them too (its low half is the size), and its last 8 bytes stay a gap.
  for (const Case c : {Case{Descriptor::Signed16, 16}, Case{Descriptor::Unsigned12, 12},
                       Case{Descriptor::Signed24, 16}, Case{Descriptor::Unsigned20, 12}}) {
    SCOPED_TRACE(c.size);
    auto entries = two_parts();
    // Bit 3 of the flags announces a data descriptor after the data. The builder takes the flag
    // and the descriptor layout separately, so both are set.
    entries[1].flags = 0x0008;
    entries[1].descriptor = c.descriptor;
    const std::string file = build_zip(entries);
    const auto archive = open_text(file);
    ASSERT_TRUE(archive) << display(archive.error());
    const ZipEntry& doc = archive->entries[1];
    EXPECT_EQ(doc.entry_end, doc.data_end + c.size);
    // For the 64-bit layouts this also proves that the 8 leftover bytes were kept as a gap, since
    // otherwise the joined segments would be shorter than the file.
    EXPECT_EQ(to_string(concat_segments(*archive)), file);
    EXPECT_TRUE(read_entry(*archive, 1));
  }
}

TEST(OpenZip, UnmatchedDescriptorBecomesGap) {
  auto entries = two_parts();
  entries[0].flags = 0x0008;
  entries[0].descriptor = Descriptor::Signed16;
  // Written with a CRC that disagrees with the central directory.
  entries[0].crc = 0x12345678;
  std::string file = build_zip(entries);
  // Fix the central CRC back to the real one so only the descriptor disagrees.
  const auto archive_before = open_text(file);
  ASSERT_TRUE(archive_before);
  // The central record is patched in place: its CRC field starts at byte 16 and is little-endian,
  // so the loop writes the lowest byte first.
  const std::size_t record = archive_before->entries[0].cd_offset;
  const std::uint32_t real = testing::crc_of("<Types/>");
  for (int i = 0; i < 4; ++i) file[record + 16 + i] = static_cast<char>(real >> (8 * i));
  const auto archive = open_text(file);
  ASSERT_TRUE(archive);
  const ZipEntry& types = archive->entries[0];
  // A descriptor that does not match is no reason to refuse the file. The entry ends with its
  // data, and the 16 descriptor bytes show up as a gap between the two entries.
  EXPECT_EQ(types.entry_end, types.data_end);
  EXPECT_EQ(archive->segments[1], (ZipSegment{SegmentKind::Gap, 0, types.data_end, types.data_end + 16}));
  EXPECT_EQ(to_string(concat_segments(*archive)), file);
}

TEST(OpenZip, Zip64Records) {
  auto entries = two_parts();
  // Entry 1 keeps its central values in the zip64 extra field, so the size and offset checked
  // below must have been read from there.
  entries[1].zip64_central = true;
  const std::string file = build_zip(entries, {.zip64_end = true});
  const auto archive = open_text(file);
  ASSERT_TRUE(archive) << display(archive.error());
  const ZipEntry& doc = archive->entries[1];
  EXPECT_EQ(doc.uncompressed_size, 3013u);
  EXPECT_EQ(doc.local_header_offset, archive->entries[0].entry_end);
  EXPECT_EQ(to_string(*read_entry(*archive, 1)), std::string(3000, 'x') + "<w:document/>");
  // The end records start at the zip64 end record.
  EXPECT_EQ(archive->segments.back().start, file.size() - 22 - 20 - 56);
  EXPECT_EQ(to_string(concat_segments(*archive)), file);
}

TEST(OpenZip, Zip64Failures) {
  // A zip64 marker in an end record that stands at the very start of the file.
  std::string at_start = build_zip({});
  // Bytes 10 and 11 hold the total entry count, and 0xFFFF there sends the reader to the zip64
  // records. The file is just 22 bytes long, so there is no room for a locator in front of the end
  // record.
  at_start[10] = at_start[11] = static_cast<char>(0xFF);
  EXPECT_EQ(open_error(at_start), PackageError{PackageError::Zip64{zip64_reason::kLocatorMissing}});
  EXPECT_EQ(display(open_error(at_start)), "zip64: locator missing");

  // A marker with something else in the locator's place.
  const std::string padded = build_zip({}, {.prefix = std::string(40, 'p')});
  std::string no_locator = padded;
  // The same count field, moved by the 40 prefix bytes. Those leave room for a 20-byte locator, so
  // this time its signature is what fails.
  no_locator[40 + 10] = no_locator[40 + 11] = static_cast<char>(0xFF);
  EXPECT_EQ(open_error(no_locator),
            PackageError{PackageError::Zip64{zip64_reason::kLocatorSignatureNotFound}});

  std::string bad_end = build_zip(two_parts(), {.zip64_end = true});
  // The zip64 end record is the first of the three closing records. Only its first byte changes,
  // so the locator is still found and leads to a bad signature.
  const std::size_t zip64_end = bad_end.size() - 22 - 20 - 56;
  bad_end[zip64_end] = 'X';
  EXPECT_EQ(open_error(bad_end), PackageError{PackageError::Zip64{zip64_reason::kEocd64SignatureNotFound}});
  EXPECT_EQ(debug_text(open_error(bad_end)), "Zip64 { reason: \"eocd64 signature not found\" }");
}

TEST(OpenZip, EntryCountIsCheckedAgainstDirectorySize) {
  // 1000 records claimed in a 46-byte-per-record directory of 2 records.
  const std::string file = build_zip(two_parts(), {.declared_total = 1000});
  // 1000 records of at least 46 bytes would need 46000 bytes, far more than the directory of two
  // records holds.
  const auto archive = open_text(file);
  ASSERT_FALSE(archive);
  EXPECT_EQ(archive.error().kind(), PackageErrorKind::Truncated);

  // A zip64 count of 2^60 is refused before any memory is reserved for it.
  const std::string huge =
      build_zip(two_parts(), {.zip64_end = true, .declared_total = std::uint64_t{1} << 60});
  const auto refused = open_text(huge);
  ASSERT_FALSE(refused);
  // The same parts without zip64 records give the directory's position and size, since what
  // differs comes after the directory.
  const auto plain = open_text(build_zip(two_parts()));
  ASSERT_TRUE(plain);
  const std::uint64_t cd_start = plain->entries[0].cd_offset;
  const std::uint64_t cd_size = plain->entries[1].cd_end - cd_start;
  // 46 times 2^60 does not fit in 64 bits, so the needed size is held at UINT64_MAX instead of
  // wrapping to a small number that could pass the check. The error then reports what is missing
  // beyond the directory's end, with 0 bytes left there.
  EXPECT_EQ(
      refused.error(),
      (PackageError{PackageError::Truncated{cd_start + cd_size, UINT64_MAX - cd_size, 0}}));  // saturated
}

TEST(OpenZip, StructuralErrors) {
  // Wrong central-directory signature.
  std::string bad_central = build_zip(two_parts());
  const std::size_t cd = open_text(build_zip(two_parts()))->entries[0].cd_offset;
  // Signatures are little-endian, so the first byte in the file is the lowest one: turning P
  // (0x50) into Q (0x51) changes 0x02014b50 into 0x02014b51.
  bad_central[cd] = 'Q';
  const PackageError central = open_error(bad_central);
  EXPECT_EQ(central, (PackageError{PackageError::BadSignature{cd, 0x02014b50, 0x02014b51}}));
  EXPECT_EQ(display(central), fmt::format("bad signature at {}: expected 0x02014b50, found 0x02014b51", cd));

  // Wrong local-header signature.
  std::string bad_local = build_zip(two_parts());
  bad_local[0] = 0;
  EXPECT_EQ(display(open_error(bad_local)), "bad signature at 0: expected 0x04034b50, found 0x04034b00");

  EXPECT_EQ(open_error(build_zip(two_parts(), {.end_disk = 1})), PackageError{PackageError::MultiDisk{}});
  auto on_disk_two = two_parts();
  on_disk_two[1].disk_start = 2;
  EXPECT_EQ(open_error(build_zip(on_disk_two)), PackageError{PackageError::MultiDisk{}});
  auto disk_marker = two_parts();
  // 0xFFFF is the zip64 marker and not a disk number, so it must not be taken for a multi-disk
  // archive.
  disk_marker[1].disk_start = 0xFFFF;
  EXPECT_TRUE(open_text(build_zip(disk_marker)));

  // Entry data running past the end of the file.
  auto long_data = two_parts();
  // Sends the second central record to the local header of the first, so two entries claim ranges
  // that both begin at 0 and the archive is refused as overlapping.
  long_data[1].local_offset = 0;
  const PackageError overlap = open_error(build_zip(long_data));
  EXPECT_EQ(overlap.kind(), PackageErrorKind::Overlap);
  // std::get throws when the error holds another alternative, so a wrong kind still fails the test
  // here.
  const auto& ranges = std::get<PackageError::Overlap>(overlap.detail);
  EXPECT_EQ(ranges.a.first, 0u);
  EXPECT_EQ(ranges.b.first, 0u);
  EXPECT_EQ(display(overlap), fmt::format("overlapping segments ({}, {}) and ({}, {})", ranges.a.first,
                                          ranges.a.second, ranges.b.first, ranges.b.second));
}

TEST(OpenZip, DataPastTheEndIsTruncated) {
  auto entries = two_parts();
  // The central record claims more compressed bytes than the file holds.
  std::string file = build_zip(entries);
  const auto archive = open_text(file);
  ASSERT_TRUE(archive);
  const ZipEntry doc = archive->entries[1];
  const std::uint32_t claimed = 1000000;
  // Bytes 20 to 23 of a central record hold the compressed size, lowest byte first: 1000000 is
  // 0x000F4240 and is written as 40 42 0F 00.
  for (int i = 0; i < 4; ++i) file[doc.cd_offset + 20 + i] = static_cast<char>(claimed >> (8 * i));
  // The error gives the start of the data, the bytes claimed and the bytes that remain from there
  // to the end of the file.
  EXPECT_EQ(open_error(file),
            (PackageError{PackageError::Truncated{doc.data_start, claimed, file.size() - doc.data_start}}));
}

TEST(ReadEntry, RefusesWrongContent) {
  // The checks below use positions: 0 and 1 come from two_parts, and the faulty entries follow
  // from 2 to 7 in the order they are pushed. Inserting one in between shifts the rest.
  auto entries = two_parts();
  entries.push_back({.name = "xl/odd.bin", .content = "abc", .method = 12, .stored_bytes = "???"});
  entries.push_back({.name = "word/longer.xml", .content = "0123456789", .declared_size = 9});
  entries.push_back(
      {.name = "word/stored-longer.xml", .content = "0123456789", .method = 0, .declared_size = 9});
  entries.push_back({.name = "word/crc.xml", .content = "hello", .crc = 0xdeadbeef});
  // The low three bits of 0xFF mark a final block of the reserved type 3, so inflating fails at
  // once.
  entries.push_back({.name = "word/broken.xml", .content = "x", .stored_bytes = "\xff\xff\xff"});
  entries.push_back({.name = "word/cut.xml",
                     .content = "x",
                     .stored_bytes = testing::raw_deflate(std::string(5000, 'q')).substr(0, 10)});
  const auto archive = open_text(build_zip(entries));
  // Opening succeeds although six entries are faulty, because the content is not checked until an
  // entry is read.
  ASSERT_TRUE(archive) << display(archive.error());

  const auto method = read_entry(*archive, 2);
  ASSERT_FALSE(method);
  EXPECT_EQ(method.error(), (PackageError{PackageError::UnsupportedMethod{"xl/odd.bin", 12}}));
  EXPECT_EQ(display(method.error()), "unsupported compression method 12 for entry xl/odd.bin");

  // Entry 3 is deflated and entry 4 stored. Both must report the true length of 10 against the
  // declared 9 instead of cutting the content short.
  for (const std::size_t index : {std::size_t{3}, std::size_t{4}}) {
    const auto longer = read_entry(*archive, index);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(),
              (PackageError{PackageError::SizeMismatch{archive->entries[index].name, 9, 10}}));
  }
  EXPECT_EQ(display(read_entry(*archive, 3).error()),
            "size mismatch for word/longer.xml: expected 9, actual 10");

  const auto crc = read_entry(*archive, 5);
  ASSERT_FALSE(crc);
  EXPECT_EQ(display(crc.error()),
            fmt::format("crc mismatch for word/crc.xml: expected 0xdeadbeef, actual 0x{:08x}",
                        testing::crc_of("hello")));
  EXPECT_EQ(read_entry(*archive, 6).error(), PackageError{PackageError::Inflate{"word/broken.xml"}});
  EXPECT_EQ(read_entry(*archive, 7).error(), PackageError{PackageError::Inflate{"word/cut.xml"}});
  EXPECT_EQ(display(read_entry(*archive, 7).error()), "inflate failed for entry word/cut.xml");
}

TEST(ReadEntry, InflationIsCapped) {
  // With a declared size of 1, twice that is far below the floor, so the floor is the cap. Exactly
  // that many bytes still inflate and fail on the size, while one more byte fails the inflation
  // itself.
  const std::string at_cap(static_cast<std::size_t>(kInflateFloor), '\0');
  const std::string past_cap(static_cast<std::size_t>(kInflateFloor) + 1, '\0');
  const auto archive = open_text(build_zip({
      {.name = "at-cap", .content = at_cap, .declared_size = 1},
      {.name = "past-cap", .content = past_cap, .declared_size = 1},
      // Twice the declared size is the cap above 8 MiB.
      {.name = "twice", .content = std::string(20000001, 'a'), .declared_size = 10000000},
      {.name = "honest", .content = past_cap},
  }));
  ASSERT_TRUE(archive) << display(archive.error());
  EXPECT_EQ(read_entry(*archive, 0).error(),
            (PackageError{PackageError::SizeMismatch{"at-cap", 1, kInflateFloor}}));
  EXPECT_EQ(read_entry(*archive, 1).error(), PackageError{PackageError::Inflate{"past-cap"}});
  // Declaring 10000000 puts the cap at 20000000, and the content is one byte longer.
  EXPECT_EQ(read_entry(*archive, 2).error(), PackageError{PackageError::Inflate{"twice"}});
  // The same content as past-cap, but truthfully declared: twice its size is above the floor, so
  // it reads in full.
  const auto honest = read_entry(*archive, 3);
  ASSERT_TRUE(honest);
  EXPECT_EQ(honest->size(), past_cap.size());
}

// Whichever way an entry is inflated, a right, short or long declared size
// and bytes after the stream's end give what the stream holds or the same
// size error: streams of every block kind, in text and in bytes.
TEST(ReadEntry, EveryDeclaredSizeReadsTheStreamItself) {
  std::string words;
  std::string noise;
  // The fixed seed makes the data the same on every run. The noise takes the top byte of the
  // state, since the low bits of such a generator repeat after short periods and would compress.
  std::uint32_t state = 12345;
  for (int i = 0; i < 40000; ++i) {
    state = state * 1103515245u + 12345u;
    words += fmt::format("cell {} t\u00e9p {} ", state % 977, i % 13);
    noise.push_back(static_cast<char>(state >> 24));
  }
  struct Case {
    const char* what;
    std::string content;
    int level;
  };
  // The level steers the block kind: 0 stores the words uncompressed, 6 compresses the same words,
  // and the short inputs cover streams of very few bytes.
  const std::vector<Case> cases = {
      {"empty", "", 6},
      {"one byte", "a", 6},
      {"dynamic blocks", words, 6},
      {"fixed blocks", "abcabcabcabd", 1},
      {"stored blocks", words, 0},
      {"incompressible", noise, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stream = testing::raw_deflate(c.content, c.level);
    const std::uint64_t size = c.content.size();
    // One prepared stream is stored under several claims. The trailing entry has extra bytes after
    // the final block, which must be ignored, and long declares one byte too many.
    std::vector<BuildEntry> entries = {
        {.name = "exact", .content = c.content, .stored_bytes = stream},
        {.name = "trailing", .content = c.content, .stored_bytes = stream + "\x03junk after the end"},
        {.name = "long", .content = c.content, .stored_bytes = stream, .declared_size = size + 1},
    };
    // Empty content has no shorter size to declare, and size - 1 would wrap around to a huge
    // unsigned value. The same condition guards the checks on index 3 below.
    if (size > 0) {
      entries.push_back(
          {.name = "short", .content = c.content, .stored_bytes = stream, .declared_size = size - 1});
    }
    const auto archive = open_text(build_zip(entries));
    ASSERT_TRUE(archive) << display(archive.error());
    // Bytes and text are read by separate functions, so both are tried on each entry and must
    // agree.
    for (std::size_t index : {std::size_t{0}, std::size_t{1}}) {
      const auto bytes = read_entry(*archive, index);
      ASSERT_TRUE(bytes) << display(bytes.error());
      EXPECT_EQ(to_string(*bytes), c.content);
      const auto text = read_entry_text(*archive, index);
      ASSERT_TRUE(text) << display(text.error());
      EXPECT_EQ(*text, c.content);
    }
    EXPECT_EQ(read_entry(*archive, 2).error(),
              (PackageError{PackageError::SizeMismatch{"long", size + 1, size}}));
    EXPECT_EQ(read_entry_text(*archive, 2).error(),
              (PackageError{PackageError::SizeMismatch{"long", size + 1, size}}));
    if (size > 0) {
      EXPECT_EQ(read_entry(*archive, 3).error(),
                (PackageError{PackageError::SizeMismatch{"short", size - 1, size}}));
      EXPECT_EQ(read_entry_text(*archive, 3).error(),
                (PackageError{PackageError::SizeMismatch{"short", size - 1, size}}));
    }
  }
}

TEST(OpenZip, PackageDeclaringTooMuchIsRefused) {
  // Two entries promising 600 MiB each from a few bytes of data.
  const std::string file = build_zip({
      {.name = "a.xml", .content = "a", .declared_size = 629145600},
      {.name = "b.xml", .content = "b", .declared_size = 629145600},
  });
  const PackageError error = open_error(file);
  // Each entry alone stays below the limit of 1073741824 bytes; their sum of 1258291200 goes over
  // it. The refusal relies on the declared sizes, before anything is inflated.
  EXPECT_EQ(error,
            (PackageError{PackageError::TooLarge{"package uncompressed bytes", kPackageUncompressedLimit,
                                                 2 * std::uint64_t{629145600}}}));
  EXPECT_EQ(display(error), "too large: package uncompressed bytes limit=1073741824 saw=1258291200");
}

TEST(OpenZip, EncryptedEntryOpensButDoesNotRead) {
  // Stored and encrypted: the bytes read are the cipher text, which fails the CRC.
  const std::string cipher = "\x13\x37 cipher text";
  // Flag bit 0 marks the entry as encrypted and does not stop the archive from opening. The
  // declared size is that of the cipher text, so the size check passes and the CRC, taken from the
  // plain text, is what fails.
  const auto archive = open_text(build_zip({
      {.name = "secret.xml",
       .content = "plain",
       .method = 0,
       .flags = 0x0001,
       .stored_bytes = cipher,
       .declared_size = cipher.size()},
  }));
  ASSERT_TRUE(archive) << display(archive.error());
  const auto read = read_entry(*archive, 0);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (PackageError{PackageError::CrcMismatch{"secret.xml", testing::crc_of("plain"),
                                                                  testing::crc_of(cipher)}}));
  EXPECT_EQ(display(read.error()),
            fmt::format("crc mismatch for secret.xml: expected 0x{:08x}, actual 0x{:08x}",
                        testing::crc_of("plain"), testing::crc_of(cipher)));
}

TEST(PackageErrorText, DebugFormNamesFields) {
  // Quotes inside a name are escaped, so the quoted field stays unambiguous. An error without
  // fields prints its bare name, and a range prints as a pair in parentheses.
  EXPECT_EQ(debug_text(PackageError{PackageError::PartNotFound{"word/a\"b.xml"}}),
            "PartNotFound { name: \"word/a\\\"b.xml\" }");
  EXPECT_EQ(debug_text(PackageError{PackageError::Truncated{1, 2, 3}}),
            "Truncated { at: 1, need: 2, have: 3 }");
  EXPECT_EQ(debug_text(PackageError{PackageError::Arithmetic{}}), "Arithmetic");
  EXPECT_EQ(debug_text(PackageError{PackageError::Overlap{{0, 5}, {3, 9}}}),
            "Overlap { a: (0, 5), b: (3, 9) }");
  EXPECT_EQ(display(PackageError{PackageError::Arithmetic{}}), "offset arithmetic overflow");
  EXPECT_EQ(display(PackageError{PackageError::MultiDisk{}}), "multi-disk zip not supported");
}

TEST(EntryText, ReplacesIllFormedSequences) {
  // Well-formed multi-byte text passes through untouched. The split literals below keep the letter
  // b from being read as part of the hex escape before it.
  EXPECT_EQ(entry_text("word/t\xe1\xbb\x87p.xml"), "word/t\xe1\xbb\x87p.xml");
  EXPECT_EQ(entry_text("a\xff"
                       "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(entry_text("a\xe1\xbb"), "a\xef\xbf\xbd");            // cut sequence: one replacement
  EXPECT_EQ(entry_text("\xc0\x80"), "\xef\xbf\xbd\xef\xbf\xbd");  // overlong: each byte
}

TEST(OpenZip, NamesAreRawBytes) {
  const auto archive = open_text(build_zip({{.name = "m\xe9"
                                                     "dia/x.xml",
                                             .content = "x"}}));
  ASSERT_TRUE(archive);
  // 0xE9 followed by "d" is not valid UTF-8, yet the stored name keeps the byte as it is in the
  // file.
  EXPECT_EQ(archive->entries[0].name,
            "m\xe9"
            "dia/x.xml");
  const auto bad = open_text(build_zip({{.name = "m\xe9"
                                                 "dia",
                                         .content = "x",
                                         .crc = 1}}));
  // The replacement happens when the error is shown: the first 18 characters end with the "m", and
  // the bad byte after it becomes U+FFFD.
  EXPECT_EQ(display(read_entry(*bad, 0).error()).substr(0, 18), "crc mismatch for m");
  EXPECT_NE(display(read_entry(*bad, 0).error())
                .find("m\xef\xbf\xbd"
                      "dia"),
            std::string::npos);
}

}  // namespace
}  // namespace velm_opc

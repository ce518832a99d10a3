// Real packages made by other programs: every one opens, reads, and saves back
// byte for byte; word documents also take a replaced main part and an added
// header; every hostile file is refused with an error value.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <velm_test_support/corpus.hpp>
#include "external_tools.hpp"
#include "velm_opc/package.hpp"
#include "zip_builder.hpp"

namespace velm_opc {
namespace {

namespace fs = std::filesystem;

// The same constant goes into the written relationship and into the one expected back, so the
// check covers the type as well as the id and target.
constexpr std::string_view kHeaderRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
constexpr std::string_view kHeaderContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";

// An empty list is the signal the tests here use to skip instead of fail, so a checkout with no
// corpus still passes.
std::vector<fs::path> corpus_files(std::string_view folder) {
  return velm_test_support::corpus_files(folder, {});
}

// Binary mode keeps line endings as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened comes back as empty bytes, with no error of its own.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A failed ASSERT returns from this function only, so the calling loop goes on to the next file
// and the trace names the one that failed.
void check_round_trip(const fs::path& path) {
  SCOPED_TRACE(path.filename().string());
  const Bytes file = read_file(path);
  auto archive = open_zip(file);
  ASSERT_TRUE(archive) << display(archive.error());
  // The segments joined in order must give the whole file, so bytes that lie between or around
  // entries have to be covered by some segment too.
  EXPECT_EQ(concat_segments(*archive), file);
  for (const ZipEntry& entry : archive->entries) {
    const auto content = read_entry(*archive, entry.index);
    ASSERT_TRUE(content) << entry.name << ": " << display(content.error());
    const auto text = read_entry_text(*archive, entry.index);
    ASSERT_TRUE(text) << entry.name;
    // The string is built from both ends of the content, so zero bytes inside an entry are
    // compared as well.
    EXPECT_EQ(*text, std::string(content->begin(), content->end())) << entry.name;
  }
  // With no replacements and no additions the save has nothing to change, so anything but the
  // input bytes is an error.
  const auto saved = save_package(*archive, {}, {});
  ASSERT_TRUE(saved) << display(saved.error());
  EXPECT_TRUE(*saved == file);
}

TEST(Corpus, WordDocumentsRoundTrip) {
  const auto files = corpus_files("docx");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  for (const fs::path& path : files) check_round_trip(path);
}

TEST(Corpus, WorkbooksRoundTrip) {
  const auto files = corpus_files("xlsx");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  for (const fs::path& path : files) check_round_trip(path);
}

// Replaces the main part and adds a header the way the word processor's save does.
void check_edited_save(const fs::path& path, const std::string& document, bool run_tools) {
  SCOPED_TRACE(path.filename().string() + " with a main part of " + std::to_string(document.size()) +
               " bytes");
  auto archive = open_zip(read_file(path));
  ASSERT_TRUE(archive) << display(archive.error());
  const auto doc_index = find_entry(*archive, "word/document.xml");
  // Leaving here counts as a pass, not a skip, so such a file adds nothing to what the test
  // proves.
  if (!doc_index) return;  // a main part under another name: nothing to replace here
  if (has_part(*archive, "word/header1.xml")) return;  // the added name is taken

  const std::string rels_name = "word/_rels/document.xml.rels";
  // This must succeed even when the document has no relationships part, since the size and the
  // next id are taken from the result either way.
  const auto rels = read_relationships(*archive, rels_name);
  ASSERT_TRUE(rels) << display(rels.error());
  // Without a relationships part the new text is written starting from empty text, and the part is
  // later added instead of replaced.
  const auto rels_text = has_part(*archive, rels_name) ? read_part(*archive, rels_name) : Bytes{};
  ASSERT_TRUE(rels_text);
  // The id is worked out from the relationships already there, then reused below to recognise the
  // new one.
  const std::string id = next_relationship_id(*rels, {});
  // The target is relative to the folder of the part that owns the relationships, so "header1.xml"
  // here means word/header1.xml.
  const std::string new_rels = write_relationships(as_text(*rels_text), id, kHeaderRelType, "header1.xml");
  const std::string header =
      "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:p><w:r><w:t>Đầu trang</w:t></w:r></w:p></w:hdr>";

  const PartEdit replacements[] = {{"word/document.xml", as_bytes(document)},
                                   {rels_name, as_bytes(new_rels)}};
  const bool rels_exist = has_part(*archive, rels_name);
  const NewPart added_with_rels[] = {
      {"word/header1.xml", as_bytes(header), kHeaderContentType},
      {rels_name, as_bytes(new_rels), "application/vnd.openxmlformats-package.relationships+xml"}};
  // The relationships text sits second in both arrays, and the counts let just one of them use it.
  // If the part exists, two parts are replaced and one is added; if not, one is replaced and two
  // are added.
  const auto saved = save_with_content_types(*archive, std::span(replacements, rels_exist ? 2 : 1),
                                             std::span(added_with_rels, rels_exist ? 1 : 2));
  ASSERT_TRUE(saved) << display(saved.error());
  auto reopened = open_zip(*saved);
  ASSERT_TRUE(reopened) << display(reopened.error());
  EXPECT_EQ(as_text(*read_part(*reopened, "word/document.xml")), document);
  EXPECT_EQ(as_text(*read_part(*reopened, "word/header1.xml")), header);
  const auto types = read_part(*reopened, "[Content_Types].xml");
  ASSERT_TRUE(types);
  // Names in the content types part begin with a slash, while the zip entry name used above has
  // none.
  EXPECT_NE(as_text(*types).find("/word/header1.xml"), std::string_view::npos);
  const auto new_read = read_relationships(*reopened, rels_name);
  ASSERT_TRUE(new_read);
  ASSERT_EQ(new_read->size(), rels->size() + 1);
  // The new relationship must come last, after the old ones.
  EXPECT_EQ(new_read->back(), (Relationship{id, std::string(kHeaderRelType), "header1.xml", false}));

  // Every old entry reads back at its old offset plus the change in length
  // of the entries before it; untouched entries keep their bytes.
  std::vector<const ZipEntry*> by_offset;
  // The entry list need not follow the order of the data in the file, and the running sum below is
  // right only in offset order. The pointers refer into the archive, which must stay unchanged
  // while they are used.
  for (const ZipEntry& entry : archive->entries) by_offset.push_back(&entry);
  std::sort(by_offset.begin(), by_offset.end(), [](const ZipEntry* a, const ZipEntry* b) {
    return a->local_header_offset < b->local_header_offset;
  });
  // If an entry of 100 bytes becomes 140, the sum is 40 and the next entry must start 40 bytes
  // later than before. The added parts never enter the sum, so they have to come after the old
  // entries.
  std::int64_t moved = 0;
  for (const ZipEntry* old_entry : by_offset) {
    // Looking up by the old index requires the save to keep old entries at their places in the
    // list; the name check below catches a shift.
    const ZipEntry& entry = reopened->entries[old_entry->index];
    EXPECT_EQ(entry.name, old_entry->name);
    EXPECT_TRUE(read_entry(*reopened, entry.index)) << entry.name;
    EXPECT_EQ(static_cast<std::int64_t>(entry.local_header_offset),
              static_cast<std::int64_t>(old_entry->local_header_offset) + moved)
        << entry.name;
    const std::int64_t old_length =
        static_cast<std::int64_t>(old_entry->entry_end - old_entry->local_header_offset);
    const std::int64_t new_length = static_cast<std::int64_t>(entry.entry_end - entry.local_header_offset);
    // Equal length and checksum are taken as the mark of an untouched entry, whose header and data
    // must then match byte for byte.
    if (old_length == new_length && entry.crc32 == old_entry->crc32) {
      EXPECT_TRUE(std::equal(archive->bytes.begin() + old_entry->local_header_offset,
                             archive->bytes.begin() + old_entry->entry_end,
                             saved->begin() + entry.local_header_offset))
          << entry.name;
    }
    moved += new_length - old_length;
  }
  // Guards against an edit that changed no length, in which case the offset checks above would
  // have shown nothing.
  EXPECT_NE(moved, 0);
  if (run_tools) {
    const auto verdicts = testing::check_with_tools("velm-opc-corpus", *saved);
    // A verdict may be empty, and then that tool is passed over without failing the test.
    if (verdicts.unzip) {
      EXPECT_EQ(*verdicts.unzip, 0) << "unzip -t refused the saved package";
    }
    if (verdicts.python) {
      EXPECT_EQ(*verdicts.python, 0) << "python3 -m zipfile -t refused the saved package";
    }
  }
}

TEST(Corpus, WordDocumentsTakeEditsAndANewHeader) {
  const auto files = corpus_files("docx");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  // The two texts are 30,025 and 13 bytes long, so the main part is replaced by both a long and a
  // very short one.
  const std::string larger = "<w:document>" + std::string(30000, 'x') + "</w:document>";
  const std::string smaller = "<w:document/>";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The external checkers are slow to start; one file is enough for them.
    const bool run_tools = i == files.size() / 2;
    // The middle file is the one checked by the tools, index 2 of 5 or index 0 of a single file,
    // and only with the larger text.
    check_edited_save(files[i], larger, run_tools);
    check_edited_save(files[i], smaller, false);
  }
}

// A hostile file must fail somewhere between opening and reading its main part.
TEST(Corpus, HostileFilesAreRefused) {
  const auto files = corpus_files("hostile");
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const Bytes bytes = read_file(path);
    // The size is tested first, so a file shorter than four bytes is never indexed past its end.
    const bool compound =
        bytes.size() >= 4 && bytes[0] == 0xD0 && bytes[1] == 0xCF && bytes[2] == 0x11 && bytes[3] == 0xE0;
    auto archive = open_zip(bytes);
    if (!archive) {
      // A compound file (an encrypted document among them) is said to be one.
      if (compound) {
        EXPECT_TRUE(display(archive.error()).starts_with("not a zip package: ")) << display(archive.error());
      }
      // A refusal must also carry a message that can be shown, whatever kind of file it was.
      EXPECT_FALSE(display(archive.error()).empty());
      continue;
    }
    bool refused = false;
    // The operator does not short-circuit, so every entry is read even after one has been refused,
    // and a crash in a later entry still shows up.
    for (const ZipEntry& entry : archive->entries) refused |= !read_entry(*archive, entry.index).has_value();
    // Only the exact extension .xlsx selects the workbook part; any other file is judged by the
    // word document's main part.
    const std::string_view main = path.extension() == ".xlsx" ? "xl/workbook.xml" : "word/document.xml";
    // A package whose entries all read well still counts as refused when its main part cannot be
    // read.
    refused |= !read_part(*archive, main).has_value();
    EXPECT_TRUE(refused) << "opened and read without an error";
  }
}

}  // namespace
}  // namespace velm_opc

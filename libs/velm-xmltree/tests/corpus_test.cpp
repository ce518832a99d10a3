// Every XML part of the real documents in the corpus parses and writes back
// byte for byte. The zip entries are read with libarchive so that this test
// stands apart from the package library built on top of the tree.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "velm_xmltree/check.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {
namespace {

namespace fs = std::filesystem;

struct Part {
  std::string name;
  std::string bytes;
};

bool is_xml_part(std::string_view name) {
  return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

// The XML entries of a zip file; false when the file is not a readable zip.
bool read_xml_parts(const fs::path& path, std::vector<Part>& parts) {
  struct archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  bool ok = archive_read_open_filename(a, path.c_str(), 1 << 16) == ARCHIVE_OK;
  struct archive_entry* entry = nullptr;
  while (ok) {
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      ok = false;
      break;
    }
    const char* name = archive_entry_pathname(entry);
    if (!name || !is_xml_part(name)) continue;
    Part part{name, {}};
    char buffer[1 << 16];
    la_ssize_t n = 0;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
      part.bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0) {
      ok = false;
      break;
    }
    parts.push_back(std::move(part));
  }
  archive_read_free(a);
  return ok;
}

std::vector<fs::path> corpus_files(std::string_view folder) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(VELM_CORPUS_DIR) / folder;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const auto ext = entry.path().extension();
    if (ext == ".docx" || ext == ".xlsx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Walks every element of a tree the way readers do: views, local names and
// one attribute lookup, so the views are exercised on real tags too.
std::size_t visit_views(const XmlTree& tree) {
  std::size_t viewed = 0;
  for (std::uint32_t id = 0; id < tree.nodes.size(); ++id) {
    const auto view = element_view(tree, NodeId{id});
    if (!view) continue;
    ++viewed;
    (void)attr_value(*view, "val");
  }
  return viewed;
}

struct Tally {
  std::size_t files = 0;
  std::size_t parts = 0;
  std::size_t bytes = 0;
};

// Files of the folder whose index is `shard` modulo `shards`, so that one
// test case stays short under the sanitizers.
void round_trip_folder(std::string_view folder, bool real_documents, Tally& tally, std::size_t shard = 0,
                       std::size_t shards = 1) {
  const std::vector<fs::path> files = corpus_files(folder);
  for (std::size_t index = shard; index < files.size(); index += shards) {
    const fs::path& file = files[index];
    std::vector<Part> parts;
    if (!read_xml_parts(file, parts) && real_documents && parts.empty()) continue;  // encrypted, not a zip
    ++tally.files;
    for (const Part& part : parts) {
      auto tree = parse_xml(part.bytes);
      if (!tree) {
        // Only the deliberately broken files may hold malformed parts.
        EXPECT_FALSE(real_documents) << file.filename() << " " << part.name << ": " << display(tree.error());
        continue;
      }
      ++tally.parts;
      tally.bytes += part.bytes.size();
      EXPECT_TRUE(write_tree(*tree) == part.bytes) << file.filename() << " " << part.name;
      if (tree->root) {
        EXPECT_TRUE(element_view(*tree, *tree->root).has_value()) << file.filename() << " " << part.name;
      }
      visit_views(*tree);
      if (real_documents) {
        EXPECT_EQ(check_ns_wellformed(part.bytes), std::nullopt) << file.filename() << " " << part.name;
      } else {
        (void)check_ns_wellformed(part.bytes);
      }
    }
  }
}

class CorpusDocx : public testing::TestWithParam<std::size_t> {};

TEST_P(CorpusDocx, PartsWriteBackByteForByte) {
  Tally tally;
  round_trip_folder("docx", true, tally, GetParam(), 2);
  if (tally.files == 0) GTEST_SKIP() << "no .docx corpus at " << VELM_CORPUS_DIR;
  EXPECT_GT(tally.parts, tally.files);
}

INSTANTIATE_TEST_SUITE_P(Shard, CorpusDocx, testing::Values(0u, 1u));

class CorpusXlsx : public testing::TestWithParam<std::size_t> {};

TEST_P(CorpusXlsx, PartsWriteBackByteForByte) {
  Tally tally;
  round_trip_folder("xlsx", true, tally, GetParam(), 3);
  if (tally.files == 0) GTEST_SKIP() << "no .xlsx corpus at " << VELM_CORPUS_DIR;
  EXPECT_GT(tally.parts, tally.files);
}

INSTANTIATE_TEST_SUITE_P(Shard, CorpusXlsx, testing::Values(0u, 1u, 2u));

TEST(Corpus, HostileFilesParseOrFailCleanly) {
  Tally tally;
  round_trip_folder("hostile", false, tally);
  if (tally.files == 0) GTEST_SKIP() << "no hostile corpus at " << VELM_CORPUS_DIR;
}

}  // namespace
}  // namespace velm_xmltree

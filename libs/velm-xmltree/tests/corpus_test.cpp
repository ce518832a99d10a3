// Every XML part of the real documents in the corpus parses and writes back
// byte for byte. The zip entries are read with libarchive so that this test
// stands apart from the package library built on top of the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <velm_test_support/corpus.hpp>
#include <velm_test_support/files.hpp>

#include "velm_xmltree/check.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {
namespace {

namespace fs = std::filesystem;

using Part = velm_test_support::ZipEntry;

bool is_xml_part(std::string_view name) {
  return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

// The XML entries of a zip file; false when the file is not a readable zip.
bool read_xml_parts(const fs::path& path, std::vector<Part>& parts) {
  return velm_test_support::read_zip_entries(path, is_xml_part, parts);
}

std::vector<fs::path> corpus_files(std::string_view folder) {
  return velm_test_support::corpus_files(folder, {".docx", ".xlsx"});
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

// Legacy VML drawing parts come from an HTML-like format and may hold markup
// that is not XML (an HTML "<br>" without an end tag): they are round-tripped
// when they parse and reported otherwise. Every other part must parse.
bool may_be_non_xml(std::string_view part_name) { return part_name.ends_with(".vml"); }

struct Tally {
  std::size_t files = 0;
  std::size_t parts = 0;
  std::size_t bytes = 0;
  std::vector<std::string> not_xml;  // "file part: error" of the parts that do not parse
};

void report_not_xml(const Tally& tally) {
  for (const auto& line : tally.not_xml)
    std::cout << "[   NOTE   ] not XML, not round-tripped: " << line << "\n";
}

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
        // Only the deliberately broken files and legacy drawings may hold
        // malformed parts.
        const std::string what = file.filename().string() + " " + part.name + ": " + display(tree.error());
        if (real_documents) {
          EXPECT_TRUE(may_be_non_xml(part.name)) << what;
        }
        // However broken the part, the fault is placed inside it.
        EXPECT_LE(tree.error().at, part.bytes.size()) << what;
        tally.not_xml.push_back(what);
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
  report_not_xml(tally);
  if (tally.files == 0) GTEST_SKIP() << "no .docx corpus at " << VELM_CORPUS_DIR;
  EXPECT_GT(tally.parts, tally.files);
}

INSTANTIATE_TEST_SUITE_P(Shard, CorpusDocx, testing::Values(0u, 1u));

class CorpusXlsx : public testing::TestWithParam<std::size_t> {};

TEST_P(CorpusXlsx, PartsWriteBackByteForByte) {
  Tally tally;
  round_trip_folder("xlsx", true, tally, GetParam(), 3);
  report_not_xml(tally);
  if (tally.files == 0) GTEST_SKIP() << "no .xlsx corpus at " << VELM_CORPUS_DIR;
  EXPECT_GT(tally.parts, tally.files);
}

INSTANTIATE_TEST_SUITE_P(Shard, CorpusXlsx, testing::Values(0u, 1u, 2u));

TEST(Corpus, LegacyDrawingWithHtmlBreakIsReportedNotRoundTripped) {
  // A legacy VML drawing as real files carry it: an HTML line break without
  // an end tag inside a text box.
  const std::string vml =
      velm_test_support::read_file(fs::path(VELM_TEST_DATA_DIR) / "legacy_drawing_br.vml");
  ASSERT_FALSE(vml.empty());
  const auto tree = parse_xml(vml);
  ASSERT_FALSE(tree.has_value());
  EXPECT_GT(tree.error().at, vml.find("<br>"));
  EXPECT_TRUE(may_be_non_xml("xl/drawings/vmlDrawing1.vml"));
  EXPECT_FALSE(may_be_non_xml("xl/drawings/drawing1.xml"));
}

TEST(Corpus, HostileFilesParseOrFailCleanly) {
  Tally tally;
  round_trip_folder("hostile", false, tally);
  if (tally.files == 0) GTEST_SKIP() << "no hostile corpus at " << VELM_CORPUS_DIR;
  // Some damaged packages still hold XML entries: none read means the
  // parser was never given the hostile bytes.
  EXPECT_GT(tally.parts + tally.not_xml.size(), 0u);
}

}  // namespace
}  // namespace velm_xmltree

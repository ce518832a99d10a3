// On the real documents of the corpus, the pass succeeds on every word part
// and each recorded span is exactly an element of the parsed tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <velm_test_support/corpus.hpp>

#include "markup_compat/markup_compat.hpp"
#include "velm_xmltree/tree.hpp"

namespace markup_compat {
namespace {

namespace fs = std::filesystem;

std::vector<velm_test_support::ZipEntry> word_parts(const fs::path& file) {
  std::vector<velm_test_support::ZipEntry> parts;
  velm_test_support::read_zip_entries(
      file, [](std::string_view name) { return name.starts_with("word/") && name.ends_with(".xml"); }, parts);
  return parts;
}

class MarkupCompatCorpus : public testing::TestWithParam<std::size_t> {};

// Files by index modulo the shard count keep each case short.
constexpr std::size_t shards = 2;

TEST_P(MarkupCompatCorpus, SpansAreElementsOfTheTree) {
  const fs::path dir = fs::path(VELM_CORPUS_DIR) / "docx";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) GTEST_SKIP() << "no .docx corpus at " << VELM_CORPUS_DIR;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::size_t recorded = 0;
  for (std::size_t index = GetParam(); index < files.size(); index += shards) {
    const fs::path& file = files[index];
    for (const auto& [name, bytes] : word_parts(file)) {
      auto records = resolve_markup_compat(bytes);
      auto tree = velm_xmltree::parse_xml(bytes);
      if (!tree) continue;
      ASSERT_TRUE(records.has_value()) << file.filename() << " " << name << ": " << display(records.error());
      if (records->empty()) continue;
      // Element spans by start offset.
      std::map<std::uint64_t, std::uint64_t> spans;
      for (const auto& node : tree->nodes) {
        const auto start = node.start.source_span();
        spans[start.start] = node.end ? node.end->source_span().end : start.end;
      }
      const auto is_element = [&](std::uint64_t start, std::uint64_t end) {
        const auto it = spans.find(start);
        return it != spans.end() && it->second == end;
      };
      for (const AltContent& record : *records) {
        ++recorded;
        EXPECT_TRUE(is_element(record.start, record.end)) << file.filename() << " " << name;
        for (const AltChoice& choice : record.choices) EXPECT_TRUE(is_element(choice.start, choice.end));
        if (record.fallback) {
          EXPECT_TRUE(is_element(record.fallback->first, record.fallback->second));
        }
      }
    }
  }
  EXPECT_GT(recorded, 0u);  // the corpus does hold alternate content
}

INSTANTIATE_TEST_SUITE_P(Shard, MarkupCompatCorpus, testing::Values(0u, 1u));

}  // namespace
}  // namespace markup_compat

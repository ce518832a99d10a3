#pragma once
// A corpus root for a mode's tests: copies of fixture documents under
// "corpus/docx" and an index listing the given paths.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <velm_test_support/files.hpp>

namespace viewer::oracles::testing_corpus {

inline std::filesystem::path corpus_root(const std::filesystem::path& fixtures, std::string_view name,
                                         const std::vector<std::string>& documents,
                                         const std::vector<std::string>& index) {
  const std::filesystem::path root = velm_test_support::temp_path(name);
  std::filesystem::create_directories(root / "corpus" / "docx");
  for (const std::string& document : documents) {
    std::filesystem::copy_file(fixtures / document, root / "corpus" / "docx" / document);
  }
  std::string lines;
  for (const std::string& path : index) lines += "{\"path\":\"" + path + "\"}\n";
  velm_test_support::write_file(root / "corpus" / "index.jsonl", lines);
  return root;
}

// The same with the fixtures of the including test program's data folder.
inline std::filesystem::path corpus_root(std::string_view name, const std::vector<std::string>& documents,
                                         const std::vector<std::string>& index) {
  return corpus_root(VELM_TEST_DATA_DIR, name, documents, index);
}

}  // namespace viewer::oracles::testing_corpus

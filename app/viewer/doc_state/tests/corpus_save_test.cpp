// Save As of real documents left unedited: every part of the written package
// is stored as the file stored it (the same compressed bytes), not merely
// with the same text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <velm_opc/raw.hpp>
#include <velm_test_support/corpus.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/save.hpp"

namespace viewer::doc_state {
namespace {

// The part names whose stored entries differ between two packages (method,
// CRC-32, sizes or compressed bytes), and the parts only one holds.
std::vector<std::string> differing_parts(const velm_opc::ZipArchive& a, const velm_opc::ZipArchive& b) {
  std::vector<std::string> out;
  const auto stored = [](const velm_opc::ZipArchive& archive, const velm_opc::ZipEntry& entry) {
    return std::span<const std::uint8_t>(archive.bytes)
        .subspan(entry.data_start, entry.data_end - entry.data_start);
  };
  for (const velm_opc::ZipEntry& entry : a.entries) {
    const auto other = velm_opc::find_entry(b, entry.name);
    if (!other) {
      out.push_back(entry.name + " (gone)");
      continue;
    }
    const velm_opc::ZipEntry& theirs = b.entries[*other];
    if (entry.method != theirs.method || entry.crc32 != theirs.crc32 ||
        entry.uncompressed_size != theirs.uncompressed_size ||
        !std::ranges::equal(stored(a, entry), stored(b, theirs))) {
      out.push_back(entry.name);
    }
  }
  for (const velm_opc::ZipEntry& entry : b.entries) {
    if (!velm_opc::find_entry(a, entry.name)) out.push_back(entry.name + " (added)");
  }
  return out;
}

TEST(CorpusSave, AnUneditedDocumentKeepsEveryStoredPart) {
  const auto files = velm_test_support::corpus_files("docx", {".docx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  std::size_t saved = 0;
  std::size_t identical = 0;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    auto loaded = load_docx_file(file);
    if (!loaded) continue;  // not a package this program opens
    const std::optional<velm_doc::Doc> doc = doc_from_loaded(*loaded);
    if (!doc) continue;  // shown for reading only: no Save As
    const auto written = write_docx_package(*doc, loaded->package, loaded->main_part);
    if (!written) continue;  // refused saves are the save checks' concern
    ++saved;
    const std::vector<std::string> differing = differing_parts(loaded->package, *written);
    if (differing.empty()) {
      ++identical;
    } else {
      ADD_FAILURE() << name << ": " << ::testing::PrintToString(differing);
    }
  }
  std::printf("%zu of %zu saved documents kept every stored part\n", identical, saved);
  EXPECT_GT(saved, std::size_t{0});
}

}  // namespace
}  // namespace viewer::doc_state

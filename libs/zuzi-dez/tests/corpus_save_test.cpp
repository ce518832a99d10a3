// Saving real workbooks: unedited and undone saves give the opened bytes, a
// one-cell edit rewrites only that sheet (and the workbook part's
// recalculation flag), the result reads back as the edited model, and a real
// spreadsheet program reads the edited cell.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "velm_test_support/corpus.hpp"
#include "velm_test_support/files.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

namespace fs = std::filesystem;

velm_opc::Bytes read_bytes(const fs::path& path) {
  const std::string bytes = velm_test_support::read_file(path);
  return velm_opc::Bytes(bytes.begin(), bytes.end());
}

// The first sheet that has cell data to edit, and a free cell below its data.
std::optional<std::pair<std::size_t, CellKey>> edit_target(const Workbook& workbook) {
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const Worksheet& sheet = workbook.sheets[s];
    if (!sheet.sheet_data) continue;
    const auto range = used_range(sheet);
    const std::uint32_t row = range ? std::min(range->last_row + 1, kLastRow) : 0;
    return std::pair{s, CellKey{row, 0}};
  }
  return std::nullopt;
}

bool ssconvert_installed() {
  static const bool installed = std::system("command -v ssconvert >/dev/null 2>&1") == 0;
  return installed;
}

// The CSV text of the first sheet as ssconvert converts it, or none.
std::optional<std::string> ssconvert_csv(const velm_opc::Bytes& package, const std::string& tag) {
  const fs::path dir =
      fs::temp_directory_path() / ("zuzi-dez-ssconvert-" + std::to_string(::getpid()) + "-" + tag);
  fs::create_directories(dir);
  const fs::path xlsx = dir / "edited.xlsx";
  const fs::path csv = dir / "edited.csv";
  {
    std::ofstream out(xlsx, std::ios::binary);
    out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  }
  // The program writes numbers in its locale; the check reads them in C.
  const std::string command = "LC_ALL=C.UTF-8 ssconvert --export-type=Gnumeric_stf:stf_csv '" +
                              xlsx.string() + "' '" + csv.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::optional<std::string> text;
  if (status == 0) {
    std::ifstream in(csv);
    text = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  return text;
}

constexpr int kSaveShards = 8;

class CorpusSave : public ::testing::TestWithParam<int> {};

TEST_P(CorpusSave, RoundTrips) {
  const auto files = velm_test_support::corpus_files("xlsx", {".xlsx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int converted = 0;
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < files.size(); i += kSaveShards) {
    const std::string name = files[i].filename().string();
    const auto bytes = read_bytes(files[i]);
    auto loaded = load_workbook(bytes);
    ASSERT_TRUE(loaded.has_value()) << name;
    Workbook& workbook = *loaded;
    const auto original = velm_opc::concat_segments(workbook.package);

    const auto unedited = write_workbook(workbook);
    ASSERT_TRUE(unedited.has_value()) << name;
    EXPECT_TRUE(*unedited == bytes) << name << ": unedited save differs from the file";

    const auto target = edit_target(workbook);
    if (!target) continue;
    const auto [sheet, key] = *target;
    ASSERT_TRUE(apply_cell_edit(workbook, sheet, key.row, key.col, CellEdit::Number{987654321.5})) << name;
    ASSERT_TRUE(undo_cell_edit(workbook));
    const auto undone = write_workbook(workbook);
    ASSERT_TRUE(undone.has_value()) << name;
    EXPECT_TRUE(*undone == bytes) << name << ": save after edit and undo differs from the file";

    ASSERT_TRUE(redo_cell_edit(workbook));
    const auto edited = write_workbook(workbook);
    if (!edited) {
      // Packages the writer cannot reproduce (zip64, duplicate names) refuse the save.
      EXPECT_TRUE(edited.error().is<WorkbookError::Opc>()) << name << ": " << display(edited.error());
      continue;
    }
    // Only the edited sheet's entry and the workbook part change.
    const auto before = velm_opc::open_zip(original);
    const auto after = velm_opc::open_zip(*edited);
    ASSERT_TRUE(after.has_value()) << name;
    ASSERT_EQ(before->entries.size(), after->entries.size()) << name;
    const std::string& part = workbook.sheets[sheet].part_name;
    for (std::size_t e = 0; e < after->entries.size(); ++e) {
      const auto& entry = after->entries[e];
      if (entry.name == part || entry.name == "xl/workbook.xml") continue;
      const auto old_bytes = velm_opc::read_entry(*before, e);
      const auto new_bytes = velm_opc::read_entry(*after, e);
      ASSERT_TRUE(old_bytes && new_bytes) << name << " " << entry.name;
      EXPECT_TRUE(*old_bytes == *new_bytes) << name << ": " << entry.name << " changed";
    }
    const auto read_back = load_workbook(*edited);
    ASSERT_TRUE(read_back.has_value()) << name << ": " << display(read_back.error());
    EXPECT_EQ(compare_workbooks(workbook, *read_back), std::nullopt) << name;

    // A real spreadsheet program reads the new value (a few files per shard).
    if (sheet == 0 && converted < 2 && ssconvert_installed()) {
      ++converted;
      const auto csv = ssconvert_csv(*edited, std::to_string(GetParam()));
      ASSERT_TRUE(csv.has_value()) << name << ": ssconvert failed";
      EXPECT_NE(csv->find("987654321.5"), std::string::npos) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSave, ::testing::Range(0, kSaveShards));

}  // namespace
}  // namespace zuzi_dez

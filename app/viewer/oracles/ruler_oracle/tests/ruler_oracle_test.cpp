/*
 * Tests the ruler oracle from three sides: how a zoom list is parsed, what the check of a single
 * file reports, and what the command-line run prints and returns. The file checks work on a small
 * corpus that corpus_with builds in a temporary folder from the test data. The counts of a report
 * are tested along with its failures, so that a check which measured nothing does not pass for
 * agreement.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include "viewer/oracles/ruler_oracle/ruler_check.hpp"

namespace viewer::oracles {
namespace {

const std::filesystem::path kData = VELM_TEST_DATA_DIR;

// Entries are percentages: " 75 " gives 0.75, the spaces being ignored. An entry that is no number
// is dropped, and a list with no usable entry falls back to 50, 100 and 175 percent.
TEST(RulerOracle, ZoomList) {
  struct Case {
    std::string value;
    std::vector<float> zooms;
  };
  const Case cases[] = {
      {"100", {1.0f}},
      {" 75 ,x, 200", {0.75f, 2.0f}},
      {"x,,y", {0.5f, 1.0f, 1.75f}},
      {"", {0.5f, 1.0f, 1.75f}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_zoom_list(c.value), c.zooms) << c.value;
}

// Names go into the JSON unescaped, so they must hold no quote or backslash.
std::filesystem::path corpus_with(const char* name, const std::vector<std::string>& files) {
  const std::filesystem::path root = velm_test_support::temp_path(name);
  std::filesystem::create_directories(root / "corpus");
  std::string index;
  for (const std::string& file : files) {
    // A name with no file in the test data is not copied but still gets its index line.
    if (std::filesystem::exists(kData / file)) {
      std::filesystem::copy_file(kData / file, root / "corpus" / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    index += "{\"path\":\"" + file + "\"}\n";
  }
  velm_test_support::write_file(root / "corpus" / "index.jsonl", index);
  return root;
}

TEST(RulerOracle, ATableDocumentAgreesAtEveryZoom) {
  const auto root = corpus_with("ruler-file", {"bang-long-nhau.docx"});
  const RulerReport one = ruler_oracle_check_file(root, "bang-long-nhau.docx", {1.0f});
  for (const auto& line : one.failures) ADD_FAILURE() << line;
  EXPECT_EQ(one.files, 1u);
  EXPECT_EQ(one.sect_index_scans, 1u);
  EXPECT_GT(one.check_a, 0u);
  EXPECT_GT(one.vertical_markers, 0u);
  // Tied to the positions exactly, two for one, so a position that misses this check shows up
  // here.
  EXPECT_EQ(one.check_e_real_size, 2 * one.positions);
  // Every count per (zoom, position) triples with three zooms.
  const RulerReport three = ruler_oracle_check_file(root, "bang-long-nhau.docx", default_zooms());
  EXPECT_EQ(three.positions, 3 * one.positions);
  // This name is not in the index either; the report counts it as skipped and not as a checked
  // file.
  const RulerReport missing = ruler_oracle_check_file(root, "khong-co.docx", {1.0f});
  EXPECT_EQ(missing.skipped, 1u);
  EXPECT_EQ(missing.files, 0u);
}

// A section without w:pgMar, and a body without any section properties,
// are laid out with the default margins, and the model reads the same.
TEST(RulerOracle, PagesWithoutMarginsOfTheirOwnAgree) {
  for (const char* file : {"khong-le.docx", "khong-section.docx"}) {
    const auto root = corpus_with("ruler-defaults", {file});
    const RulerReport report = ruler_oracle_check_file(root, file, {1.0f});
    for (const auto& line : report.failures) ADD_FAILURE() << line;
    EXPECT_EQ(report.files, 1u) << file;
    EXPECT_EQ(report.sect_index_scans, 1u) << file;
    EXPECT_GT(report.positions, 0u) << file;
  }
}

TEST(RulerOracle, GuardsOfTheRun) {
  const auto root = corpus_with("ruler-run", {"bang-long-nhau.docx"});
  const std::string r = root.string();
  testing::internal::CaptureStdout();
  // No document here has zzz in its name, so nothing is measured; zero positions give exit code 1
  // although the summary says FAIL 0.
  EXPECT_EQ(run_ruler_oracle(std::vector<std::string>{"--ruler-oracle", "--root", r, "--only", "zzz"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "RULER-ORACLE: files 0 (skip 0) · positions 0 · check(a) chạy 0 bỏ qua 0 (dòng rỗng 0 · jc lệch "
            "0 · có số 0 "
            "· có ô 0) · check(e)-cỡ-thật 0 · check(d2)-dọc 0 · marker-dọc 0 (khoan dung mép 0) · sect-index "
            "quét 0 "
            "(danh tính bỏ qua-continuous 0) · FAIL 0\nRULER-ORACLE: 0 positions — thước hỏng\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_ruler_oracle(std::vector<std::string>{"--ruler-oracle", "--root", r, "--zoom", "100"}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.starts_with("RULER-ORACLE: files 1 (skip 0)")) << out;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_ruler_oracle(std::vector<std::string>{"--ruler-oracle", "--root", r + "/nowhere"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "không đọc được corpus/index.jsonl\n");
}

}  // namespace
}  // namespace viewer::oracles

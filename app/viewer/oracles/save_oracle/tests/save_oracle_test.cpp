/*
 * Exercises the save oracle from its small pieces up to the whole run. The single-file tests call
 * the parser, the per-document check, the byte flip and the folder naming directly. The run tests
 * build a small corpus with `corpus_root`, pass a check function into `run_save_oracle` and
 * compare the captured text, so summary wording, counters and guard lines are all part of what is
 * pinned.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_opc/raw.hpp>
#include <velm_test_support/files.hpp>

#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/tests/corpus_fixture.hpp"
#include "viewer/oracles/save_oracle/save_check.hpp"
#include "viewer/oracles/save_oracle/save_run.hpp"

namespace viewer::oracles {
namespace {

const std::filesystem::path kData = VELM_TEST_DATA_DIR;

using testing_corpus::corpus_root;

// The switch is matched exactly: a capital letter, a longer word or a leading space turns the
// sabotage off instead of picking the nearest mode.
TEST(SaveOracle, SabotageSwitchValues) {
  struct Case {
    std::string_view value;
    SaveSabotage mode;
  };
  const Case cases[] = {{"margin", SaveSabotage::Margin}, {"insert", SaveSabotage::Insert},
                        {"noop", SaveSabotage::Noop},     {"part", SaveSabotage::Part},
                        {"", SaveSabotage::None},         {"Margin", SaveSabotage::None},
                        {"parts", SaveSabotage::None},    {" noop", SaveSabotage::None}};
  for (const Case& c : cases) EXPECT_EQ(parse_save_sabotage(c.value), c.mode) << c.value;
}

// Each sabotage must surface as exactly one failure, while `margins_applied` stays 1 even for
// `Noop`; that counter alone therefore does not prove that the edit reached the saved file. The
// expected prefixes stop at the opening bracket or at "0x", leaving out the values that follow.
TEST(SaveOracle, RoundTripAndEverySabotageCaught) {
  const auto root = corpus_root("save-check", {"bang-2.docx"}, {"docx/bang-2.docx"});
  const CorpusEntry entry{"docx/bang-2.docx", std::nullopt, {}};
  struct Case {
    SaveSabotage sabotage;
    std::string_view failure_prefix;  // empty: no failure
  };
  const Case cases[] = {
      {SaveSabotage::None, ""},
      {SaveSabotage::Margin, "docx/bang-2.docx: document.xml đã lưu khác bản sửa ("},
      {SaveSabotage::Insert, "docx/bang-2.docx: document.xml đã lưu khác bản sửa ("},
      {SaveSabotage::Noop, "docx/bang-2.docx: document.xml đã lưu khác bản sửa ("},
      {SaveSabotage::Part, "docx/bang-2.docx: part [Content_Types].xml bị ghi lại (crc 0x"},
  };
  for (const Case& c : cases) {
    const SaveReport report = save_oracle_check_file(entry, root, c.sabotage);
    EXPECT_EQ(report.files, 1u);
    EXPECT_EQ(report.edited_saved, 1u);
    EXPECT_EQ(report.margins_applied, 1u);
    if (c.failure_prefix.empty()) {
      EXPECT_TRUE(report.failures.empty()) << testing::PrintToString(report.failures);
      EXPECT_EQ(report.namespace_checked, 1u);
    } else {
      // An ASSERT, because `failures[0]` is read next and an empty list must end the test first.
      ASSERT_EQ(report.failures.size(), 1u);
      EXPECT_TRUE(report.failures[0].starts_with(c.failure_prefix)) << report.failures[0];
      // The namespace check is counted just for the clean round trip; a document that already
      // failed adds nothing to it.
      EXPECT_EQ(report.namespace_checked, 0u);
    }
  }
}

TEST(SaveOracle, FlippedByteLiesOutsideTheMainPart) {
  velm_opc::Bytes bytes;
  {
    const std::string file = velm_test_support::read_file(kData / "bang-2.docx");
    bytes.assign(file.begin(), file.end());
  }
  auto archive = velm_opc::open_zip(bytes);
  ASSERT_TRUE(archive.has_value());
  // The flip works in place, so the untouched copy has to be taken before the call.
  const velm_opc::Bytes before = bytes;
  sabotage_flip_part_byte(bytes, archive->entries);
  std::size_t changed = 0;
  std::size_t where = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != before[i]) {
      ++changed;
      where = i;
    }
  }
  ASSERT_EQ(changed, 1u);
  // `~` promotes the byte to int, so the cast brings it back to eight bits: 0x50 becomes 0xAF, not
  // a negative number.
  EXPECT_EQ(bytes[where], static_cast<std::uint8_t>(~before[where]));
  const velm_opc::ZipEntry& first = archive->entries.front();
  // Holds only while the fixture's first zip entry is not the main part. A replacement fixture
  // with another entry order would break this expectation.
  EXPECT_NE(first.name, "word/document.xml");
  EXPECT_EQ(where, first.data_start);
}

TEST(SaveOracle, ResaveFolderNameStaysUnderTheNameLimit) {
  // Both separators become "_", so the path stays one folder name on either platform style.
  EXPECT_EQ(resave_folder_name(42, "docx/a\\b.docx"), "velm-save-oracle-numbering-42-docx_a_b.docx");
  // The path alone is 5 + 300 + 5 = 310 characters, past 255 before the prefix is added, which
  // forces the hashed form. That form must still differ between two paths and repeat for the same
  // one.
  const std::string long_a = "docx/" + std::string(300, 'a') + ".docx";
  const std::string long_b = "docx/" + std::string(300, 'b') + ".docx";
  const std::string name_a = resave_folder_name(42, long_a);
  EXPECT_LE(name_a.size(), 255u);
  EXPECT_TRUE(name_a.starts_with("velm-save-oracle-numbering-42-"));
  EXPECT_EQ(name_a.find('/'), std::string::npos);
  EXPECT_NE(name_a, resave_folder_name(42, long_b));
  EXPECT_EQ(name_a, resave_folder_name(42, long_a));
}

struct RunOutput {
  bool failed = false;
  std::string out;
  std::string err;
};

// Captures cover the whole process, and googletest allows one per stream at a time, so both are
// fetched, which ends them, before the next run starts.
RunOutput run_captured(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                       const SaveCheckFn& check) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RunOutput output;
  output.failed = run_save_oracle(root, filter, workers, check);
  output.out = testing::internal::GetCapturedStdout();
  output.err = testing::internal::GetCapturedStderr();
  return output;
}

// Fixes the mode to `None`, so a sabotage switch set in the environment cannot change the expected
// output, as it could with the default check.
SaveReport unsabotaged(const CorpusEntry& entry, const std::filesystem::path& root) {
  return save_oracle_check_file(entry, root, SaveSabotage::None);
}

TEST(SaveOracle, RunWithTheNumberingResave) {
  // doan-van-trai has no numbering part: the re-save case runs on it and
  // leaves no working folder behind.
  const auto root = corpus_root("save-run", {"bang-2.docx", "doan-van-trai.docx"},
                                {"docx/bang-2.docx", "docx/doan-van-trai.docx"});
  // The output must be identical for one worker and for more workers than there are files.
  for (const std::size_t workers : {1u, 4u}) {
    const RunOutput output = run_captured(root, {}, workers, unsabotaged);
    EXPECT_FALSE(output.failed) << output.out;
    EXPECT_EQ(
        output.out,
        "SAVE-ORACLE: files 2 (skip 0) · sửa+lưu 2 · lề áp 2 · numbering-resave 1 · ns-checked 2 · FAIL 0\n");
  }
  // The temporary directory is shared with other processes; the process id in the prefix limits
  // the search to folders made by this one.
  for (const auto& item : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    EXPECT_FALSE(item.path().filename().string().starts_with("velm-save-oracle-numbering-" +
                                                             std::to_string(::getpid()) + "-"))
        << item.path();
  }
}

// A corpus in which no file allowed the re-save case fails the run, but the same file chosen
// through a filter passes. A filter that matches nothing fails with its own message, and the
// numbering guard stays silent there.
TEST(SaveOracle, NumberingGuardOnlyForAWholeCorpus) {
  const auto root = corpus_root("save-numbered", {"bang-2.docx"}, {"docx/bang-2.docx"});
  const RunOutput whole = run_captured(root, {}, 1, unsabotaged);
  EXPECT_TRUE(whole.failed);
  EXPECT_TRUE(whole.out.ends_with(
      "SAVE-ORACLE FAIL: không đo được ca THÊM+lưu-lại numbering.xml ở BẤT KỲ file nào\n"))
      << whole.out;
  EXPECT_FALSE(run_captured(root, {std::string("bang-2"), {}}, 1, unsabotaged).failed);

  const RunOutput empty = run_captured(root, {std::string("none"), {}}, 4, unsabotaged);
  EXPECT_TRUE(empty.failed);
  EXPECT_EQ(
      empty.out,
      "SAVE-ORACLE: files 0 (skip 0) · sửa+lưu 0 · lề áp 0 · numbering-resave 0 · ns-checked 0 · FAIL 0\n"
      "SAVE-ORACLE FAIL: không đo được file nào — kiểm --root/--only\n");
}

TEST(SaveOracle, AFaultingCheckGivesOneLineAndTheOtherFilesRun) {
  // The good document is listed twice around the faulting one, so the totals show that work
  // continued past the fault: two files counted, one failure.
  const auto root = corpus_root("save-fault", {"bang-2.docx", "doan-van-trai.docx"},
                                {"docx/bang-2.docx", "docx/doan-van-trai.docx", "docx/bang-2.docx"});
  const SaveCheckFn faulting = [](const CorpusEntry& entry, const std::filesystem::path& r) {
    // Throws a plain string, not a `std::exception`, so the job has to contain that type as well.
    // The re-save count is still 1 although this check threw for the only document that supplies
    // the case.
    if (entry.path == "docx/doan-van-trai.docx") throw std::string("hỏng giữa chừng");
    return unsabotaged(entry, r);
  };
  const RunOutput output = run_captured(root, {}, 2, faulting);
  EXPECT_TRUE(output.failed);
  EXPECT_EQ(output.err, "PANIC docx/doan-van-trai.docx: hỏng giữa chừng\n");
  EXPECT_EQ(
      output.out,
      "PANIC docx/doan-van-trai.docx: hỏng giữa chừng\n"
      "SAVE-ORACLE: files 2 (skip 0) · sửa+lưu 2 · lề áp 2 · numbering-resave 1 · ns-checked 2 · FAIL 1\n");
}

}  // namespace
}  // namespace viewer::oracles

/*
 * Tests the selection checks from their small helpers up to the whole run. The helpers are
 * compared with worked values, the check-box fixtures go through the real check, and the run
 * itself is driven with a stub check so that its totals, line cap and gates can be predicted.
 * Corpora are built in temporary folders from the fixture documents, each with its own index.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <velm_test_support/files.hpp>

#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/sel_oracle/sel_check.hpp"
#include "viewer/oracles/sel_oracle/sel_checkbox.hpp"
#include "viewer/oracles/sel_oracle/sel_fuzz.hpp"
#include "viewer/oracles/sel_oracle/sel_run.hpp"

namespace viewer::oracles {
namespace {

const std::filesystem::path kFiles = sel_fixture_dir();

// The lines "0" to "39" are kept; the 41st call raises only the count.
TEST(SelReport, FailuresPastFortyAreCountedNotKept) {
  SelReport report;
  for (int i = 0; i < 41; ++i) push_failure(report, std::to_string(i));
  EXPECT_EQ(report.fail_count, 41u);
  ASSERT_EQ(report.failures.size(), 40u);
  EXPECT_EQ(report.failures.back(), "39");
}

TEST(SelFuzz, PasteLinesAndSplices) {
  EXPECT_EQ(split_paste_lines("a\r\nb\rc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(split_paste_lines("x\n"), (std::vector<std::string>{"x", ""}));
  EXPECT_FALSE(split_paste_lines(""));
  // 20000 line feeds split into 20001 lines, one more than the limit.
  EXPECT_FALSE(split_paste_lines(std::string(20000, '\n')));
  const ParaTexts texts{"xin chào", "và", "cuối"};
  EXPECT_EQ(model_splice(texts, {0, 4}, {0, 4}, "ộ"), (ParaTexts{"xin ộchào", "và", "cuối"}));
  // A range over several paragraphs joins what is left of the first and the last: "xin" and "uối"
  // become one paragraph and the middle one is gone.
  EXPECT_EQ(model_splice(texts, {0, 3}, {2, 1}, ""), (ParaTexts{"xinuối"}));
  // Offsets are characters, not bytes: [1, 2) covers the whole "à", which takes two bytes in
  // UTF-8.
  EXPECT_EQ(model_splice(texts, {1, 1}, {1, 2}, "a"), (ParaTexts{"xin chào", "va", "cuối"}));
  // The generator: state × multiplier + 1, the new state used.
  std::uint64_t s = 1;
  // From state 1 the step gives the multiplier plus one, so this value pins the multiplier itself.
  EXPECT_EQ(fuzz_draw(s), 0x5851f42d4c957f2eULL);
  EXPECT_EQ(s, 0x5851f42d4c957f2eULL);
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
}

// Both ways of writing a check box: every box is hit at its centre, missed
// left of it, toggled and undone to the same bytes.
TEST(SelCheckbox, BothFixturesToggleAndUndoEveryBox) {
  struct Case {
    const char* file;
    std::uint64_t boxes;
  };
  for (const Case c : {Case{"checkbox.docx", 4}, Case{"checkbox-windows.docx", 2}}) {
    auto state = load_and_layout(kFiles / c.file, c.file);
    // Stops the test here, because the state is dereferenced two lines further on.
    ASSERT_TRUE(state) << c.file;
    SelReport report;
    sel_checkbox_check(*state, c.file, report);
    // Turns each kept failure line into a test failure of its own, so the output shows which box
    // broke and not just a wrong count.
    for (const auto& line : report.failures) ADD_FAILURE() << line;
    EXPECT_EQ(report.checkbox_tried, c.boxes) << c.file;
    EXPECT_EQ(report.checkbox_ok, c.boxes) << c.file;
  }
}

// Writes an index line for every name but copies only those that exist among the fixtures. A
// made-up name therefore gives an entry whose file is missing.
std::filesystem::path corpus_with(const char* name, const std::vector<std::string>& files) {
  const std::filesystem::path root = velm_test_support::temp_path(name);
  std::filesystem::create_directories(root / "corpus");
  std::string index;
  for (const std::string& file : files) {
    if (std::filesystem::exists(kFiles / file)) {
      // Overwriting is needed because a name may be listed more than once, and the folder may
      // still hold files from an earlier run; copy_file would otherwise fail on an existing
      // target.
      std::filesystem::copy_file(kFiles / file, root / "corpus" / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    index += "{\"path\":\"" + file + "\"}\n";
  }
  velm_test_support::write_file(root / "corpus" / "index.jsonl", index);
  return root;
}

TEST(SelOracle, WholeCheckOnACheckBoxDocumentIsCleanAndTheFuzzerRepeats) {
  const auto root = corpus_with("sel-whole", {"checkbox.docx"});
  const SelReport first = sel_oracle_check_file(root, "checkbox.docx", 120, true);
  for (const auto& line : first.failures) ADD_FAILURE() << line;
  EXPECT_EQ(first.files, 1u);
  EXPECT_EQ(first.fuzz_ops, 120u);
  // A fuzzed document counts two identity passes, against one in the run without fuzzing below.
  EXPECT_EQ(first.identity_files, 2u);
  EXPECT_GT(first.round_trip_points, 0u);
  EXPECT_GT(first.past_end_points, 0u);
  EXPECT_EQ(first.break_identity_points, 6u);
  EXPECT_EQ(first.table_key_ops, 16u);
  EXPECT_EQ(first.checkbox_ok, 4u);
  // The same path and operation count must give the same failures, refusals and points; a
  // difference would mean that a reported fuzz failure could not be replayed.
  const SelReport second = sel_oracle_check_file(root, "checkbox.docx", 120, true);
  EXPECT_EQ(second.failures, first.failures);
  EXPECT_EQ(second.valid_refusals, first.valid_refusals);
  EXPECT_EQ(second.round_trip_points, first.round_trip_points);
  // Not a target: no fuzzing and one identity pass.
  const SelReport plain = sel_oracle_check_file(root, "checkbox.docx", 120, false);
  EXPECT_EQ(plain.fuzz_ops, 0u);
  EXPECT_EQ(plain.identity_files, 1u);
  // A file that cannot be loaded is counted as skipped, not as a checked file or a crash.
  const SelReport missing = sel_oracle_check_file(root, "nothing.docx", 120, true);
  EXPECT_EQ(missing.skipped, 1u);
  EXPECT_EQ(missing.files, 0u);
}

TEST(SelOracle, FuzzTargetsAreTheFirstEightLoadableFiles) {
  std::vector<std::string> files{"nothing-0.docx", "nothing-1.docx"};
  for (int i = 0; i < 10; ++i) files.push_back(i % 2 ? "checkbox.docx" : "checkbox-windows.docx");
  const auto root = corpus_with("sel-targets", files);
  std::vector<CorpusEntry> entries;
  // The copies get distinct names because the targets are a set: the two fixture names alone could
  // give only two members. Entries 0 and 1 have no file, so f2 to f9 fill the eight places and f10
  // and f11 are left out.
  for (int i = 0; i < 12; ++i) entries.push_back({i < 2 ? files[i] : fmt::format("f{}.docx", i), {}, {}});
  for (int i = 2; i < 12; ++i) {
    std::filesystem::copy_file(kFiles / files[i], root / "corpus" / entries[i].path,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const auto targets = choose_fuzz_targets(root, entries);
  EXPECT_EQ(targets, (std::set<std::string>{"f2.docx", "f3.docx", "f4.docx", "f5.docx", "f6.docx", "f7.docx",
                                            "f8.docx", "f9.docx"}));
}

TEST(SelOracle, RunCapsLinesAndGates) {
  std::vector<std::string> files;
  for (int i = 0; i < 45; ++i) files.push_back(fmt::format("f{}.docx", i));
  const auto root = corpus_with("sel-run", files);
  // Stands in for the real check, so the corpus files need not exist. It sets to 1 each count a
  // gate looks at except the check boxes, which must then come from the fixtures: 4 + 2 = 6.
  const SelCheck one_failure = [](const std::filesystem::path&, std::string_view path, std::uint64_t ops,
                                  bool) {
    SelReport r;
    EXPECT_EQ(ops, 400u);
    r.files = 1;
    r.round_trip_points = r.past_end_points = r.break_identity_points = r.table_key_ops = 1;
    r.cell_pairs = r.cell_centres = 1;
    push_failure(r, std::string(path) + " hỏng");
    return r;
  };
  testing::internal::CaptureStdout();
  EXPECT_TRUE(run_sel_oracle(root, {}, 2, SelRunOptions{400, kFiles}, one_failure));
  std::string out = testing::internal::GetCapturedStdout();
  // The reports f0 to f39 fill the cap, so f39 must stand right before the summary line.
  EXPECT_NE(out.find("f39.docx hỏng\nSEL-ORACLE: files 45 (skip 0)"), std::string::npos) << out;
  EXPECT_EQ(out.find("f40.docx"), std::string::npos);
  EXPECT_NE(out.find("checkbox 6/6 ô"), std::string::npos) << out;
  EXPECT_NE(out.find("FAIL 45 (mẫu 40/40)\n"), std::string::npos) << out;
  // Fixtures missing and no box in the corpus: both skipped, the check-box gate.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(
      run_sel_oracle(root, {std::string("f1"), {}}, 1, SelRunOptions{400, root / "none"}, one_failure));
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("files 1 (skip 2)"), std::string::npos) << out;
  // The stub's failure alone would also make the run return true, so the last printed line is what
  // shows that the gate was reached.
  EXPECT_TRUE(out.ends_with("SEL-ORACLE: 0 ô checkbox thử được — thước hỏng\n")) << out;
}

}  // namespace
}  // namespace viewer::oracles

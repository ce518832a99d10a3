/*
 * Exercises the find check at three levels: the naive matcher on literal strings, the per-file
 * check on fixture documents, and the whole run with its printed output. Each test that needs
 * documents builds its own corpus folder and index through corpus_root. The run tests go through
 * run_captured, which turns the exit verdict and both output streams into one value. A replaceable
 * check lets one test throw in the middle of a run.
 */
#include "viewer/oracles/find_oracle/find_check.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

#include "viewer/oracles/find_oracle/find_run.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/tests/corpus_fixture.hpp"

namespace viewer::oracles {
namespace {

using testing_corpus::corpus_root;

std::uint64_t count_in(std::string_view text, std::string_view needle) {
  return naive_count(naive_chars(text), naive_chars(needle));
}

TEST(FindOracle, NaiveModel) {
  struct Case {
    std::string_view text;
    std::string_view needle;
    std::uint64_t count;
  };
  const Case cases[] = {
      {"Hà Nội và Huế", "v\u00e0", 1},
      {"VÀ và Và", "v\u00e0", 3},
      {"hoa ho\u00e0", "hoa", 1},        // "hoa" is not counted inside "hoà"
      {"hoa hoa\u0300", "hoa", 1},       // nor inside a decomposed "hoà"
      {"hoa hoa\u0300", "ho\u00e0", 1},  // which composes to the needle
      {"a\u00a0b", " ", 1},              // a no-break space is a blank
      {"q\u0301 q", "q", 1},             // a match followed by a mark that does not compose
      {"\u0111\u0110", "\u0110", 2},     // both sides lower-cased
      {"aaaa", "aa", 2},                 // matches do not overlap
      {"abc", "", 0},
      {"", "a", 0},
      {"zzq", "zzqx", 0},
  };
  // Both strings pass through naive_chars first, so the table covers normalization and counting
  // together. In "aaaa" the search for "aa" resumes after the first match, giving 2 rather than 3.
  for (const Case& c : cases) EXPECT_EQ(count_in(c.text, c.needle), c.count) << c.text << " / " << c.needle;
  // A char whose lower case is several chars stays as it is.
  EXPECT_EQ(naive_chars("\u0130"), std::vector<char32_t>{U'\u0130'});
  EXPECT_EQ(naive_chars("AĐ"), (std::vector<char32_t>{U'a', U'\u0111'}));
  EXPECT_TRUE(naive_chars("").empty());
}

TEST(FindOracle, DocumentWithSectionsHeadersAndFooters) {
  const auto root = corpus_root("find-sections", {"van-ban-nhieu-muc.docx"}, {"docx/van-ban-nhieu-muc.docx"});
  const FindReport report = find_oracle_check_file(root, "docx/van-ban-nhieu-muc.docx");
  EXPECT_TRUE(report.failures.empty()) << testing::PrintToString(report.failures);
  EXPECT_EQ(report.files, 1u);
  EXPECT_EQ(report.skip, 0u);
  EXPECT_GT(report.va_hits, 5u);
  // The check searches for more than "và", so the total has to exceed that one needle's count.
  EXPECT_GT(report.hits, report.va_hits);
  EXPECT_EQ(report.round_trips, 1u);
  // Two headers and a footer; the first header is named by two relationships.
  EXPECT_EQ(report.hf_parts, 3u);
  EXPECT_EQ(report.hf_rels, 4u);
  EXPECT_EQ(report.rel_over_part_files, 1u);
  EXPECT_EQ(report.hf_round_trips, 1u);
  // How the parts divide between replaced and skipped is left open; the sum must still account for
  // all three.
  EXPECT_EQ(report.hf_replaced + report.hf_skipped, 3u);
}

// A file that is not a package and a path that does not exist both count as skips.
TEST(FindOracle, UnreadableFilesAreSkipped) {
  const auto root = corpus_root("find-skip", {}, {});
  velm_test_support::write_file(root / "corpus" / "docx" / "text.docx", "not a package");
  EXPECT_EQ(find_oracle_check_file(root, "docx/text.docx").skip, 1u);
  EXPECT_EQ(find_oracle_check_file(root, "docx/missing.docx").skip, 1u);
}

struct RunOutput {
  bool failed = false;
  std::string out;
  std::string err;
};

// Both captures must be closed before the next call, because gtest allows one open capture per
// stream.
RunOutput run_captured(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                       const FindCheck& check = find_oracle_check_file) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RunOutput output;
  output.failed = run_find_oracle(root, filter, workers, check);
  output.out = testing::internal::GetCapturedStdout();
  output.err = testing::internal::GetCapturedStderr();
  return output;
}

TEST(FindOracle, AFaultingCheckGivesOneLineAndTheOtherFilesRun) {
  // bang-2.docx is listed twice on purpose: repeated entries are checked and counted separately,
  // which gives the "files 2" expected below.
  const std::vector<std::string> index{"docx/bang-2.docx", "docx/van-ban-nhieu-muc.docx", "docx/bang-2.docx"};
  const auto root = corpus_root("find-fault", {"bang-2.docx", "van-ban-nhieu-muc.docx"}, index);
  const FindCheck faulting = [&](const std::filesystem::path& r, std::string_view path) {
    if (path == "docx/van-ban-nhieu-muc.docx") throw OracleFault("kiểm tra hỏng");
    return find_oracle_check_file(r, path);
  };
  // One worker and three must give identical text, so the output may not depend on scheduling.
  for (const std::size_t workers : {1u, 3u}) {
    const RunOutput output = run_captured(root, {}, workers, faulting);
    EXPECT_TRUE(output.failed);
    // The fault line goes to stderr as well as into the report that is printed on stdout.
    EXPECT_EQ(output.err, "PANIC docx/van-ban-nhieu-muc.docx: kiểm tra hỏng\n");
    const auto lines = velm_test_support::lines_of(output.out);
    ASSERT_EQ(lines.size(), 2u) << output.out;
    EXPECT_EQ(lines[0], "PANIC docx/van-ban-nhieu-muc.docx: kiểm tra hỏng");
    // The faulted document adds its failure line but no file count, leaving the two bang-2.docx
    // entries.
    EXPECT_TRUE(lines[1].starts_with("FIND-ORACLE: files 2 (skip 0)")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("· FAIL 1")) << lines[1];
  }
}

TEST(FindOracle, GuardsAndTheFilterExemption) {
  const auto root =
      corpus_root("find-guards", {"bang-2.docx", "van-ban-nhieu-muc.docx"},
                  {"docx/bang-2.docx", "docx/van-ban-nhieu-muc.docx", "../outside.docx", "/abs.docx"});
  const RunOutput whole = run_captured(root, {}, 2);
  const auto lines = velm_test_support::lines_of(whole.out);
  // Two refusals and the summary make three lines; a fourth would mean that a document failed or a
  // guard tripped.
  ASSERT_EQ(lines.size(), 3u) << whole.out;
  EXPECT_EQ(lines[0], "../outside.docx: đường dẫn ra ngoài thư mục corpus — từ chối");
  EXPECT_EQ(lines[1], "/abs.docx: đường dẫn ra ngoài thư mục corpus — từ chối");
  EXPECT_TRUE(whole.failed);

  // A filter that matches nothing still gets a summary, then fails on the file guard, which comes
  // first and has no filter exemption.
  const RunOutput empty = run_captured(root, {std::string("nothing-matches"), {}}, 2);
  EXPECT_TRUE(empty.failed);
  EXPECT_TRUE(empty.out.ends_with("FIND-ORACLE: 0 file đọc được — thước hỏng\n")) << empty.out;

  // A corpus without header or footer parts fails whole, and passes when
  // the run is filtered.
  const auto plain_root = corpus_root("find-plain", {"doan-van-trai.docx"}, {"docx/doan-van-trai.docx"});
  // This document passes the first three guards, so the header and footer guard is the one that
  // reports.
  const RunOutput plain = run_captured(plain_root, {}, 1);
  EXPECT_TRUE(plain.failed);
  EXPECT_TRUE(plain.out.ends_with("FIND-ORACLE: 0 part header/footer đọc được — thước hỏng\n")) << plain.out;
  // The same single document is selected as in the run above; only the presence of a filter
  // changes the verdict.
  const RunOutput filtered = run_captured(plain_root, {std::string("doan-van-trai"), {}}, 1);
  EXPECT_FALSE(filtered.failed) << filtered.out;
  const RunOutput tagged = run_captured(plain_root, {std::nullopt, {"tabs"}}, 1);
  EXPECT_TRUE(tagged.failed) << "the index lists no tags, so nothing is selected";
}

}  // namespace
}  // namespace viewer::oracles

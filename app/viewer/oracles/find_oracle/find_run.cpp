/*
 * Runs a find check over the corpus entries a filter selects and reduces the per-file reports to
 * one pass or fail. run_find_oracle hands find_oracle_job to run_files, sums the reports, then
 * prints the failure lines, the summary and at most one guard line, in that order. A true result
 * means failure, from failure lines or from a measure that stayed at zero.
 */
#include "viewer/oracles/find_oracle/find_run.hpp"

#include <optional>

#include <fmt/format.h>

#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

namespace {

// The first guard whose measure is zero, as its label.
std::optional<std::string> find_guard(const FindReport& total, const CorpusFilter& filter) {
  if (total.files == 0) return "file đọc được";
  if (total.va_hits == 0) return "lượt khớp \"và\"";
  if (total.round_trips == 0) return "file chạy vòng tròn thay–hoàn tác";
  // A narrowed selection may hold no headers or footers, so the two guards below bind whole runs
  // only; the three above bind filtered runs too.
  if (filter.restricts()) return std::nullopt;
  if (total.hf_parts == 0) return "part header/footer đọc được";
  if (total.hf_round_trips == 0) return "file chạy vòng tròn thay header/footer";
  return std::nullopt;
}

}  // namespace

FindReport find_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                           const FindCheck& check) {
  // A refused path becomes a failure line, not a skip, so one such index entry fails the run.
  if (!is_contained_corpus_path(entry.path)) {
    return find_report_with_line(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path, [&] { return check(root, entry.path); }, find_report_with_line);
}

bool run_find_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                     const FindCheck& check) {
  const auto reports = run_files<FindReport>(
      root, filter, workers, [&](const CorpusEntry& entry) { return find_oracle_job(root, entry, check); });
  if (!reports) return true;
  FindReport total;
  for (const FindReport& report : *reports) total += report;
  for (const std::string& line : total.failures) fmt::print("{}\n", line);
  fmt::print(
      "FIND-ORACLE: files {} (skip {}) · hits {} · và {} · vòng-tròn {} file · hf-bytes {} · hf-rel {} vs "
      "hf-part {} "
      "({} file rel>part) · hf-thay {} (bỏ qua {}) · hf-vòng-tròn {} file · FAIL {}\n",
      total.files, total.skip, total.hits, total.va_hits, total.round_trips, total.hf_bytes, total.hf_rels,
      total.hf_parts, total.rel_over_part_files, total.hf_replaced, total.hf_skipped, total.hf_round_trips,
      total.failures.size());
  // With no failure lines, a zero measure still fails the run.
  if (const auto label = find_guard(total, filter)) {
    fmt::print("FIND-ORACLE: 0 {} — thước hỏng\n", *label);
    return true;
  }
  return !total.failures.empty();
}

}  // namespace viewer::oracles

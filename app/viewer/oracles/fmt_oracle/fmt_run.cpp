/*
 * Folds the per-file reports of the format check into one total, turns that total into summary
 * lines and decides whether the run failed. run_fmt_oracle drives it: run_files calls the job for
 * the corpus entries, the reports are folded in the order returned, the kept failure lines are
 * printed, then the verdict lines. Besides real failures, a total in which nothing was compared
 * also fails, so an empty measurement cannot pass as a success.
 */
#include "viewer/oracles/fmt_oracle/fmt_run.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "velm_base/env_switch.hpp"
#include "viewer/oracles/fmt_oracle/fmt_file.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

void fold_fmt_report(FmtFileReport& total, const FmtFileReport& file) {
  total.regions += file.regions;
  total.applied += file.applied;
  total.refused += file.refused;
  total.ppr_applied += file.ppr_applied;
  total.ppr_refused += file.ppr_refused;
  total.ppr_compared += file.ppr_compared;
  total.headings_generated += file.headings_generated;
  total.mark_compared += file.mark_compared;
  total.mark_fields_matched += file.mark_fields_matched;
  total.mutant_mark_compared += file.mutant_mark_compared;
  total.multi_font += file.multi_font;
  total.multi_size += file.multi_size;
  for (const auto& [name, count] : file.refusals) total.refusals[name] += count;
  total.failure_count += file.failure_count;
  total.files += file.files;
  total.skipped += file.skipped;
  total.failures.insert(total.failures.end(), file.failures.begin(), file.failures.end());
  // Lines are cut but failure_count is not: two reports of 30 failures leave 40 lines and a count
  // of 60. Lines folded earlier win, so the fold order decides which are kept.
  if (total.failures.size() > kFmtKeptLines) total.failures.resize(kFmtKeptLines);
}

FmtVerdict fmt_verdict(const FmtFileReport& t, bool mutant) {
  FmtVerdict verdict;
  // With no regions the divisor becomes 1, so zero counts print as 0.0% instead of dividing zero
  // by zero.
  const double d = t.regions == 0 ? 1.0 : static_cast<double>(t.regions);
  verdict.lines.push_back(
      fmt::format("FMT-ORACLE: files {} (skip {}) · vùng {} (áp {}, từ chối {}) · vùng nhiều font {} "
                  "({:.1f}%) · nhiều cỡ {} "
                  "({:.1f}%) · FAIL {} (mẫu {}/40)",
                  t.files, t.skipped, t.regions, t.applied, t.refused, t.multi_font,
                  100.0 * static_cast<double>(t.multi_font) / d, t.multi_size,
                  100.0 * static_cast<double>(t.multi_size) / d, t.failure_count, t.failures.size()));
  std::vector<std::string> refusals;
  for (const auto& [name, count] : t.refusals) refusals.push_back(fmt::format("{} {}", name, count));
  verdict.lines.push_back(fmt::format("FMT-ORACLE: từ chối theo ca — {}", fmt::join(refusals, " · ")));
  verdict.lines.push_back(fmt::format(
      "FMT-ORACLE pPr: áp {} · từ chối {} · đoạn đối chiếu đủ 10 trường {} · sinh định nghĩa Tiêu đề {}",
      t.ppr_applied, t.ppr_refused, t.ppr_compared, t.headings_generated));
  verdict.lines.push_back(
      fmt::format("FMT-ORACLE pPr/rPr (Task 9, dấu đoạn): đoạn tron-doan đối chiếu {} · trường khớp {} · "
                  "dưới mutant đối chiếu "
                  "KHÔNG-mirror {}",
                  t.mark_compared, t.mark_fields_matched, t.mutant_mark_compared));
  // The first guard that applies wins, and at most one line is added. A wholly empty total
  // therefore reports the missing pPr comparisons, not the missing regions. The mark guard looks
  // at the counter of the current mode, because a mutant run fills mutant_mark_compared and leaves
  // mark_compared at zero.
  std::optional<std::string> guard;
  if (t.ppr_compared == 0) {
    guard = "FMT-ORACLE: nhánh pPr đối chiếu được 0 đoạn — thước hỏng";
  } else if (!mutant && t.mark_compared == 0) {
    guard = "FMT-ORACLE: nhánh pPr/rPr dấu đoạn đối chiếu được 0 đoạn — thước hỏng";
  } else if (mutant && t.mutant_mark_compared == 0) {
    guard = "FMT-ORACLE: nhánh pPr/rPr dấu đoạn (mutant) đối chiếu được 0 đoạn — thước hỏng";
  } else if (t.regions == 0) {
    guard = "FMT-ORACLE: 0 vùng đo được — thước hỏng (root sai? --only gõ nhầm?)";
  }
  if (guard) {
    verdict.lines.push_back(*guard);
    verdict.failed = true;
  } else {
    verdict.failed = t.failure_count > 0;
  }
  return verdict;
}

bool fmt_mutant_from_env() { return velm_base::env_switch_set(velm_base::EnvSwitch::FmtOracleMutant); }

bool run_fmt_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                    bool mutant, const FmtJob& job) {
  const auto reports = run_files<FmtFileReport>(root, filter, workers, [&](const CorpusEntry& entry) {
    // An empty std::function tests false, which selects the real per-file job.
    return job ? job(entry) : fmt_oracle_job(root, entry, mutant);
  });
  // No reports from run_files counts as a failed run, and no summary is printed here.
  if (!reports) return true;
  FmtFileReport total;
  for (const FmtFileReport& report : *reports) fold_fmt_report(total, report);
  for (const std::string& line : total.failures) fmt::print("{}\n", line);
  const FmtVerdict verdict = fmt_verdict(total, mutant);
  for (const std::string& line : verdict.lines) fmt::print("{}\n", line);
  return verdict.failed;
}

}  // namespace viewer::oracles

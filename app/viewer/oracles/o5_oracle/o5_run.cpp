/*
 * Runs the golden-lines check over the selected entries and turns the results into one exit code.
 * `run_o5_oracle` gives each entry to `o5_oracle_job` through `run_files`, then prints the report
 * lines, adds up their counters and compares the overall page rate with the gate. Entries without
 * a report are left out of both the output and the sums. The boundary differences of the reports
 * are joined into one list first, because percentiles of single files could not be combined
 * afterwards.
 */
#include "viewer/oracles/o5_oracle/o5_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "velm_layout/line.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

namespace {

float percentile_at(const std::vector<float>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(std::trunc(static_cast<double>(sorted.size() - 1) * q));
  return sorted[index];
}

// IEEE total order of 32-bit floats.
bool total_less(float a, float b) {
  auto key = [](float v) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // For a negative float the mask is 0x7fffffff, which flips every bit but the sign, so a larger
    // magnitude gets a smaller key; for a positive one it is 0. Unlike `<` on floats, the keys
    // also order NaN, which `std::sort` needs for a valid comparison.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
  };
  return key(a) < key(b);
}

}  // namespace

std::optional<O5FileReport> o5_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                                          const O5Check& check) {
  const auto faulted = [](std::string line) -> std::optional<O5FileReport> {
    O5FileReport report;
    report.line = std::move(line);
    report.page_total = 1;
    return report;
  };
  // Tested before `check` is called, so a refused path never reaches it.
  if (!is_contained_corpus_path(entry.path)) {
    return faulted(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path, [&] { return check(root, entry); }, faulted);
}

BoundaryPercentiles boundary_percentiles(std::vector<float>& deltas) {
  std::sort(deltas.begin(), deltas.end(), total_less);
  return {percentile_at(deltas, 0.1), percentile_at(deltas, 0.5), percentile_at(deltas, 0.9)};
}

std::uint8_t run_o5_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                           const O5Options& options, const O5Check& check) {
  // A process flag, set before any worker starts, instead of an environment
  // variable written while other threads may read the environment.
  if (options.count_cuts) velm_layout::set_cut_counting(true);
  const auto reports = run_files<std::optional<O5FileReport>>(
      root, filter, workers, [&](const CorpusEntry& entry) { return o5_oracle_job(root, entry, check); });
  if (!reports) return 1;
  O5FileReport total;
  // Counts are summed rather than rates averaged, so a document weighs as much as its graded
  // lines: 1/1 and 0/9 together give 10%, not 50%.
  for (const auto& report : *reports) {
    if (!report) continue;
    fmt::print("{}\n", report->line);
    total.page_total += report->page_total;
    total.page_hits += report->page_hits;
    total.gap_total += report->gap_total;
    total.gap_hits += report->gap_hits;
    total.engine_lines += report->engine_lines;
    total.boundary_deltas.insert(total.boundary_deltas.end(), report->boundary_deltas.begin(),
                                 report->boundary_deltas.end());
  }
  const std::size_t n = total.boundary_deltas.size();
  const BoundaryPercentiles p = boundary_percentiles(total.boundary_deltas);
  // The divisor is at least 1, so 0/0 gives 0 instead of NaN.
  const auto ratio = [](std::uint64_t a, std::uint64_t b) {
    return static_cast<double>(a) / static_cast<double>(std::max<std::uint64_t>(b, 1));
  };
  const double page_rate = ratio(total.page_hits, total.page_total);
  fmt::print(
      "O5 v1 (body): page {}/{} = {:.1f}% · gap {}/{} = {:.1f}% · biên-đoạn n={} p10={:.0f} p50={:.0f} "
      "p90={:.0f}tw (gate ≥{:.1f}%) · phủ {}/{} dòng engine = {:.1f}%\n",
      total.page_hits, total.page_total, 100.0 * page_rate, total.gap_hits, total.gap_total,
      100.0 * ratio(total.gap_hits, total.gap_total), n, p.p10, p.p50, p.p90, 100.0 * options.gate,
      total.page_total, total.engine_lines, 100.0 * ratio(total.page_total, total.engine_lines));
  if (velm_layout::cut_counting()) {
    const velm_layout::LongWordCutCounts cuts = velm_layout::long_word_cut_counts();
    fmt::print("VELM_CUT_DBG (true-long, fits-full-line) = ({}, {})\n", cuts.true_long, cuts.fits_full_line);
  }
  // Standard output is flushed before the message below goes to standard error, so the summary
  // comes first when both end in the same place.
  std::fflush(stdout);
  if (total.page_total == 0) {
    fmt::print(stderr, "O5: không chấm được dòng nào (thiếu golden/lines? parse hỏng?)\n");
    return (options.gate > 0 || std::isnan(options.gate)) ? 1 : 0;
  }
  // A rate equal to the gate passes. Every comparison with NaN is false, so a NaN gate needs its
  // own test to fail the run.
  return (page_rate < options.gate || std::isnan(options.gate)) ? 1 : 0;
}

}  // namespace viewer::oracles

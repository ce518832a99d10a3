/*
 * Runs the numbering check over the selected corpus entries and turns the summed counts into
 * printed lines and an exit code. Index entries go through run_jobs, whose jobs yield optional
 * reports, and these are added into one total before any result is printed. The jobs share one
 * context with the root and a borrowed trace sink, which is closed only after the gates are
 * judged. Detail lines and gate failures go to stderr, the summary to stdout.
 */
#include "viewer/oracles/num_oracle/num_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>
#include <velm_base/number.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

std::optional<NumFileReport> num_oracle_job(const NumJobCtx& ctx, const CorpusEntry& entry,
                                            const NumCheck& check) {
  // One item with the ok counts left at zero enters the same denominators as a measured marker, so
  // a faulted file lowers both match rates instead of dropping out of them.
  const auto faulted = [](std::string line) -> std::optional<NumFileReport> {
    NumFileReport report;
    report.miss_files.push_back(std::move(line));
    report.files = 1;
    report.items = 1;
    return report;
  };
  // Tested before the check is called, so an entry that leads out of the corpus is reported
  // without reaching it.
  if (!is_contained_corpus_path(entry.path)) {
    return faulted(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path, [&] { return check(ctx, entry); }, faulted);
}

float sorted_percentile(const std::vector<float>& sorted, double q) {
  if (sorted.empty()) return 0;
  // The cap matters for q = 1: ten values give floor(10) = 10, one past the last index, and min
  // brings it back to 9.
  const auto at = static_cast<std::size_t>(std::floor(static_cast<double>(sorted.size()) * q));
  return sorted[std::min(at, sorted.size() - 1)];
}

std::uint8_t run_num_oracle(const std::filesystem::path& root, const CorpusFilter& filter,
                            std::size_t workers, const NumOptions& options, const NumCheck& check) {
  auto entries = read_corpus_index(root, filter);
  if (!entries) {
    fmt::print(stderr, "{}\n", kIndexUnreadableLine);
    return 1;
  }
  std::unique_ptr<TraceSink> trace;
  // Without the switch the sink is not created and the jobs see a null trace pointer.
  if (const char* file = velm_base::env_switch_value(velm_base::EnvSwitch::NumberTrace); file != nullptr) {
    trace = std::make_unique<TraceSink>(std::filesystem::path(file));
  }
  const NumJobCtx ctx{root, trace.get()};
  const auto reports = run_jobs<std::optional<NumFileReport>>(
      *entries, workers, [&](const CorpusEntry& entry) { return num_oracle_job(ctx, entry, check); });
  NumFileReport total;
  for (auto report : reports) {
    // An empty optional adds nothing, neither a file nor an item.
    if (report) total += std::move(*report);
  }
  // Counts are kept apart from these lists, so cutting them does not move the rates. With the
  // default dump of 0 both lists end up empty.
  const auto cut = [&](std::vector<std::string>& lines) {
    if (lines.size() > options.dump) lines.resize(static_cast<std::size_t>(options.dump));
  };
  cut(total.miss_lines);
  cut(total.ok_lines);
  for (const std::string& line : total.miss_lines) fmt::print(stderr, "{}\n", line);
  for (const std::string& line : total.ok_lines) fmt::print(stderr, "{}\n", line);

  const auto percent = [](std::uint64_t a, std::uint64_t b) {
    return b == 0 ? 0.0 : static_cast<double>(a) * 100.0 / static_cast<double>(b);
  };
  // Both gated rates divide by items, so a marker with no golden line counts against each of them.
  const double text_match = percent(total.text_ok, total.items);
  const double x_match = percent(total.x_ok_all, total.items);
  fmt::print(
      "files {}, items {}, text_ok {}, x_ok_all {} (mẫu số items), text_match {:.1f}%, x_match {:.1f}%, "
      "fallback {}\n",
      total.files, total.items, total.text_ok, total.x_ok_all, text_match, x_match, total.fallback);
  fmt::print("x_match_given_text (mẫu số text_ok_n, KHÔNG gác ngưỡng, chỉ pháp y): {}/{} = {:.1f}%\n",
             total.x_ok_given_text, total.text_ok, percent(total.x_ok_given_text, total.text_ok));
  fmt::print("skipped: no-direct-numPr {}, cell/header-only {}\n", total.no_direct_numpr,
             total.cell_header_only);
  fmt::print("text-miss breakdown: no-golden-line-by-text {}, line-found-text-wrong {}\n",
             total.no_golden_line_by_text, total.line_found_text_wrong);
  std::vector<float> same_page;
  // A vertical distance means something only within one page, so samples from differing pages show
  // up just in the total beside the count.
  for (const auto& [same, dy] : total.y_samples) {
    if (same) same_page.push_back(dy);
  }
  const auto by_value = [](float a, float b) { return a < b; };
  std::sort(same_page.begin(), same_page.end(), by_value);
  fmt::print(
      "y-axis (thông tin, KHÔNG gác — trục O5): same-page {}/{}, dy(same-page) p10/p50/p90 = "
      "{:.0f}/{:.0f}/{:.0f} tw\n",
      same_page.size(), total.y_samples.size(), sorted_percentile(same_page, 0.1),
      sorted_percentile(same_page, 0.5), sorted_percentile(same_page, 0.9));
  std::vector<float> dx_abs;
  // Absolute values keep left and right offsets from cancelling out in the percentiles.
  for (float dx : total.dx_samples) dx_abs.push_back(std::fabs(dx));
  std::sort(dx_abs.begin(), dx_abs.end(), by_value);
  fmt::print("|dx| (token marker golden − x0 engine, n={}): p50/p90/p99 = {:.0f}/{:.0f}/{:.0f} tw\n",
             dx_abs.size(), sorted_percentile(dx_abs, 0.5), sorted_percentile(dx_abs, 0.9),
             sorted_percentile(dx_abs, 0.99));
  // Pushes the summary out before the stderr lines that follow, so they keep their order when both
  // streams share one destination.
  std::fflush(stdout);
  if (!total.miss_files.empty()) {
    fmt::print(stderr, "--- file có miss (text hoặc x < 100%) ---\n");
    for (const std::string& line : total.miss_files) fmt::print(stderr, "  {}\n", line);
  }
  std::uint8_t code = 0;
  // Judged first because thresholds of 0 would let an empty run pass: its rates are 0.0, which is
  // not below 0.
  if (total.items == 0) {
    fmt::print(stderr, "num-oracle: 0 marker nào được đo — --root/--only sai?\n");
    code = 1;
  } else if (text_match < options.min_text || x_match < options.min_x) {
    fmt::print(stderr, "num-oracle: DƯỚI NGƯỠNG (text {:.1f}%<{} hoặc x {:.1f}%<{})\n", text_match,
               velm_base::format_shortest(options.min_text), x_match,
               velm_base::format_shortest(options.min_x));
    code = 1;
  }
  if (trace) trace->close();
  return code;
}

}  // namespace viewer::oracles

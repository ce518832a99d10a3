/*
 * Runs the selection check over the corpus and decides whether the mode failed. The index is read
 * first, then the fuzz targets are chosen, then one job per entry returns its own report; the
 * reports are summed only after the jobs are done, so the jobs share nothing they write to here.
 * The check-box fixtures are measured last and folded into the same totals, which feed the summary
 * line and the gates.
 */
#include "viewer/oracles/sel_oracle/sel_run.hpp"

#include <optional>

#include <fmt/format.h>
#include <velm_doc/doc.hpp>

#include "viewer/doc_state/load.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"
#include "viewer/oracles/sel_oracle/sel_check.hpp"
#include "viewer/oracles/sel_oracle/sel_checkbox.hpp"

namespace viewer::oracles {

namespace {

// The files counter stays 0, so an entry that ends here counts as a failure but not as a checked
// document.
SelReport report_with_line(std::string line) {
  SelReport report;
  report.fail_count = 1;
  report.failures.push_back(std::move(line));
  return report;
}

// A file that fails at any step, from reading to building the document, gives false, so it is
// passed over as a fuzz target without being reported here.
bool has_paragraph(const std::filesystem::path& file) {
  auto bytes = doc_state::read_package_file(file);
  if (!bytes) return false;
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (!loaded) return false;
  const auto doc = doc_state::doc_from_loaded(*loaded);
  return doc && velm_doc::para_count(*doc) > 0;
}

}  // namespace

std::filesystem::path sel_fixture_dir() { return VELM_SEL_FIXTURE_DIR; }

std::set<std::string> choose_fuzz_targets(const std::filesystem::path& root,
                                          const std::vector<CorpusEntry>& entries) {
  std::set<std::string> targets;
  for (const CorpusEntry& entry : entries) {
    // Tested before the next file is loaded, so no further document is opened once eight are
    // found. A path listed twice takes one place, since the targets are a set.
    if (targets.size() >= kMaxFuzzTargets) break;
    // Must come before has_paragraph, which opens the file: a path leading out of the corpus is
    // not read.
    if (!is_contained_corpus_path(entry.path)) continue;
    if (has_paragraph(corpus_file(root, entry.path))) targets.insert(entry.path);
  }
  return targets;
}

SelReport sel_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry, std::uint64_t ops,
                         const std::set<std::string>& fuzz, const SelCheck& check) {
  if (!is_contained_corpus_path(entry.path)) {
    return report_with_line(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  const bool fuzzed = fuzz.contains(entry.path);
  return run_contained(
      entry.path, [&] { return check(root, entry.path, ops, fuzzed); }, report_with_line);
}

bool run_sel_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                    const SelRunOptions& options, const SelCheck& check) {
  const auto entries = read_corpus_index(root, filter);
  // Without an index there is nothing to measure, so the mode fails before any document is loaded.
  if (!entries) {
    fmt::print(stderr, "{}\n", kIndexUnreadableLine);
    return true;
  }
  // Complete before the jobs start; they hold it by const reference and only look paths up.
  const std::set<std::string> fuzz = choose_fuzz_targets(root, *entries);
  const std::vector<SelReport> reports = run_jobs<SelReport>(
      *entries, workers,
      [&](const CorpusEntry& entry) { return sel_oracle_job(root, entry, options.ops, fuzz, check); });
  SelReport total;
  std::vector<std::string> lines;
  for (const SelReport& report : reports) {
    add_counters(total, report);
    lines.insert(lines.end(), report.failures.begin(), report.failures.end());
    // Trims the merged list after each report: 45 reports with one line each leave the first 40,
    // while fail_count still reaches 45.
    if (lines.size() > kSelLinesPerFile) lines.resize(kSelLinesPerFile);
  }
  for (const char* fixture : {"checkbox.docx", "checkbox-windows.docx"}) {
    auto state = load_and_layout(options.fixtures / fixture, fixture);
    if (!state) {
      // A fixture that does not load is only counted as skipped; if no other box was tried, the
      // check-box gate below fails the run.
      total.skipped += 1;
      continue;
    }
    SelReport boxes;
    sel_checkbox_check(*state, fixture, boxes);
    total.checkbox_tried += boxes.checkbox_tried;
    total.checkbox_ok += boxes.checkbox_ok;
    total.fail_count += boxes.fail_count;
    // Added after the trimming loop, so a list already filled by corpus failures cannot push out
    // the fixture lines.
    lines.insert(lines.end(), boxes.failures.begin(), boxes.failures.end());
  }
  for (const std::string& line : lines) fmt::print("{}\n", line);
  fmt::print(
      "SEL-ORACLE: files {} (skip {}) · round-trip {} điểm · bấm-quá-cuối-dòng {} điểm · danh-tính {} file · "
      "br-danh-tính {} điểm · checkbox {}/{} ô · fuzz {} op (từ chối hợp lệ {}, trong đó "
      "dán-đa-dòng-qua-bảng {}) · "
      "phím-bảng {} op · ô-bảng {} cặp/{} tâm · dòng chồng nhau {} ở {} file · FAIL {} (mẫu {}/40)\n",
      total.files, total.skipped, total.round_trip_points, total.past_end_points, total.identity_files,
      total.break_identity_points, total.checkbox_ok, total.checkbox_tried, total.fuzz_ops,
      total.valid_refusals, total.multiline_paste_across_table, total.table_key_ops, total.cell_pairs,
      total.cell_centres, total.overlapping_lines, total.files_with_overlap, total.fail_count, lines.size());
  // A zero count means that a kind of check never ran, and zero failures would then prove nothing.
  // The conditions are tried in order and only the first that holds is printed; it fails the run
  // even when fail_count is 0.
  const std::optional<const char*> gate =
      total.break_identity_points == 0 ? std::optional("SEL-ORACLE: 0 điểm br-danh-tính — thước hỏng")
      : total.past_end_points == 0 ? std::optional("SEL-ORACLE: 0 điểm bấm-quá-cuối-dòng — thước hỏng")
      : total.checkbox_tried == 0 ? std::optional("SEL-ORACLE: 0 ô checkbox thử được — thước hỏng")
      : total.table_key_ops == 0 ? std::optional("SEL-ORACLE: 0 op phím-bảng — thước hỏng")
      : total.cell_pairs == 0 || total.cell_centres == 0
          ? std::optional("SEL-ORACLE: 0 cặp/tâm ô bảng — thước hỏng")
          : std::nullopt;
  if (gate) {
    fmt::print("{}\n", *gate);
    return true;
  }
  return total.fail_count > 0;
}

bool run_sel_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                    std::uint64_t ops) {
  return run_sel_oracle(root, filter, workers, SelRunOptions{ops, sel_fixture_dir()}, sel_oracle_check_file);
}

}  // namespace viewer::oracles

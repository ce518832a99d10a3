/*
 * Measures whether relaying out only what an edit changed gives the same result as laying out the
 * whole document again. One job loads a document and runs the script over it; after each accepted
 * edit the change record is taken, a candidate layout is made from the previous one, and a
 * from-scratch layout is compared with it. The candidate then becomes the previous layout of the
 * next edit, so the edits form one chain. Per-file reports are finally summed into tallies by edit
 * name and printed, and the return value says whether the mode failed.
 */
#include "viewer/oracles/incr_oracle/incr_check.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <velm_doc/dirty.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "velm_layout/incr.hpp"
#include "viewer/oracles/incr_oracle/layout_diff.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"

namespace viewer::oracles {

namespace {

struct Relaid {
  velm_layout::DocLayout layout;
  bool incremental = false;
};

// The relayout the application makes after an edit, with the change record
// already taken: a full layout when the document asks for one, else the
// incremental one from `previous` over the kept blocks.
Relaid relayout_after_edit(doc_state::DocState& state, std::optional<velm_doc::DirtyRange> dirty, bool full,
                           velm_layout::DocLayout previous) {
  velm_doc::Doc& doc = *state.doc;
  const velm_layout::LayoutParts parts = state.layout_parts();
  if (full || !state.blocks) {
    state.blocks = velm_layout::doc_blocks(doc);
    return {velm_layout::layout_doc_blocks(state.ctx, doc, *state.blocks, parts, state.footnotes), false};
  }
  // The kept blocks must be brought up to date first, because the incremental layout below reads
  // them instead of walking the document itself.
  velm_layout::refresh_doc_blocks(*state.blocks, doc, dirty);
  std::optional<velm_layout::ChangedBlocks> changed;
  if (dirty) changed = velm_layout::ChangedBlocks{dirty->first, dirty->old_count, dirty->new_count};
  // `previous` is consumed here. The returned flag, not the choice of this branch, decides whether
  // the edit counts as incremental.
  velm_layout::RelayoutResult result =
      velm_layout::relayout_incremental(state.ctx, doc.xml, state.blocks->blocks, &state.blocks->cells,
                                        changed, std::move(previous), parts, state.footnotes);
  return {std::move(result.layout), result.incremental};
}

void add_failure(IncrReport& report, std::string line) {
  report.failures.push_back(std::move(line));
  report.failed = true;
}

IncrReport report_with_line(std::string line) {
  IncrReport report;
  add_failure(report, std::move(line));
  return report;
}

}  // namespace

std::optional<IncrReport> incr_oracle_check_file(const std::filesystem::path& root, std::string_view path,
                                                 const std::vector<ScriptOp>& script) {
  std::unique_ptr<doc_state::DocState> state = load_and_layout(corpus_file(root, path), std::string(path));
  if (!state || state->doc->slots.empty() || velm_doc::para_count(*state->doc) == 0) return std::nullopt;
  velm_doc::Doc& doc = *state->doc;
  // Must run before the first edit, since the script's positions refer to the unedited document.
  ScriptState cells = prepare_script_state(doc);
  // Loading leaves no change behind; anything left would be an edit's.
  (void)velm_doc::take_dirty(doc);
  // A flag left set here would make the first accepted edit take the full path and be tallied as a
  // full reset.
  doc.needs_full_relayout = false;

  IncrReport report;
  for (const ScriptOp& op : script) {
    const std::string name(op.name);
    // A refused edit has to leave the document unchanged, so a change record after a refusal is a
    // failure. Taking the record also empties it, which keeps it from being charged to the next
    // edit. No layout is made for a refusal.
    if (!op.edit(doc, cells)) {
      report.refused[name] += 1;
      if (velm_doc::take_dirty(doc)) {
        add_failure(report, fmt::format("{} [{}] op fail nhưng để lại dirty", path, name));
      }
      continue;
    }
    report.accepted[name] += 1;
    // Cleared once reported; otherwise the same defect would be reported again under each later
    // accepted edit.
    if (cells.message) {
      add_failure(report, fmt::format("{} [{}] {}", path, name, *cells.message));
      cells.message.reset();
    }
    doc_state::sync_for_relayout(*state);
    const std::optional<velm_doc::DirtyRange> dirty = velm_doc::take_dirty(doc);
    // Read and cleared before the relayout, so that one edit's request for a full layout does not
    // force the following edits onto the full path too.
    const bool full = doc.needs_full_relayout;
    doc.needs_full_relayout = false;
    if (full) report.full_reset[name] += 1;
    // The previous layout is moved out here and `state->layout` is filled again only after the
    // comparison, so nothing in between may rely on its contents.
    Relaid candidate = relayout_after_edit(*state, dirty, full, std::move(state->layout));
    if (candidate.incremental) {
      report.incremental_ops[name] += 1;
      report.incremental += 1;
      // With the mutant on, the last line of an incremental result is shifted by 1, a planted
      // error that the comparison below has to report.
      if (mutant_on(kIncrMutant) && !candidate.layout.lines.empty()) candidate.layout.lines.back().top += 1;
    }
    // Built from the document and not from `state->blocks`, so a block that was refreshed wrongly
    // shows up as a difference as well.
    const velm_layout::DocLayout reference =
        velm_layout::layout_document(state->ctx, doc, state->layout_parts(), state->footnotes);
    if (const auto difference = first_layout_difference(candidate.layout, reference)) {
      add_failure(report, fmt::format("{} [{}] LỆCH: {} (incr={})", path, name, *difference,
                                      candidate.incremental ? "true" : "false"));
    }
    // The candidate is kept, not the reference: an error that one incremental step leaves behind
    // can still surface after a later edit.
    state->layout = std::move(candidate.layout);
    // Refused edits never get here, so `ops` counts accepted edits only and is the base of the
    // incremental percentage.
    report.ops += 1;
  }
  return report;
}

std::optional<IncrReport> incr_oracle_check_file(const std::filesystem::path& root, std::string_view path) {
  // Built once, on first use, which the language makes thread-safe. What differs between files
  // lives in the ScriptState of each call, so the list itself can be shared.
  static const std::vector<ScriptOp> script = edit_script();
  return incr_oracle_check_file(root, path, script);
}

std::optional<IncrReport> incr_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                                          const IncrCheck& check) {
  // Tested before the check gets the path. The refusal is a failed report and not an empty result,
  // so the entry counts as a failure instead of a skip.
  if (!is_contained_corpus_path(entry.path)) {
    return report_with_line(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
  }
  return run_contained(
      entry.path, [&] { return check(root, entry.path); },
      [](std::string line) { return std::optional<IncrReport>(report_with_line(std::move(line))); });
}

namespace {

void add_tally(OpTally& into, const OpTally& from) {
  for (const auto& [name, count] : from) into[name] += count;
}

// Looks the name up without inserting it; an edit that was never tallied gives 0.
std::uint32_t tally_of(const OpTally& tally, std::string_view name) {
  const auto found = tally.find(name);
  return found == tally.end() ? 0 : found->second;
}

bool ends_with(std::string_view text, std::string_view tail) {
  // The size test must come first: with a shorter text the subtraction would wrap around and
  // substr would throw.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool run_incr_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                     const IncrCheck& check) {
  const auto results = run_files<std::optional<IncrReport>>(
      root, filter, workers, [&](const CorpusEntry& entry) { return incr_oracle_job(root, entry, check); });
  // Having no results at all counts as a failed run.
  if (!results) return true;
  std::uint32_t files = 0;
  std::uint32_t skip = 0;
  std::uint32_t fail = 0;
  std::uint64_t ops = 0;
  std::uint64_t incremental = 0;
  OpTally refused, accepted, full_reset, incremental_ops;
  for (const auto& result : *results) {
    if (!result) {
      ++skip;
      continue;
    }
    ++files;
    for (const std::string& line : result->failures) fmt::print("{}\n", line);
    ops += result->ops;
    add_tally(refused, result->refused);
    add_tally(accepted, result->accepted);
    add_tally(full_reset, result->full_reset);
    add_tally(incremental_ops, result->incremental_ops);
    incremental += result->incremental;
    // Counts files, not failure lines: a document with five differences adds 1.
    if (result->failed) ++fail;
  }
  // Skipped files do not count, so a filter that matches nothing but skipped documents fails the
  // mode as well.
  if (files == 0) {
    fmt::print(stderr, "incr-oracle: 0 file khớp (--only sai?) — thước hỏng\n");
    return true;
  }
  if (!refused.empty()) {
    std::vector<std::string> entries;
    for (const auto& [name, count] : refused) entries.push_back(fmt::format("{}={}", name, count));
    fmt::print("INCR-ORACLE op từ chối theo tag: {}\n", fmt::join(entries, " "));
  }
  std::vector<std::string> src, fresh, nested;
  std::uint32_t total = 0;
  std::uint32_t reset = 0;
  for (const auto& [name, count] : accepted) {
    const auto& names = table_command_names();
    if (std::find(names.begin(), names.end(), std::string_view(name)) == names.end()) continue;
    // Counts are summed by name over all files, and repeated cases share a name. Five accepted
    // "del-row", three of them with a full layout and two incremental, read
    // "del-row=5(incr=2,full=3)".
    const std::uint32_t full = tally_of(full_reset, name);
    const std::string entry =
        fmt::format("{}={}(incr={},full={})", name, count, tally_of(incremental_ops, name), full);
    if (ends_with(name, "-nested")) {
      nested.push_back(entry);
    } else if (ends_with(name, "-src")) {
      src.push_back(entry);
    } else {
      fresh.push_back(entry);
    }
    total += count;
    reset += full;
  }
  if (!src.empty() || !fresh.empty() || !nested.empty()) {
    const auto group = [](const std::vector<std::string>& entries) {
      return entries.empty() ? std::string("(none)") : fmt::format("{}", fmt::join(entries, " "));
    };
    fmt::print("INCR-ORACLE op TableCmd thành công — Src: {} | New (bảng): {} | Nested: {}\n", group(src),
               group(fresh), group(nested));
    // After a full reset both layouts are computed from scratch, so their agreement proves little.
    // The printed note says this and points to the cell count check made after the table commands
    // as the real guard.
    fmt::print(
        "INCR-ORACLE TableCmd full-reset={}/{} (đi incremental={}) — incr≡full LÀ TAUTOLOGY cho op "
        "full-reset "
        "(rule breaker-per-file-diff §5); lưới thật là oracle danh tính ô, không phải phép so layout này\n",
        reset, total, total - reset);
  }
  // The lower bound of 1 avoids a division by zero when every edit was refused. With 3 incremental
  // relayouts out of 4 edits the share is 75.0.
  const double share =
      static_cast<double>(incremental) * 100.0 / static_cast<double>(std::max<std::uint64_t>(ops, 1));
  fmt::print("INCR-ORACLE: files {} (skip {}) · FAIL {} · ops {} · đi incremental {} ({:.1f}%)\n", files,
             skip, fail, ops, incremental, share);
  return fail > 0;
}

}  // namespace viewer::oracles

/*
 * Collects the outcome of selection checks and turns a document position into a caret rectangle. A
 * rectangle is found by picking a line from the layout held in the state and then measuring the x
 * on that line, so the layout must match the text being asked about.
 */
#include "viewer/oracles/sel_oracle/sel_report.hpp"

#include "velm_layout/caret.hpp"

namespace viewer::oracles {

void push_failure(SelReport& report, std::string line) {
  report.fail_count += 1;
  // The count is raised before the cap is tested: the 41st failure makes fail_count 41 while the
  // list stays at 40 lines.
  if (report.failures.size() < kSelLinesPerFile) report.failures.push_back(std::move(line));
}

void add_counters(SelReport& into, const SelReport& from) {
  into.round_trip_points += from.round_trip_points;
  into.past_end_points += from.past_end_points;
  into.fuzz_ops += from.fuzz_ops;
  into.valid_refusals += from.valid_refusals;
  into.overlapping_lines += from.overlapping_lines;
  into.multiline_paste_across_table += from.multiline_paste_across_table;
  into.break_identity_points += from.break_identity_points;
  into.checkbox_tried += from.checkbox_tried;
  into.checkbox_ok += from.checkbox_ok;
  into.table_key_ops += from.table_key_ops;
  into.cell_pairs += from.cell_pairs;
  into.cell_centres += from.cell_centres;
  into.fail_count += from.fail_count;
  into.files += from.files;
  into.skipped += from.skipped;
  into.files_with_overlap += from.files_with_overlap;
  into.identity_files += from.identity_files;
}

float caret_x_on_line(const doc_state::DocState& state, const velm_layout::LineBox& line, std::uint32_t offset) {
  return velm_layout::caret_x(state.ctx.fonts, line, offset);
}

std::optional<std::size_t> caret_line_of(const doc_state::DocState& state, std::size_t para,
                                         std::uint32_t offset) {
  std::optional<std::size_t> last;
  const auto& lines = state.layout.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].para_key != para) continue;
    // Both ends are inclusive, so an offset shared by two lines goes to the earlier one: with [0,
    // 5] and [5, 9], offset 5 gives the first.
    if (lines[i].first_char <= offset && offset <= lines[i].end_char) return i;
    // Kept for an offset that no line of the paragraph holds, such as one past its end.
    last = i;
  }
  return last;
}

std::optional<CaretBox> caret_rect_at(const doc_state::DocState& state, std::size_t para,
                                      std::uint32_t offset) {
  const auto index = caret_line_of(state, para, offset);
  if (!index) return std::nullopt;
  const velm_layout::LineBox& line = state.layout.lines[*index];
  return CaretBox{line.page, caret_x_on_line(state, line, offset), line.top, line.height};
}

}  // namespace viewer::oracles

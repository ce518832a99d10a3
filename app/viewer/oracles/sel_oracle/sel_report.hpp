#pragma once
// What the selection checks of one file fill, and how they measure a caret:
// the report with its capped failure lines, and the caret rectangle of a
// document position on the laid-out lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/doc_state/doc_state.hpp"

namespace viewer::oracles {

inline constexpr std::size_t kSelLinesPerFile = 40;

struct SelReport {
  std::vector<std::string> failures;  // at most `kSelLinesPerFile`
  std::uint64_t round_trip_points = 0;
  std::uint64_t past_end_points = 0;
  std::uint64_t fuzz_ops = 0;
  std::uint64_t valid_refusals = 0;
  std::uint64_t overlapping_lines = 0;
  std::uint64_t multiline_paste_across_table = 0;
  std::uint64_t break_identity_points = 0;
  std::uint64_t checkbox_tried = 0;
  std::uint64_t checkbox_ok = 0;
  std::uint64_t table_key_ops = 0;
  std::uint64_t cell_pairs = 0;
  std::uint64_t cell_centres = 0;
  std::uint64_t fail_count = 0;  // also the failures whose line was dropped
  std::uint32_t files = 0;
  std::uint32_t skipped = 0;
  std::uint32_t files_with_overlap = 0;
  std::uint32_t identity_files = 0;
};

// Counts the failure; keeps its line while fewer than 40 are kept.
void push_failure(SelReport& report, std::string line);

// Adds every counter (lines are the caller's business).
void add_counters(SelReport& into, const SelReport& from);

struct CaretBox {
  std::uint64_t page = 0;
  float x = 0;
  float top = 0;
  float height = 0;
};

// The caret x of `offset` on one line: the empty-line x, else the caret stop
// of the run holding it, or the right edge of the run it follows.
float caret_x_on_line(const doc_state::DocState& state, const velm_layout::LineBox& line, std::uint32_t offset);

// The first line of the paragraph whose [first, end] holds the offset, else
// the paragraph's last line; none when the paragraph has no line.
std::optional<std::size_t> caret_line_of(const doc_state::DocState& state, std::size_t para,
                                         std::uint32_t offset);

std::optional<CaretBox> caret_rect_at(const doc_state::DocState& state, std::size_t para,
                                      std::uint32_t offset);

}  // namespace viewer::oracles

/*
 * Works out what a press or drag at a page point means for the document: how many clicks it counts
 * as, which table cell or check box lies under it, and how far a word or paragraph drag selects.
 * The functions keep no state of their own; the caller passes in the last press and the drag's
 * origin. Only the check box toggle changes the document.
 */
#include "viewer/doc_state/pointer.hpp"

#include <algorithm>
#include <cmath>

#include <velm_doc/checkbox.hpp>

#include "viewer/doc_state/editing.hpp"
#include "velm_layout/hit_test.hpp"

namespace viewer::doc_state {

std::uint8_t click_count_after(const std::optional<LastPress>& last, std::uint64_t ms, float x, float y) {
  // A clock reading before the last press starts a new count; testing it first keeps the unsigned
  // subtraction from wrapping.
  if (!last || ms < last->ms || ms - last->ms > kMultiClickMs) return 1;
  // Written as negated comparisons so that a NaN coordinate also counts as a fresh single click.
  if (!(std::fabs(x - last->x) <= kMultiClickDistance) || !(std::fabs(y - last->y) <= kMultiClickDistance))
    return 1;
  return static_cast<std::uint8_t>(std::min<int>(last->count + 1, 3));
}

std::optional<velm_layout::CellBox> innermost_cell_at(std::span<const velm_layout::CellBox> cells, std::uint64_t page,
                                                 float x, float y) {
  const velm_layout::CellBox* best = nullptr;
  float best_area = 0;
  for (const velm_layout::CellBox& cell : cells) {
    if (cell.page != page || x < cell.x0 || x > cell.x1 || y < cell.y0 || y > cell.y1) continue;
    const float area = (cell.x1 - cell.x0) * (cell.y1 - cell.y0);
    if (best == nullptr || area < best_area) {
      best = &cell;
      best_area = area;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

bool toggle_checkbox_at(DocState& state, std::uint64_t page, float x, float y) {
  if (!state.doc) return false;
  const std::optional<std::size_t> index =
      velm_layout::hit_test_lines(state.layout.lines, state.ctx.fonts, page, x, y);
  if (!index) return false;
  const velm_layout::LineBox& line = state.layout.lines[*index];
  const float bottom = line.top + line.baseline;
  std::uint64_t box = 0;
  for (const velm_layout::RunBox& run : line.runs) {
    if (run.checkbox == velm_layout::CheckBoxState::NotACheckBox) continue;
    // A box is a square as wide as its run, standing on the baseline.
    const float size = run.width;
    if (x >= run.x && x <= run.x + size && y >= bottom - size && y <= bottom) {
      return velm_doc::toggle_checkbox(*state.doc, static_cast<std::size_t>(line.para_key), box);
    }
    ++box;
  }
  return false;
}

std::pair<TextPos, TextPos> join_with_origin(const DocState& state, PressUnit unit,
                                             std::pair<TextPos, TextPos> origin, TextPos pos) {
  const SelectUnit select = unit == PressUnit::Paragraphs ? SelectUnit::Paragraph : SelectUnit::Word;
  const auto [unit_start, unit_end] = select_word_at(state, select, pos).value_or(std::pair{pos, pos});
  // The origin stays selected whole on either side. With origin 10 to 15, a pointer over 3 to 7
  // gives anchor 15 and caret 3; over 20 to 24 it gives 10 and 24.
  const auto [origin_start, origin_end] = std::minmax(origin.first, origin.second);
  if (unit_start < origin_start) return {origin_end, unit_start};
  return {origin_start, std::max(origin_end, unit_end)};
}

}  // namespace viewer::doc_state

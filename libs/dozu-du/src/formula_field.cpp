// The formula bar's editing and picking state and its reducer.

#include "dozu_du/formula_field.hpp"

#include <algorithm>

#include "dedi_rareravu/cluster.hpp"
#include "dozu_du/grid.hpp"

namespace dozu_du {
namespace {

using dedi_rareravu::LineEdit;
using FieldStep = std::pair<FormulaFieldState, FormulaFieldOutcome>;

bool is_idle(const FormulaFieldState& state) {
  return std::holds_alternative<formula_mode::Idle>(state.mode);
}

// Saves the text that Cancel brings back. The early return matters: a second call during an edit
// would otherwise overwrite start_text with half-typed text and select it again.
void begin_edit(FormulaFieldState& state) {
  if (!is_idle(state)) return;
  state.start_text = state.edit.text;
  dedi_rareravu::textline_select_all_or_end(state.edit, true);
  state.mode = formula_mode::Editing{};
}

// Fixes the insertion point at the caret with no reference written yet. Arming again while picking
// forgets the previous reference, so the next pick adds a new one instead of replacing it.
void arm_pick(FormulaFieldState& state) {
  state.mode = formula_mode::Picking{state.edit.caret, std::nullopt};
}

// Writes the reference of `first`..`last` at the insertion point, over the
// reference the previous pick wrote there; one undo step of its own.
FieldStep write_reference(FormulaFieldState state, CellAddr first, CellAddr last, CellAddr anchor) {
  // std::get throws unless the mode is Picking; both branches that call this test for it first.
  const auto picking = std::get<formula_mode::Picking>(state.mode);
  const std::string text = format_pick(first, last);
  LineEdit& edit = state.edit;
  const std::vector<std::uint32_t> bounds = dedi_rareravu::grapheme_clusters(edit.text);
  // back() needs at least one bound, for an empty text too.
  const std::uint32_t last_bound = bounds.back();
  const std::uint32_t len = picking.picked ? picking.picked->len : 0;
  // The stored position is cut to the text and moved down to a cluster boundary, so the
  // replacement cannot split a cluster.
  const std::uint32_t start = dedi_rareravu::snap_down(bounds, std::min(picking.at, last_bound));
  // Added in 64 bits, since position plus length could wrap in 32 bits before the clamp is
  // applied.
  const std::uint64_t reach = std::uint64_t{picking.at} + len;
  const std::uint32_t end = dedi_rareravu::snap_down(
      bounds, static_cast<std::uint32_t>(std::min<std::uint64_t>(reach, last_bound)));
  // The revision rises only when the anchor or the caret really moves.
  if (edit.anchor != start) {
    edit.anchor = start;
    ++edit.revision;
  }
  if (edit.caret != end) {
    edit.caret = end;
    ++edit.revision;
  }
  edit.select_mode = dedi_rareravu::SelectMode::Char;
  const std::uint32_t from = std::min(start, end);
  dedi_rareravu::textline_replace_range(edit, from, std::max(start, end), text);
  // The characters that now stand at the insertion point: fewer than the
  // reference's when the field's length limit cut it.
  const std::uint32_t written = edit.caret > from ? edit.caret - from : 0;
  // Keeps the insertion point and stores the new length, so that the next pick replaces this one.
  // With the point at 1, picking B2 stores length 2; extending to C3 then replaces chars 1 to 3
  // with "B2:C3" and stores 5.
  state.mode = formula_mode::Picking{picking.at, formula_mode::Picked{anchor, written}};
  return {std::move(state), formula_outcome::Edited{}};
}

// Ends the edit and reports its text, with the preedit ended first and the selection collapsed to
// the caret. When idle there is nothing to commit and the outcome is Unchanged.
FieldStep commit(FormulaFieldState state) {
  if (is_idle(state)) return {std::move(state), formula_outcome::Unchanged{}};
  LineEdit& edit = state.edit;
  dedi_rareravu::textline_end_preedit(edit);
  if (edit.anchor != edit.caret) {
    edit.anchor = edit.caret;
    ++edit.revision;
  }
  edit.select_mode = dedi_rareravu::SelectMode::Char;
  state.start_text = edit.text;
  state.mode = formula_mode::Idle{};
  // Copied because the state, which keeps its own text, is moved into the result next to it.
  std::string text = edit.text;
  return {std::move(state), formula_outcome::Committed{std::move(text)}};
}

}  // namespace

ThemeToken formula_ref_token(std::uint8_t slot) noexcept {
  // Relies on six reference tokens standing in a row in the enum from DocumentRef1 on. Higher
  // slots wrap: slot 7 gets the same token as slot 1.
  return static_cast<ThemeToken>(static_cast<std::uint8_t>(ThemeToken::DocumentRef1) + slot % 6);
}

FormulaFieldState formula_field_new(std::string_view text) {
  FormulaFieldState state{dedi_rareravu::textline_new(text), {}, formula_mode::Idle{}, false};
  state.start_text = state.edit.text;
  return state;
}

std::string format_pick(CellAddr first, CellAddr last) {
  const auto one = [](CellAddr cell) {
    // Rows are stored from zero and shown from one; 1ull widens the sum so that the highest 32-bit
    // row does not wrap to 0.
    return grid_column_letters(cell.col) + std::to_string(cell.row + 1ull);
  };
  if (first == last) return one(first);
  return one(first) + ":" + one(last);
}

// Takes the state by value and returns the next one with an outcome. Unchanged only says that no
// text was edited, committed or cancelled: the mode, the selection or the expanded flag may still
// differ.
FieldStep formula_field_update(FormulaFieldState state, const FormulaFieldEvent& event) {
  const auto unchanged = [](FormulaFieldState s) -> FieldStep {
    return {std::move(s), formula_outcome::Unchanged{}};
  };
  return std::visit(
      [&](const auto& e) -> FieldStep {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, formula_event::BeginEdit>) {
          begin_edit(state);
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, formula_event::BeginPick>) {
          begin_edit(state);
          arm_pick(state);
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, formula_event::ArmPick>) {
          if (!is_idle(state)) arm_pick(state);
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, formula_event::StopPick>) {
          if (std::holds_alternative<formula_mode::Picking>(state.mode)) state.mode = formula_mode::Editing{};
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, formula_event::PickCell>) {
          // What a click on a cell means depends on the mode: while picking it writes the
          // reference, while editing it commits the text, and when idle it does nothing.
          if (std::holds_alternative<formula_mode::Picking>(state.mode)) {
            return write_reference(std::move(state), e.cell, e.cell, e.cell);
          }
          if (std::holds_alternative<formula_mode::Editing>(state.mode)) return commit(std::move(state));
          return unchanged(std::move(state));
        } else if constexpr (std::is_same_v<E, formula_event::ExtendPick>) {
          const auto* picking = std::get_if<formula_mode::Picking>(&state.mode);
          if (picking == nullptr || !picking->picked) return unchanged(std::move(state));
          // Copied out before the state is moved, because picking points into state.mode.
          const CellAddr anchor = picking->picked->anchor;
          // The corners are sorted while the anchor is passed on unsorted, so a drag may cross it
          // and come back: anchor C5 with cell A7 writes "A5:C7" and still turns about C5.
          const CellAddr first{std::min(anchor.col, e.cell.col), std::min(anchor.row, e.cell.row)};
          const CellAddr last{std::max(anchor.col, e.cell.col), std::max(anchor.row, e.cell.row)};
          return write_reference(std::move(state), first, last, anchor);
        } else if constexpr (std::is_same_v<E, formula_event::Commit>) {
          return commit(std::move(state));
        } else if constexpr (std::is_same_v<E, formula_event::Cancel>) {
          if (is_idle(state)) return unchanged(std::move(state));
          // A fresh history, but the field's own limit and filter stay.
          LineEdit restored = dedi_rareravu::textline_new(state.start_text);
          restored.max_chars = state.edit.max_chars;
          restored.filter = state.edit.filter;
          state.edit = std::move(restored);
          state.mode = formula_mode::Idle{};
          return {std::move(state), formula_outcome::Cancelled{}};
        } else {
          // An event type added to the variant fails to compile here until it has a branch of its
          // own.
          static_assert(std::is_same_v<E, formula_event::ToggleExpanded>);
          state.expanded = !state.expanded;
          return unchanged(std::move(state));
        }
      },
      event);
}

}  // namespace dozu_du

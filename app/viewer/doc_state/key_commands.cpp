/*
 * Turns keys, typed text and resolved commands into changes of a document state and reports each
 * result as an outcome for the caller to act on. handle_doc_key either resolves a key to a command
 * for run_key_command or passes its text on to be typed. Commands such as saving, zooming and the
 * clipboard only come back as codes; the others change the document, the caret or the selection.
 * The internal handlers use the document without testing it, so the entry points that take a state
 * pointer check it and editable() first. Handlers that place the caret do so after
 * settle_after_edit.
 */
#include "viewer/doc_state/key_commands.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <velm_base/utf8.hpp>
#include <velm_doc/breaks.hpp>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/hr_insert.hpp>
#include <velm_doc/move_para.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/selection.hpp>

#include "velm_layout/para_props.hpp"
#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"

namespace viewer::doc_state {

namespace {

using keys::CommandKind;
using Code = OutcomeCode;

constexpr EditOutcome kUnchanged = EditOutcome::of(Code::Unchanged);
constexpr EditOutcome kEdited = EditOutcome::of(Code::Edited);
constexpr EditOutcome kCaretMoved = EditOutcome::of(Code::CaretMoved);
constexpr EditOutcome kNotHandled = EditOutcome::of(Code::NotHandled);
// The flag is true when the typed text held nothing but characters that are dropped, and false
// when the edit itself was refused.
constexpr EditOutcome refused(bool character) { return {Code::Refused, character, 0}; }
constexpr EditOutcome with_value(Code code, float value) { return {code, false, value}; }

// Font sizes in half points, so 16 is 8 pt and 144 is 72 pt. The order must stay ascending,
// because size_ladder_step takes the first match from either end.
constexpr std::array<std::uint32_t, 18> kSizeLadder{16, 18, 20, 22, 24, 26, 28, 30, 32,
                                                    36, 40, 44, 48, 52, 56, 72, 96, 144};
// In twips, 1/20 of a point: a step of 720 is half an inch, and the paragraph space of 120 below
// is 6 pt.
constexpr std::int32_t kIndentStep = 720;
constexpr std::int32_t kParaSpaceStep = 120;

// An edit that moved the caret ends the selection and what the caret remembered.
void settle_after_edit(DocState& state) {
  // A fresh text selection also replaces a block of cells, so what follows sees a plain caret.
  // Dropping the pending marks here means that they last for one edit only.
  state.selection = TextSelection{};
  clear_motion_caches(state);
  drop_pending_marks(state);
}

// The scalar values of a text; an invalid byte ends the list.
std::vector<char32_t> scalars_of(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto scalar = velm_base::decode_utf8_at(text, at);
    if (!scalar) break;
    out.push_back(scalar->value);
    at += scalar->length;
  }
  return out;
}

bool has_text_range(const DocState& state) { return text_range(state).has_value(); }

std::pair<TextPos, TextPos> range_or_caret(const DocState& state) {
  if (const auto range = text_range(state)) return *range;
  return {state.caret, state.caret};
}

bool is_list_item(const DocState& state, std::size_t para) {
  return state.doc && velm_doc::list_info_at(*state.doc, para).has_value();
}

bool caret_para_holds_checkbox(const DocState& state) {
  const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(*state.doc, state.caret.para);
  return paragraph != nullptr && velm_doc::holds_checkbox(*paragraph);
}

velm_layout::ResolvedParaProps resolved_props(const DocState& state, std::size_t para) {
  const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(*state.doc, para);
  // A paragraph that cannot be found reads as default properties, so callers need no check of
  // their own.
  if (paragraph == nullptr) return {};
  return velm_layout::resolve_para_props(state.ctx.numbering_state, state.ctx.styles, *paragraph);
}

std::int32_t rounded(float value) {
  // lround has no defined result for NaN or infinity, so these become 0. Halves go away from zero:
  // 119.5 gives 120.
  return std::isfinite(value) ? static_cast<std::int32_t>(std::lround(value)) : 0;
}

EditOutcome of_table_nav(TableNav nav) {
  switch (nav) {
    case TableNav::NotHandled:
      return kNotHandled;
    case TableNav::Unchanged:
      return kUnchanged;
    case TableNav::CaretMoved:
      return kCaretMoved;
    case TableNav::Edited:
      return kEdited;
  }
  return kNotHandled;
}

// Deletion step 1: a cell block or a text selection goes.
EditOutcome delete_selection_outcome(DocState& state) {
  // On a refusal nothing is settled, so this step leaves the selection and the pending marks
  // alone.
  if (!delete_selected(state)) return refused(false);
  settle_after_edit(state);
  return kEdited;
}

// One key press does one thing, tried in this order: delete the selection, delete the character
// before the caret, act on the list, remove the checkbox, join with the paragraph before. The last
// three are reached only at offset 0, so a list item or a checkbox is dealt with before any
// paragraphs are joined.
EditOutcome delete_back(DocState& state) {
  if (is_cell_block(state) || has_text_range(state)) return delete_selection_outcome(state);
  velm_doc::Doc& doc = *state.doc;
  const TextPos caret = state.caret;
  if (caret.offset > 0) {
    if (!velm_doc::delete_text(doc, caret.para, caret.offset - 1, caret.offset)) return kUnchanged;
    settle_after_edit(state);
    state.caret.offset = caret.offset - 1;
    return kEdited;
  }
  if (velm_doc::list_key_action(doc, caret.para)) {
    settle_after_edit(state);
    return kEdited;
  }
  if (caret_para_holds_checkbox(state) && velm_doc::remove_checkbox(doc, caret.para)) {
    settle_after_edit(state);
    return kEdited;
  }
  if (caret.para == 0) return kUnchanged;
  // Read before the join, because afterwards the two texts are one. With 5 characters in the
  // paragraph before, the caret lands at offset 5, on the seam.
  const std::uint32_t joined_at = para_length(doc, caret.para - 1);
  if (!velm_doc::join_para_with_prev(doc, caret.para)) return kUnchanged;
  settle_after_edit(state);
  state.caret = TextPos{caret.para - 1, joined_at};
  return kEdited;
}

// The caret stays where it is: either the character after it goes, or at the paragraph's end the
// next paragraph is pulled up. At the end of the last paragraph neither applies and nothing
// changes.
EditOutcome delete_forward(DocState& state) {
  if (is_cell_block(state) || has_text_range(state)) return delete_selection_outcome(state);
  velm_doc::Doc& doc = *state.doc;
  const TextPos caret = state.caret;
  bool done = false;
  if (caret.offset < para_length(doc, caret.para)) {
    done = velm_doc::delete_text(doc, caret.para, caret.offset, caret.offset + 1);
  } else if (caret.para + 1 < velm_doc::para_count(doc)) {
    done = velm_doc::join_para_with_prev(doc, caret.para + 1);
  }
  if (!done) return kUnchanged;
  settle_after_edit(state);
  state.caret = caret;
  return kEdited;
}

// A block of cells is only deleted, not split. Without a selection, empty list items and checkbox
// paragraphs have their own handling; the remaining cases delete the selected text if there is
// any, split at the caret and then look at the paragraph left behind.
EditOutcome split_paragraph(DocState& state) {
  if (is_cell_block(state)) return delete_selection_outcome(state);
  velm_doc::Doc& doc = *state.doc;
  if (!has_text_range(state)) {
    const std::size_t para = state.caret.para;
    if (const auto list = velm_doc::list_info_at(doc, para); list && para_length(doc, para) == 0) {
      // An empty item climbs one level per press and leaves the list from level 0: an item at
      // level 2 goes to 1, then to 0, and the third press clears its numbering.
      const bool done = list->level == 0 ? velm_doc::clear_numbering(doc, state.caret, state.caret)
                                         : velm_doc::change_list_level(doc, state.caret, state.caret, -1);
      if (!done) return kUnchanged;
      settle_after_edit(state);
      return kEdited;
    }
    if (caret_para_holds_checkbox(state)) {
      // Kept from before the edit, because it also decides the caret afterwards: an emptied
      // checkbox paragraph keeps the caret, a split one sends it to the start of the next
      // paragraph.
      const bool empty = para_length(doc, para) == 0;
      const bool done = empty ? velm_doc::remove_checkbox(doc, para)
                              : velm_doc::split_checkbox_para(doc, para, state.caret.offset);
      if (!done) return kUnchanged;
      settle_after_edit(state);
      state.caret = empty ? TextPos{para, 0} : TextPos{para + 1, 0};
      return kEdited;
    }
  }
  bool deleted = false;
  if (has_text_range(state)) {
    if (!delete_selected(state)) return refused(false);
    // Remembered because the document has changed from here on: if the split then fails, the
    // outcome must still be an edit.
    deleted = true;
  }
  if (!split_at_caret(state)) {
    if (!deleted) return kUnchanged;
    settle_after_edit(state);
    return kEdited;
  }
  // A paragraph of three or more of one rule character becomes a rule.
  const std::size_t former = state.caret.para - 1;
  // After the split the caret is in the second half, so the text that stood before it is one
  // paragraph up.
  const std::optional<std::string> text = velm_doc::para_text(doc, former);
  const std::uint8_t pattern = text ? velm_doc::hr_pattern_of_text(*text) : velm_doc::kNoHrPattern;
  if (pattern != velm_doc::kNoHrPattern) {
    const std::size_t before = velm_doc::para_count(doc);
    if (velm_doc::insert_hr(doc, former, pattern) == velm_doc::HrInsertResult::Done) {
      // The inner min keeps the unsigned difference at 0 if the count has grown. With 10
      // paragraphs before and 9 after, 1 was removed and a caret in paragraph 5 moves to 4; the
      // min on the next line keeps it from passing below 0.
      const std::size_t removed = before - std::min(before, velm_doc::para_count(doc));
      state.caret.para -= std::min(removed, state.caret.para);
    }
  }
  settle_after_edit(state);
  return kEdited;
}

// Text typed at the caret; see `type_into_document`.
EditOutcome type_text_outcome(DocState& state, std::string_view text) {
  // Read first, since type_text clears the selection's anchor even when the edit fails.
  const bool had_selection = is_cell_block(state) || has_text_range(state);
  if (!is_cell_block(state) && type_text(state, text)) {
    const TextPos caret = state.caret;
    settle_after_edit(state);
    state.caret = caret;
    return kEdited;
  }
  bool only_refused = true;
  // Nothing was inserted, so this finds out why. Text made only of dropped characters is refused
  // as such; one ordinary character makes it a refused or an empty edit instead. Text that begins
  // with an invalid byte gives no scalars and counts with the dropped ones.
  for (const char32_t c : scalars_of(text)) {
    if (!dropped_when_typed(c)) {
      only_refused = false;
      break;
    }
  }
  if (only_refused) return refused(true);
  return had_selection ? refused(false) : kUnchanged;
}

// After a typed space: "1. " and the like at a paragraph's end start a list.
bool autoformat_after_space(DocState& state) {
  velm_doc::Doc& doc = *state.doc;
  const std::size_t para = state.caret.para;
  const std::uint32_t length = para_length(doc, para);
  // Two characters are the least that can match, a prefix such as "-" and the space. A paragraph
  // that is already in a list is left alone.
  if (state.caret.offset != length || length < 2 || is_list_item(state, para)) return false;
  const std::optional<std::string> text = velm_doc::para_text(doc, para);
  if (!text || !text->ends_with(' ')) return false;
  // The whole text before the space has to be the prefix, so "1. " starts a list and "see 1. "
  // does not.
  const std::optional<velm_doc::ListChoice> choice =
      list_prefix_choice(std::string_view(*text).substr(0, text->size() - 1));
  if (!choice || !velm_doc::autoformat_list(doc, para, length, *choice)) return false;
  state.caret = TextPos{para, 0};
  return true;
}

EditOutcome insert_fixed(DocState& state, std::string_view text, const KeyOptions& options) {
  if (text == "\t") {
    // The table has the first say on a tab; only when it does not handle the key do the list level
    // and then the plain tab character get their turn.
    if (const EditOutcome nav = of_table_nav(table_tab(state, true)); nav != kNotHandled) return nav;
    if (!has_text_range(state) && !is_cell_block(state) && state.caret.offset == 0 &&
        is_list_item(state, state.caret.para)) {
      // At the start of a list item the tab changes the level or does nothing. It is not typed
      // when the level cannot change.
      if (!velm_doc::change_list_level(*state.doc, state.caret, state.caret, 1)) return kUnchanged;
      settle_after_edit(state);
      return kEdited;
    }
    return type_text_outcome(state, text);
  }
  // Taken before typing ends the selection: a space that replaces selected text must not start a
  // list.
  const bool had_selection = is_cell_block(state) || has_text_range(state);
  const EditOutcome typed = type_text_outcome(state, text);
  // The option is a callable that may be unset, so it is tested before it is called; unset means
  // no automatic lists.
  if (text == " " && typed == kEdited && !had_selection && options.autoformat_lists &&
      options.autoformat_lists()) {
    // The result is not needed, because the typed space has already made this an edit.
    autoformat_after_space(state);
  }
  return typed;
}

// The effective left indent (or spacing) of a paragraph in twips.
std::int32_t effective_left(const DocState& state, std::size_t para) {
  return rounded(resolved_props(state, para).ppr.ind_left);
}

EditOutcome paragraph_indent_step(DocState& state, bool forward) {
  if (is_cell_block(state)) return kUnchanged;
  const auto [from, to] = range_or_caret(state);
  // Paragraphs with differing indents count as 0. A step forward then sets them all to 720, and a
  // step back changes nothing.
  const std::int32_t current = selection_uniform_value(*state.doc, from, to, [&](std::size_t para) {
                                 return effective_left(state, para);
                               }).value_or(0);
  std::int32_t next = current + (forward ? kIndentStep : -kIndentStep);
  // A step back stops at the margin: 360 less 720 would be -360 and becomes 0.
  if (next < 1) next = 0;
  if (next == current) return kUnchanged;
  velm_doc::ParaPropsEdit change;
  change.left = next;
  return apply_para_format_to_selection(state, std::move(change)) ? kEdited : kUnchanged;
}

EditOutcome list_level_step(DocState& state, std::int8_t delta) {
  return velm_doc::change_list_level(*state.doc, state.caret, state.caret, delta) ? kEdited : kUnchanged;
}

// Stepping forward changes the list level only with the caret at the start of the item, while
// stepping back does so from anywhere in it. In the other cases the paragraph indent moves.
EditOutcome indent_step(DocState& state, bool forward) {
  if (!has_text_range(state) && !is_cell_block(state) && is_list_item(state, state.caret.para) &&
      (!forward || state.caret.offset == 0)) {
    return list_level_step(state, forward ? 1 : -1);
  }
  return paragraph_indent_step(state, forward);
}

// Tries in turn the table, the indent of a selected range, the list level, the indent at a
// paragraph's start, and a tab character just before the caret, which is deleted. If none of these
// applies, the indent is reduced.
EditOutcome outdent(DocState& state) {
  if (const EditOutcome nav = of_table_nav(table_tab(state, false)); nav != kNotHandled) return nav;
  if (has_text_range(state)) return paragraph_indent_step(state, false);
  if (is_cell_block(state)) return kUnchanged;
  if (is_list_item(state, state.caret.para)) return list_level_step(state, -1);
  // Also makes sure that the offset is at least 1 below, where 1 is subtracted from it.
  if (state.caret.offset == 0) return paragraph_indent_step(state, false);
  const std::optional<std::string> text = velm_doc::para_text(*state.doc, state.caret.para);
  if (text) {
    const std::vector<char32_t> scalars = scalars_of(*text);
    // The offset counts characters, so it is checked against decoded scalars and not bytes. In
    // "a", tab, "b" with the caret at 2, entry 1 is the tab. The bound matters because decoding
    // may have stopped early.
    if (state.caret.offset <= scalars.size() && scalars[state.caret.offset - 1] == U'\t') {
      return delete_back(state);
    }
  }
  return paragraph_indent_step(state, false);
}

EditOutcome toggle_para_space(DocState& state, keys::ParaSpaceSide side) {
  if (is_cell_block(state)) return kUnchanged;
  const bool before = side == keys::ParaSpaceSide::Before;
  const auto [from, to] = range_or_caret(state);
  const std::optional<std::int32_t> current =
      selection_uniform_value(*state.doc, from, to, [&](std::size_t para) {
        const velm_layout::ResolvedParaProps props = resolved_props(state, para);
        return rounded(before ? props.ppr.space_before : props.ppr.space_after);
      });
  // Only a common space of 1 or more is switched off. No space or differing spaces become 120, so
  // 240 goes to 0 and then to 120, not back to 240.
  const std::int32_t next = current && *current >= 1 ? 0 : kParaSpaceStep;
  velm_doc::ParaPropsEdit change;
  (before ? change.before : change.after) = next;
  return apply_para_format_to_selection(state, std::move(change)) ? kEdited : kUnchanged;
}

EditOutcome paragraph_command(DocState& state, velm_doc::ParaPropsEdit change) {
  if (is_cell_block(state)) return kUnchanged;
  return apply_para_format_to_selection(state, std::move(change)) ? kEdited : kUnchanged;
}

velm_doc::MarkState mark_state(const velm_doc::MarksSummary& summary, keys::MarkKind mark) {
  switch (mark) {
    case keys::MarkKind::Bold:
      return summary.bold;
    case keys::MarkKind::Italic:
      return summary.italic;
    case keys::MarkKind::Underline:
      return summary.underline;
    case keys::MarkKind::Strike:
      return summary.strike;
    case keys::MarkKind::Superscript:
      return summary.superscript;
    case keys::MarkKind::Subscript:
      return summary.subscript;
  }
  return velm_doc::MarkState::NoRuns;
}

// Without a range the change only joins the pending marks and the document stays as it is, which
// is why success is then reported as a caret move and not as an edit.
EditOutcome apply_marks(DocState& state, const velm_doc::RunMarks& change) {
  const bool had_range = has_text_range(state);
  if (apply_mark_to_selection(state, change)) return had_range ? kEdited : kCaretMoved;
  return had_range ? refused(false) : kUnchanged;
}

EditOutcome toggle_mark(DocState& state, keys::MarkKind mark) {
  const std::optional<velm_doc::MarksSummary> summary = selection_format_state(state);
  // A partly marked selection is first marked throughout; only when all of it holds the mark does
  // the toggle remove it.
  const bool on = !summary || mark_state(*summary, mark) != velm_doc::MarkState::All;
  const velm_doc::Toggle toggle = on ? velm_doc::Toggle::On : velm_doc::Toggle::Off;
  velm_doc::RunMarks change;
  switch (mark) {
    case keys::MarkKind::Bold:
      change.bold = toggle;
      break;
    case keys::MarkKind::Italic:
      change.italic = toggle;
      break;
    case keys::MarkKind::Underline:
      change.underline = toggle;
      break;
    case keys::MarkKind::Strike:
      change.strike = toggle;
      break;
    case keys::MarkKind::Superscript:
      // Superscript and subscript share one property, so switching one on replaces the other and
      // switching it off returns to the baseline.
      change.vert_align = on ? velm_doc::VertAlign::Superscript : velm_doc::VertAlign::Baseline;
      break;
    case keys::MarkKind::Subscript:
      change.vert_align = on ? velm_doc::VertAlign::Subscript : velm_doc::VertAlign::Baseline;
      break;
  }
  return apply_marks(state, change);
}

EditOutcome size_step(DocState& state, bool grow) {
  std::optional<std::uint32_t> current;
  if (state.pending_marks && state.pending_marks->size) {
    current = state.pending_marks->size;
  } else if (const auto summary = selection_format_state(state)) {
    current = summary->size;
  }
  // There is no size to step from, so none is made up.
  if (!current) return kUnchanged;
  const std::optional<std::uint32_t> next = size_ladder_step(*current, grow);
  if (!next) return kUnchanged;
  velm_doc::RunMarks change;
  change.size = *next;
  return apply_marks(state, change);
}

EditOutcome set_color(DocState& state, const keys::Command& command) {
  velm_doc::RunMarks change;
  // A command without a colour means "auto", which selection_format_state reads back as no fill
  // when it is set on the background.
  const std::string value = command.hex.value_or("auto");
  (command.target == keys::ColorTarget::Text ? change.color : change.fill) = value;
  return apply_marks(state, change);
}

// Shift+Up or Shift+Down on a block of cells: the block takes the row above
// its top or below its bottom.
EditOutcome grow_cell_block(DocState& state, const CellBlock& block, bool down) {
  const std::vector<velm_layout::CellBox>& cells = state.layout.cell_boxes;
  std::optional<std::uint64_t> first_row;
  std::optional<std::uint64_t> last;
  // Finds the table's outer rows from the laid-out cells. last_row is used for the lower end so
  // that a cell spanning several rows counts in full.
  for (const velm_layout::CellBox& cell : cells) {
    if (cell.table_key != block.table) continue;
    first_row = std::min(first_row.value_or(cell.row), cell.row);
    last = std::max(last.value_or(last_row(cell)), last_row(cell));
  }
  if (!first_row || !last) return kUnchanged;
  // Besides stopping at the table's edge, this keeps the subtraction below from wrapping, since
  // row0 is above the first row index whenever the block grows upwards.
  if (down ? block.row1 >= *last : block.row0 <= *first_row) return kUnchanged;
  const std::uint64_t top = down ? block.row0 : block.row0 - 1;
  const std::uint64_t bottom = down ? block.row1 + 1 : block.row1;
  const velm_layout::CellBox* top_cell = nullptr;
  const velm_layout::CellBox* bottom_cell = nullptr;
  // Looks for the two corner cells of the grown block: one covering its top row at the left
  // column, and one ending exactly at its bottom row and right column.
  for (const velm_layout::CellBox& cell : cells) {
    if (cell.table_key != block.table) continue;
    if (top_cell == nullptr && cell.row <= top && top <= last_row(cell) && cell.col <= block.col0 &&
        block.col0 <= last_col(cell)) {
      top_cell = &cell;
    }
    // A cell at column 2 with a span of 2 ends at column 3 and fits a block whose col1 is 3. A
    // span of 0 is taken as 1.
    if (bottom_cell == nullptr && last_row(cell) == bottom &&
        cell.col + std::max<std::uint64_t>(cell.col_span, 1) == block.col1 + 1) {
      bottom_cell = &cell;
    }
  }
  // Merged cells can leave no cell ending at the wanted corner; the block then stays as it was.
  if (top_cell == nullptr || bottom_cell == nullptr) return kUnchanged;
  const std::optional<CellBlock> grown = cell_block_of(cells, *top_cell, *bottom_cell);
  if (!grown) return kUnchanged;
  // The block passed in lives inside state.selection, so it must not be read any more after this
  // assignment.
  state.selection = *grown;
  clear_motion_caches(state);
  drop_pending_marks(state);
  return kCaretMoved;
}

// On a block of cells only an extending line motion keeps the block and grows it. Any other motion
// first ends the block and then moves on from the caret.
EditOutcome move_caret(DocState& state, const keys::Command& command) {
  if (const auto* block = std::get_if<CellBlock>(&state.selection)) {
    if (command.motion.kind == keys::MotionKind::Line && command.flag) {
      return grow_cell_block(state, *block, command.motion.dir == keys::Dir::Next);
    }
    state.selection = TextSelection{};
    clear_motion_caches(state);
    drop_pending_marks(state);
  }
  // Copies, because the motion changes both in place and the outcome depends on whether either
  // differs afterwards.
  const TextPos caret = state.caret;
  const Selection selection = state.selection;
  // The casts need the enumerators of the two motion types, and of the two direction types, to
  // have the same values; a change to one has to be made in the other.
  apply_motion(state, static_cast<Motion>(command.motion.kind), static_cast<Direction>(command.motion.dir),
               command.flag);
  return state.caret != caret || state.selection != selection ? kCaretMoved : kUnchanged;
}

EditOutcome insert_line_break(DocState& state) {
  if (is_cell_block(state)) return refused(false);
  const bool had_range = has_text_range(state);
  const auto [from, to] = range_or_caret(state);
  // The break replaces the range in a single edit, and a bare caret is just an empty range here.
  const bool done = velm_doc::edit_selection(
      *state.doc, from, to, velm_doc::SelectionInsert::of_break(velm_doc::SelectionInsert::BreakKind::Line));
  state.selection = TextSelection{};
  if (!done) return had_range ? refused(false) : kUnchanged;
  settle_after_edit(state);
  // The positions come from before the edit. The break takes up one character, so the caret goes
  // one past the start of the replaced range.
  state.caret = TextPos{from.para, from.offset + 1};
  return kEdited;
}

EditOutcome insert_page_break(DocState& state) {
  bool deleted = false;
  if (is_cell_block(state) || has_text_range(state)) {
    if (!delete_selected(state)) {
      state.selection = TextSelection{};
      return refused(false);
    }
    deleted = true;
  }
  state.selection = TextSelection{};
  // Read after the deletion, which may have moved the caret.
  const TextPos caret = state.caret;
  // If the break fails after a deletion, the document has still changed and the outcome has to say
  // so.
  if (!velm_doc::insert_break(*state.doc, caret.para, caret.offset)) return deleted ? kEdited : kUnchanged;
  settle_after_edit(state);
  // The text after the break continues in the following paragraph: a break in paragraph 3 puts the
  // caret at the start of 4.
  state.caret = TextPos{caret.para + 1, 0};
  return kEdited;
}

EditOutcome move_paragraph(DocState& state, keys::ParaMoveDir dir) {
  const bool down = dir == keys::ParaMoveDir::Down;
  const TextPos caret = state.caret;
  // Only the upper end is tested here; whether the paragraph can go down is left to move_para.
  if (!down && caret.para == 0) return kUnchanged;
  if (!velm_doc::move_para(*state.doc, caret.para, down)) return kUnchanged;
  settle_after_edit(state);
  // The caret travels with its paragraph and keeps its offset in it.
  state.caret = TextPos{down ? caret.para + 1 : caret.para - 1, caret.offset};
  return kEdited;
}

float line_multiple(keys::LineSpacing spacing) {
  switch (spacing) {
    case keys::LineSpacing::Single:
      return 1.0f;
    case keys::LineSpacing::OnePointOneFive:
      return 1.15f;
    case keys::LineSpacing::OnePointTwoFive:
      return 1.25f;
    case keys::LineSpacing::OnePointFive:
      return 1.5f;
    case keys::LineSpacing::Double:
      return 2.0f;
  }
  return 1.0f;
}

// Commands with no document, or a read-only one: only page motions scroll.
EditOutcome without_editable_document(const keys::Command& command) {
  if (command.kind != CommandKind::Move) return kUnchanged;
  const bool next = command.motion.dir == keys::Dir::Next;
  switch (command.motion.kind) {
    case keys::MotionKind::Line:
    case keys::MotionKind::LineEdge:
      // Scrolls by nine tenths of a page, so a strip of the old view stays visible.
      return with_value(Code::ScrollPages, next ? 0.9f : -0.9f);
    case keys::MotionKind::DocEdge:
      return EditOutcome::of(next ? Code::ScrollToBottom : Code::ScrollToTop);
    default:
      return kUnchanged;
  }
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The comparison is strict, so sizes between two steps go to the nearest one in the chosen
// direction: 21 grows to 22 and shrinks to 20. At 144 there is nothing larger and the answer is
// none, while 200 still shrinks to 144.
std::optional<std::uint32_t> size_ladder_step(std::uint32_t half_points, bool grow) {
  if (grow) {
    for (const std::uint32_t size : kSizeLadder) {
      if (size > half_points) return size;
    }
    return std::nullopt;
  }
  for (auto it = kSizeLadder.rbegin(); it != kSizeLadder.rend(); ++it) {
    if (*it < half_points) return *it;
  }
  return std::nullopt;
}

// Takes the prefix without its space. The numbered codes come out as "1." 1, "1)" 2, "IV." 3, "A."
// 4, "a)" 5, "a." 6 and "iv." 7.
std::optional<velm_doc::ListChoice> list_prefix_choice(std::string_view prefix) {
  using velm_doc::ListFamily;
  using velm_doc::TemplateChoice;
  const auto numbered = [](std::uint8_t code) { return TemplateChoice{ListFamily::Numbered, code}; };
  if (prefix == "*" || prefix == "-" || prefix == "\u2022") return TemplateChoice{ListFamily::Bullets, 1};
  // At least one character has to stand before the closing mark. Without this, "." would leave an
  // empty body that passes the digit test and would start a numbered list.
  if (prefix.size() < 2) return std::nullopt;
  const char last = prefix.back();
  const std::string_view body = prefix.substr(0, prefix.size() - 1);
  if (last != '.' && last != ')') return std::nullopt;
  const auto all_of = [&](std::string_view set) {
    return body.find_first_not_of(set) == std::string_view::npos;
  };
  if (std::ranges::all_of(body, is_ascii_digit)) return numbered(last == '.' ? 1 : 2);
  // Tested before the single letters, so "I." starts roman numbering and not an alphabetical list.
  // Upper and lower case cannot be mixed.
  if (last == '.' && all_of("IVX")) return numbered(3);
  if (last == '.' && all_of("ivx")) return numbered(7);
  if (body.size() != 1) return std::nullopt;
  const char letter = body.front();
  // A lone roman letter counts as a roman numeral ("i." above); with a
  // parenthesis it is no prefix at all.
  if (std::string_view("ivxIVX").find(letter) != std::string_view::npos) return std::nullopt;
  // Capital letters are taken only with a full stop; "A)" gives none.
  if (letter >= 'A' && letter <= 'Z') return last == '.' ? std::optional(numbered(4)) : std::nullopt;
  if (letter >= 'a' && letter <= 'z') return numbered(last == ')' ? 5 : 6);
  return std::nullopt;
}

// The two ends may come in either order, and an end past the document is cut to the last
// paragraph. None means that the values differ or that the range starts outside the document. The
// callback runs once per paragraph and stops at the first difference.
std::optional<std::int32_t> selection_uniform_value(const velm_doc::Doc& doc, TextPos a, TextPos b,
                                                    const std::function<std::int32_t(std::size_t)>& value) {
  const auto [from, to] = std::minmax(a, b);
  const std::size_t count = velm_doc::para_count(doc);
  // The test for an empty document also keeps count - 1 from wrapping.
  if (count == 0 || from.para >= count) return std::nullopt;
  const std::size_t last = std::min(to.para, count - 1);
  const std::int32_t first = value(from.para);
  for (std::size_t para = from.para + 1; para <= last; ++para) {
    if (value(para) != first) return std::nullopt;
  }
  return first;
}

std::optional<ParaDialogValues> para_dialog_values(const DocState& state) {
  if (!state.doc) return std::nullopt;
  const auto [from, to] = range_or_caret(state);
  const auto uniform = [&](std::int32_t fallback,
                           const std::function<float(const velm_style::ResolvedPPr&)>& of) {
    return selection_uniform_value(
               *state.doc, from, to,
               [&](std::size_t para) { return rounded(of(resolved_props(state, para).ppr)); })
        .value_or(fallback);
  };
  ParaDialogValues values;
  // 240 is single spacing. It is shown both when the paragraphs set no line value and when their
  // values differ.
  values.line = uniform(240, [](const velm_style::ResolvedPPr& p) { return p.line.value_or(240.0f); });
  values.before = uniform(0, [](const velm_style::ResolvedPPr& p) { return p.space_before; });
  values.after = uniform(0, [](const velm_style::ResolvedPPr& p) { return p.space_after; });
  // One signed number covers both kinds of indent: a first-line indent of 360 gives 360, a hanging
  // one gives -360.
  values.indent =
      uniform(0, [](const velm_style::ResolvedPPr& p) { return p.ind_first_line - p.ind_hanging; });
  // The common rule: every paragraph has the same one.
  const std::size_t count = velm_doc::para_count(*state.doc);
  bool first = true;
  for (std::size_t para = from.para; para <= to.para && para < count; ++para) {
    const std::optional<std::string> rule = velm_wml::text_of(resolved_props(state, para).ppr.line_rule);
    if (first) {
      values.line_rule = rule;
      first = false;
    } else if (rule != values.line_rule) {
      // Differing rules are shown as none, the same as when no paragraph has a rule, and the rest
      // need not be read.
      values.line_rule.reset();
      break;
    }
  }
  return values;
}

EditOutcome type_into_document(DocState* state, std::string_view text) {
  if (state == nullptr || !state->editable() || text.empty()) return kUnchanged;
  return type_text_outcome(*state, text);
}

// A key bound to a command runs that command and its text is ignored; only unbound keys are typed.
EditOutcome handle_doc_key(DocState* state, const keys::LogicalKey& key, std::optional<std::string_view> text,
                           const keys::Mods& mods, const KeyOptions& options) {
  const keys::Mods ctrl_only{.ctrl = true};
  // Handled before the key bindings, so Ctrl+Tab types a real tab character even in a table or at
  // the start of a list item, where plain Tab can move to another cell or change the level.
  if (mods == ctrl_only && key.named == keys::NamedKey::Tab) {
    if (state == nullptr || !state->editable()) return kUnchanged;
    return type_text_outcome(*state, "\t");
  }
  if (const std::optional<keys::Command> command = keys::resolve_key_chord(true, key, mods)) {
    return run_key_command(state, *command, options);
  }
  // Combinations with Ctrl or Cmd that are bound to nothing must not type the letter that comes
  // with them.
  if (state == nullptr || !state->editable() || mods.ctrl || mods.cmd || !text || text->empty()) {
    return kUnchanged;
  }
  return type_text_outcome(*state, *text);
}

// Works in two stages. The first switch answers commands that need no editable document, nearly
// all by just returning a code; the second is reached only with an editable one.
EditOutcome run_key_command(DocState* state, const keys::Command& command, const KeyOptions& options) {
  switch (command.kind) {
    case CommandKind::Quit:
      return EditOutcome::of(Code::Quit);
    case CommandKind::OpenFile:
      return EditOutcome::of(Code::OpenFile);
    case CommandKind::InstallThemeFile:
      return EditOutcome::of(Code::InstallThemeFile);
    case CommandKind::InstallUpdate:
      return EditOutcome::of(Code::InstallUpdate);
    case CommandKind::Save:
      return EditOutcome::of(Code::Save);
    case CommandKind::SaveAs:
      return EditOutcome::of(Code::SaveAs);
    case CommandKind::NewDocument:
      return EditOutcome::of(Code::NewDocument);
    case CommandKind::CloseDocument:
      return EditOutcome::of(Code::CloseDocument);
    case CommandKind::ZoomBy:
      return with_value(Code::ZoomBy, command.amount);
    case CommandKind::ZoomTo:
      return with_value(Code::ZoomTo, command.amount);
    case CommandKind::ZoomAuto:
      return EditOutcome::of(Code::ZoomAuto);
    case CommandKind::ScrollPages:
      return with_value(Code::ScrollPages, command.amount);
    case CommandKind::FindOpen:
      // Searching needs an open document, but not one that can be edited.
      return state != nullptr ? EditOutcome::of(Code::FindOpen) : kUnchanged;
    default:
      break;
  }
  if (state == nullptr || !state->editable()) return without_editable_document(command);
  DocState& s = *state;
  switch (command.kind) {
    case CommandKind::Undo:
    case CommandKind::Redo: {
      const bool applied = undo_or_redo(s, command.kind == CommandKind::Redo);
      // Done whether or not a step was applied. Undo does not go through settle_after_edit, so it
      // has to clear the motion memory itself.
      clear_motion_caches(s);
      return applied ? kEdited : kUnchanged;
    }
    case CommandKind::Copy:
      return EditOutcome::of(Code::Copy);
    case CommandKind::Cut:
      // A cut is reported as a copy with the flag set, which is all that tells the two apart for
      // the caller.
      return EditOutcome{Code::Copy, true, 0};
    case CommandKind::Paste:
      return EditOutcome::of(Code::Paste);
    case CommandKind::ApplyDocDefaults:
      return EditOutcome::of(Code::ApplyDocDefaults);
    case CommandKind::SelectAll:
      select_whole_document(s);
      clear_motion_caches(s);
      return kCaretMoved;
    case CommandKind::ClearSelection:
      if (is_cell_block(s)) {
        s.selection = TextSelection{};
        return kCaretMoved;
      }
      if (auto* text = std::get_if<TextSelection>(&s.selection); text != nullptr && text->anchor) {
        // Compared before the reset. An anchor that sits on the caret selects nothing, so removing
        // it counts as no change.
        const bool was_range = *text->anchor != s.caret;
        text->anchor.reset();
        return was_range ? kCaretMoved : kUnchanged;
      }
      return kUnchanged;
    case CommandKind::DeleteBack:
      return delete_back(s);
    case CommandKind::DeleteForward:
      return delete_forward(s);
    case CommandKind::SplitPara:
      return split_paragraph(s);
    case CommandKind::InsertFixed:
      return insert_fixed(s, command.text, options);
    case CommandKind::ToggleMark:
      return toggle_mark(s, command.mark);
    case CommandKind::SetColor:
      return set_color(s, command);
    case CommandKind::SizeStep:
      // The flag's meaning depends on the command: larger for a size step, forward for an indent
      // step, extending the selection for a motion.
      return size_step(s, command.flag);
    case CommandKind::Align: {
      velm_doc::ParaPropsEdit change;
      change.align = command.align;
      return paragraph_command(s, std::move(change));
    }
    case CommandKind::SetParaStyle: {
      velm_doc::ParaPropsEdit change;
      // A role that is not a heading clears the paragraph style, and its level is then not used.
      change.style_edit = command.role.heading
                              ? velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Heading, command.role.level}
                              : velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Clear, 0};
      return paragraph_command(s, std::move(change));
    }
    case CommandKind::SetLineSpacing: {
      velm_doc::ParaPropsEdit change;
      change.line_spacing = velm_doc::LineSpacing::automatic(line_multiple(command.spacing));
      return paragraph_command(s, std::move(change));
    }
    case CommandKind::IndentStep:
      return indent_step(s, command.flag);
    case CommandKind::Outdent:
      return outdent(s);
    case CommandKind::ToggleParaSpace:
      return toggle_para_space(s, command.space_side);
    case CommandKind::Move:
      return move_caret(s, command);
    case CommandKind::InsertPageBreak:
      return insert_page_break(s);
    case CommandKind::InsertLineBreak:
      return insert_line_break(s);
    case CommandKind::InsertHorizontalRule: {
      if (is_cell_block(s)) return kUnchanged;
      const auto [from, to] = range_or_caret(s);
      return velm_doc::set_hr_style(*s.doc, from, to) == 3 ? kEdited : kUnchanged;
    }
    case CommandKind::MoveParagraph:
      return move_paragraph(s, command.move_dir);
    default:
      return kUnchanged;
  }
}

}  // namespace viewer::doc_state

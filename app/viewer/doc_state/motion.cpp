// Caret motions, word and paragraph selection, and Tab between table cells.

#include <algorithm>

#include <velm_doc/table_cmd.hpp>
#include <velm_text/word.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"
#include "viewer/doc_state/table_cells.hpp"
#include "velm_layout/caret.hpp"

namespace viewer::doc_state {

namespace {

// Bounds both loops of neighbour_cell: a walk that has not met the wanted cell after 10000 cells
// gives none, and vertical_target then falls back to a plain line step.
constexpr std::size_t kMaxCellWalk = 10000;

std::string plain_text(const velm_doc::Doc& doc, std::size_t para) {
  return velm_doc::para_text(doc, para).value_or(std::string());
}

// The count is tested first because `count - 1` on an empty document would wrap to a huge index;
// such a document gives the default position.
TextPos doc_end(const velm_doc::Doc& doc) {
  const std::size_t count = velm_doc::para_count(doc);
  if (count == 0) return {};
  return TextPos{count - 1, para_length(doc, count - 1)};
}

TextPos prev_para_end(const velm_doc::Doc& doc, TextPos caret) {
  if (caret.para == 0) return {};
  return TextPos{caret.para - 1, para_length(doc, caret.para - 1)};
}

// Puts the caret on a given layout line at the character nearest `x`. The line box comes from
// layout and the length from the document, so the offset is capped to stay inside the paragraph.
// The line index goes back with the position, because an offset at a wrap can belong to two lines.
MotionTarget on_line(const DocState& state, std::size_t index, float x) {
  const velm_layout::LineBox& line = state.layout.lines[index];
  const std::uint32_t offset =
      std::min(velm_layout::char_index_at_x(state.ctx.fonts, line, x, &state.caret_shapings),
               para_length(*state.doc, static_cast<std::size_t>(line.para_key)));
  return MotionTarget{TextPos{static_cast<std::size_t>(line.para_key), offset}, index};
}

// Next goes to the end of the first segment that ends past the caret, Previous to the start of the
// last one that starts before it. With segments 0 to 6 and 6 to 11, a caret at 6 goes to 11 or to
// 0, and one at 8 goes to 11 or to 6.
std::optional<MotionTarget> word_target(const velm_doc::Doc& doc, TextPos caret, Direction direction) {
  const std::size_t count = velm_doc::para_count(doc);
  const std::string text = plain_text(doc, caret.para);
  const std::vector<velm_text::WordSegment> segments = velm_text::find_word_boundaries(text);
  const std::uint32_t length = para_length(doc, caret.para);
  if (direction == Direction::Next) {
    // At a paragraph's end the step crosses to the start of the next one. At the document's end
    // the caret's own place is returned rather than none, so apply_motion still treats the motion
    // as done.
    if (caret.offset >= length) {
      if (caret.para + 1 < count) return MotionTarget{TextPos{caret.para + 1, 0}, std::nullopt};
      return MotionTarget{caret, std::nullopt};
    }
    for (const velm_text::WordSegment& segment : segments) {
      if (segment.end > caret.offset) return MotionTarget{TextPos{caret.para, segment.end}, std::nullopt};
    }
    return MotionTarget{TextPos{caret.para, length}, std::nullopt};
  }
  if (caret.offset == 0) return MotionTarget{prev_para_end(doc, caret), std::nullopt};
  std::uint32_t start = 0;
  // There is no early exit: the segments are taken to be in text order, so the last one that
  // passes the test is the nearest before the caret.
  for (const velm_text::WordSegment& segment : segments) {
    if (segment.start < caret.offset) start = segment.start;
  }
  return MotionTarget{TextPos{caret.para, start}, std::nullopt};
}

// Steps by index through the layout's lines, whatever paragraph or cell they belong to;
// vertical_target deals with cells before it comes here. Past the last line the target is the
// document's end, before the first line its start.
std::optional<MotionTarget> line_target(const DocState& state, Direction direction, float x) {
  const std::optional<std::size_t> index = caret_line_index(state);
  if (!index) return std::nullopt;
  if (direction == Direction::Next) {
    if (*index + 1 >= state.layout.lines.size()) return MotionTarget{doc_end(*state.doc), std::nullopt};
    return on_line(state, *index + 1, x);
  }
  if (*index == 0) return MotionTarget{TextPos{0, 0}, std::nullopt};
  return on_line(state, *index - 1, x);
}

// The x a vertical motion aims at: the remembered one, else the caret's.
float vertical_x(const DocState& state) {
  // Keeping the x of the first vertical step lets the caret cross a short line without drifting:
  // from x 300 over a line that ends at 120, the next step aims at 300 again.
  if (state.remembered_x.set) return state.remembered_x.x;
  const std::optional<std::size_t> index = caret_line_index(state);
  return index ? x_on_line(state, *index, state.caret.offset) : 0.0f;
}

// The cell straight above or below the caret's, walking cell by cell.
std::optional<TextPos> neighbour_cell(const velm_doc::Doc& doc, TextPos caret, Direction direction) {
  const std::optional<velm_doc::CellAt> here = innermost_cell(doc, caret.para);
  if (!here) return std::nullopt;
  const std::size_t count = velm_doc::para_count(doc);
  // cell_end_para gives the first paragraph after a cell, so each round enters the next cell. From
  // row 1, column 2 of a three-column table the walk meets (2,0) and (2,1) and stops at (2,2). If
  // row 2 has no cell at that column, reaching row 3 ends the walk with none.
  if (direction == Direction::Next) {
    std::size_t para = caret.para;
    for (std::size_t step = 0; step < kMaxCellWalk; ++step) {
      para = cell_end_para(doc, para);
      if (para >= count || !same_table_as(doc, caret.para, para)) return std::nullopt;
      const std::optional<velm_doc::CellAt> cell = innermost_cell(doc, para);
      if (!cell || cell->row > here->row + 1) return std::nullopt;
      if (cell->row == here->row + 1 && cell->col == here->col) return TextPos{para, 0};
    }
    return std::nullopt;
  }
  if (here->row == 0) return std::nullopt;
  // Going up, the paragraph before a cell's start is the last one of the cell before it, and the
  // caret lands at that paragraph's end, as it enters from below. The row tests add 1 to the
  // visited row instead of subtracting from the caret's.
  std::size_t start = cell_start_para(doc, caret.para);
  for (std::size_t step = 0; step < kMaxCellWalk; ++step) {
    if (start == 0) return std::nullopt;
    const std::size_t last = start - 1;
    if (!same_table_as(doc, caret.para, last)) return std::nullopt;
    const std::optional<velm_doc::CellAt> cell = innermost_cell(doc, last);
    if (!cell || cell->row + 1 < here->row) return std::nullopt;
    if (cell->row + 1 == here->row && cell->col == here->col) return TextPos{last, para_length(doc, last)};
    start = cell_start_para(doc, last);
  }
  return std::nullopt;
}

// Inside a table a plain line step is used only while the neighbouring line is in the caret's own
// cell. Otherwise that line might belong to the cell beside it, so the cell in the same column is
// looked for first. Without such a cell, or without a layout line for it, the plain step is the
// fallback and can leave the table.
std::optional<MotionTarget> vertical_target(const DocState& state, Direction direction, float x) {
  const velm_doc::Doc& doc = *state.doc;
  if (!innermost_cell(doc, state.caret.para)) return motion_target(state, Motion::Line, direction, x);
  const std::optional<std::size_t> index = caret_line_index(state);
  if (index) {
    const bool next = direction == Direction::Next;
    if (next ? *index + 1 < state.layout.lines.size() : *index > 0) {
      const std::size_t neighbour = next ? *index + 1 : *index - 1;
      const auto tag = velm_doc::cell_ref_of_para(doc, state.caret.para);
      if (tag ==
          velm_doc::cell_ref_of_para(doc, static_cast<std::size_t>(state.layout.lines[neighbour].para_key))) {
        return motion_target(state, Motion::Line, direction, x);
      }
    }
  }
  if (const std::optional<TextPos> cell = neighbour_cell(doc, state.caret, direction)) {
    if (const std::optional<std::size_t> line = line_of(state, *cell, false)) return on_line(state, *line, x);
  }
  return motion_target(state, Motion::Line, direction, x);
}

// The caches are cleared along with the move because they were taken for the caret's former place.
void select_range(DocState& state, TextPos anchor, TextPos caret) {
  state.selection = TextSelection{anchor};
  state.caret = caret;
  clear_motion_caches(state);
  drop_pending_marks(state);
}

}  // namespace

// Only works out the target; apply_motion stores it. `x` matters to Motion::Line alone. None means
// that there is no document, or that a motion needing the caret's line found none in the layout.
std::optional<MotionTarget> motion_target(const DocState& state, Motion motion, Direction direction,
                                          float x) {
  if (!state.doc) return std::nullopt;
  const velm_doc::Doc& doc = *state.doc;
  const TextPos caret = state.caret;
  const bool next = direction == Direction::Next;
  switch (motion) {
    case Motion::Char: {
      const std::uint32_t length = para_length(doc, caret.para);
      if (next) {
        if (caret.offset < length) return MotionTarget{TextPos{caret.para, caret.offset + 1}, std::nullopt};
        if (caret.para + 1 < velm_doc::para_count(doc))
          return MotionTarget{TextPos{caret.para + 1, 0}, std::nullopt};
        return MotionTarget{caret, std::nullopt};
      }
      if (caret.offset > 0) return MotionTarget{TextPos{caret.para, caret.offset - 1}, std::nullopt};
      return MotionTarget{prev_para_end(doc, caret), std::nullopt};
    }
    case Motion::Word:
      return word_target(doc, caret, direction);
    case Motion::LineEdge: {
      const std::optional<std::size_t> index = caret_line_index(state);
      if (!index) return std::nullopt;
      const velm_layout::LineBox& line = state.layout.lines[*index];
      // The line index is returned with the edge because a wrapped line's end can be the same
      // offset as the next line's start, and the caret should stay on the line it was on.
      const std::uint32_t edge =
          std::min(next ? line.end_char : line.first_char, para_length(doc, caret.para));
      return MotionTarget{TextPos{caret.para, edge}, *index};
    }
    case Motion::ParaEdge:
      return MotionTarget{TextPos{caret.para, next ? para_length(doc, caret.para) : 0}, std::nullopt};
    case Motion::DocEdge:
      return MotionTarget{next ? doc_end(doc) : TextPos{0, 0}, std::nullopt};
    case Motion::Line:
      return line_target(state, direction, x);
  }
  return std::nullopt;
}

bool apply_motion(DocState& state, Motion motion, Direction direction, bool extend) {
  if (!state.doc) return false;
  const bool next = direction == Direction::Next;
  if (!extend) {
    // A plain motion first collapses a selected range to the side it heads for. With 4 to 9
    // selected, a Char step right gives 9 and one left gives 4, and it ends there; other motions
    // carry on from that end.
    if (const auto range = text_range(state)) {
      state.caret = next ? range->second : range->first;
      state.selection = TextSelection{};
      clear_motion_caches(state);
      drop_pending_marks(state);
      if (motion == Motion::Char) return true;
    }
  }
  float x = 0;
  std::optional<MotionTarget> target;
  if (motion == Motion::Line) {
    // The x is taken before the caret moves and stored again below, so a run of vertical steps
    // shares one x.
    x = vertical_x(state);
    target = vertical_target(state, direction, x);
  } else {
    target = motion_target(state, motion, direction, 0);
  }
  if (!target) return false;
  if (extend) {
    // The anchor must be set while `state.caret` is still the old place. A selection that already
    // has an anchor keeps it, so repeated extending moves only the caret end.
    const TextSelection* text = text_selection(state);
    if (text == nullptr || !text->anchor) state.selection = TextSelection{state.caret};
  } else {
    state.selection = TextSelection{};
  }
  state.caret = target->pos;
  drop_pending_marks(state);
  // Any motion other than Line resets the remembered x, so the next vertical step starts from
  // where the caret then stands.
  state.remembered_x = motion == Motion::Line ? RememberedX{true, x} : RememberedX{};
  state.caret_line = target->line ? CaretLineCache{true, *target->line} : CaretLineCache{};
  return true;
}

std::optional<std::pair<TextPos, TextPos>> select_word_at(const DocState& state, SelectUnit unit,
                                                          TextPos pos) {
  if (!state.doc) return std::nullopt;
  const velm_doc::Doc& doc = *state.doc;
  if (unit == SelectUnit::Paragraph) {
    const std::optional<std::uint32_t> length = velm_doc::para_char_len(doc, pos.para);
    if (!length) return std::nullopt;
    return std::pair{TextPos{pos.para, 0}, TextPos{pos.para, *length}};
  }
  const std::vector<velm_text::WordSegment> segments =
      velm_text::find_word_boundaries(plain_text(doc, pos.para));
  if (segments.empty()) return std::nullopt;
  // The segments are half-open, so an offset at the paragraph's end lies in none and falls to the
  // last one: with a single word 0 to 5, offset 5 still selects it.
  const velm_text::WordSegment* hit = &segments.back();
  for (const velm_text::WordSegment& segment : segments) {
    if (segment.start <= pos.offset && pos.offset < segment.end) {
      hit = &segment;
      break;
    }
  }
  // The selection stops at `word_end`, not at `end`. With a word 0 to 5 whose segment runs to 7,
  // offset 5 selects 0 to 5, while offset 6 lies past the word and selects nothing.
  const bool wordlike = hit->kind == velm_text::WordKind::Word || hit->kind == velm_text::WordKind::Punct;
  if (!wordlike || hit->word_end < pos.offset || hit->word_end == hit->start) return std::nullopt;
  return std::pair{TextPos{pos.para, hit->start}, TextPos{pos.para, hit->word_end}};
}

// The result tells the caller what happened: Edited when a row was added, CaretMoved when only the
// selection changed, Unchanged when the caret is in a cell but nothing could be done, NotHandled
// when the caret is in no cell.
TableNav table_tab(DocState& state, bool forward) {
  if (!state.doc) return TableNav::NotHandled;
  velm_doc::Doc& doc = *state.doc;
  const std::size_t here = state.caret.para;
  if (!innermost_cell(doc, here)) return TableNav::NotHandled;
  const std::size_t count = velm_doc::para_count(doc);
  if (forward) {
    const std::size_t next = cell_end_para(doc, here);
    if (next < count && same_table_as(doc, here, next)) {
      // cell_end_para is one past the cell's last paragraph, hence the 1 taken off; the whole
      // content of the next cell becomes selected.
      const std::size_t last = cell_end_para(doc, next) - 1;
      if (!velm_doc::para_char_len(doc, next)) return TableNav::NotHandled;
      select_range(state, TextPos{next, 0}, TextPos{last, para_length(doc, last)});
      return TableNav::CaretMoved;
    }
    // No cell follows in this table, so a row is inserted below and the caret goes to the
    // paragraph the command returns.
    const velm_doc::TableCmdResult added = velm_doc::table_cmd(
        doc, here, velm_doc::TableCmd{velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below}});
    if (!added) return TableNav::Unchanged;
    state.caret = TextPos{*added, 0};
    state.selection = TextSelection{};
    clear_motion_caches(state);
    drop_pending_marks(state);
    return TableNav::Edited;
  }
  const std::size_t start = cell_start_para(doc, here);
  // In the table's first cell there is nowhere to go back to. Testing `start == 0` first keeps
  // `start - 1` from wrapping.
  if (start == 0 || !same_table_as(doc, start - 1, here)) return TableNav::Unchanged;
  const std::size_t first = cell_start_para(doc, start - 1);
  if (!velm_doc::para_char_len(doc, first)) return TableNav::NotHandled;
  select_range(state, TextPos{first, 0}, TextPos{start - 1, para_length(doc, start - 1)});
  return TableNav::CaretMoved;
}

}  // namespace viewer::doc_state

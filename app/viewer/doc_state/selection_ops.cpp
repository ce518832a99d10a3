// Caret and selection upkeep, hit tests and the structural commands that
// need the selection.

#include <algorithm>
#include <utility>

#include <velm_base/fatal.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_doc/selection.hpp>

#include "velm_layout/caret.hpp"
#include "velm_layout/hit_test.hpp"
#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"

namespace viewer::doc_state {

namespace {

bool block_keeps_a_cell(const DocState& state, const CellBlock& block) {
  return std::ranges::any_of(state.layout.cell_boxes,
                             [&](const velm_layout::CellBox& cell) { return cell_inside(cell, block); });
}

bool position_exists(const velm_doc::Doc& doc, TextPos pos) {
  const std::optional<std::uint32_t> reached = velm_doc::para_char_len_up_to(doc, pos.para, pos.offset);
  return reached && *reached == pos.offset;
}

}  // namespace

std::uint32_t para_length(const velm_doc::Doc& doc, std::size_t para) {
  return velm_doc::para_char_len(doc, para).value_or(0);
}

namespace {

// The first of lines `from` to `to` of the paragraph whose range holds the
// offset, else its last one there.
std::optional<std::size_t> line_among(const std::vector<velm_layout::LineBox>& lines, std::size_t from,
                                      std::size_t to, TextPos pos) {
  std::optional<std::size_t> last;
  for (std::size_t i = from; i < to; ++i) {
    const velm_layout::LineBox& line = lines[i];
    if (line.para_key != pos.para) continue;
    if (line.first_char <= pos.offset && pos.offset <= line.end_char) return i;
    last = i;
  }
  return last;
}

// The lines of the block holding paragraph `para`: blocks are laid out one
// after another, so a paragraph's lines lie between its block's checkpoint
// and the next one's. None when the layout keeps no checkpoints (a layout
// still being made shows pages without them).
std::optional<std::pair<std::size_t, std::size_t>> block_lines(const velm_layout::DocLayout& layout,
                                                               std::size_t para) {
  const std::vector<velm_layout::BlockLayout>& blocks = layout.blocks;
  // The last block starting at or before the paragraph holds it: one that
  // holds no paragraph starts where the next one does.
  const auto after =
      std::ranges::upper_bound(blocks, std::uint64_t{para}, {}, &velm_layout::BlockLayout::para_no);
  if (after == blocks.begin()) return std::nullopt;
  const auto k = static_cast<std::size_t>(after - blocks.begin()) - 1;
  const std::uint64_t from = blocks[k].n_lines;
  const std::uint64_t to = k + 1 < blocks.size() ? blocks[k + 1].n_lines : layout.lines.size();
  if (from > to || to > layout.lines.size()) return std::nullopt;
  return std::pair<std::size_t, std::size_t>{from, to};
}

}  // namespace

std::optional<std::size_t> line_of(const DocState& state, TextPos pos, bool use_cache) {
  const std::vector<velm_layout::LineBox>& lines = state.layout.lines;
  if (use_cache && state.caret_line.valid && state.caret_line.line < lines.size()) {
    const velm_layout::LineBox& line = lines[state.caret_line.line];
    if (line.para_key == pos.para && line.first_char <= pos.offset && pos.offset <= line.end_char) {
      return state.caret_line.line;
    }
  }
  // A walk over every line would cost each keystroke as much as the lines
  // before the caret.
  if (const auto range = block_lines(state.layout, pos.para)) {
    if (const std::optional<std::size_t> found = line_among(lines, range->first, range->second, pos)) {
#ifndef NDEBUG
      if (line_among(lines, 0, lines.size(), pos) != found) {
        velm_base::fatal("a paragraph's lines lie outside its block's");
      }
#endif
      return found;
    }
  }
  return line_among(lines, 0, lines.size(), pos);
}

float x_on_line(const DocState& state, std::size_t index, std::uint32_t offset) {
  const velm_layout::LineBox& line = state.layout.lines[index];
  if (line.runs.empty() || offset < line.runs.front().first_char) return line.empty_caret_x;
  const velm_layout::RunBox* before = nullptr;
  for (const velm_layout::RunBox& run : line.runs) {
    if (offset >= run.first_char && offset < run.end_char) {
      return velm_layout::caret_stop(state.ctx.fonts, line, run, offset - run.first_char,
                                     &state.caret_shapings)
          .value_or(run.x + run.width);
    }
    if (run.first_char <= offset) before = &run;
  }
  return before != nullptr ? before->x + before->width : line.empty_caret_x;
}

std::optional<std::pair<TextPos, TextPos>> text_range(const DocState& state) {
  const TextSelection* text = text_selection(state);
  if (text == nullptr || !text->anchor || *text->anchor == state.caret) return std::nullopt;
  return std::minmax(*text->anchor, state.caret);
}

void select_whole_document(DocState& state) {
  if (!state.doc) return;
  const std::size_t count = velm_doc::para_count(*state.doc);
  if (count == 0) return;
  state.selection = TextSelection{TextPos{0, 0}};
  state.caret = TextPos{count - 1, para_length(*state.doc, count - 1)};
  drop_pending_marks(state);
}

void clamp_selection(DocState& state) {
  if (!state.doc) return;
  const velm_doc::Doc& doc = *state.doc;
  // Finding a paragraph walks the document's paragraphs up to it: an anchor
  // in the caret's paragraph (a selection within one) is not looked for
  // again.
  const velm_wml::WmlParagraph* caret_para = velm_doc::para_at(doc, state.caret.para);
  if (auto* text = std::get_if<TextSelection>(&state.selection)) {
    if (text->anchor && text->anchor->para == state.caret.para) {
      if (caret_para == nullptr ||
          velm_doc::runs_char_len_up_to(caret_para->items, text->anchor->offset) != text->anchor->offset) {
        text->anchor.reset();
      }
    } else if (text->anchor && !position_exists(doc, *text->anchor)) {
      text->anchor.reset();
    }
  }
  // After a keystroke the caret's paragraph is there: whether it still
  // reaches the caret is all that is asked, not the paragraphs counted nor
  // the text past the caret.
  if (caret_para != nullptr) {
    state.caret.offset = velm_doc::runs_char_len_up_to(caret_para->items, state.caret.offset);
  } else {
    const std::size_t count = velm_doc::para_count(doc);
    if (count == 0) {
      state.caret = {};
      state.selection = TextSelection{};
      return;
    }
    state.caret.para = std::min(state.caret.para, count - 1);
    state.caret.offset = std::min(state.caret.offset, para_length(doc, state.caret.para));
  }
  if (const auto* block = std::get_if<CellBlock>(&state.selection)) {
    if (!block_keeps_a_cell(state, *block)) state.selection = TextSelection{};
  }
}

void select_cell_block(DocState& state, const CellBlock& block) {
  state.selection = block;
  clear_motion_caches(state);
  drop_pending_marks(state);
}

void extend_selection_to(DocState& state, TextPos pos) {
  const TextSelection* text = text_selection(state);
  if (text == nullptr || !text->anchor) state.selection = TextSelection{state.caret};
  state.caret = pos;
  clear_motion_caches(state);
  drop_pending_marks(state);
}

std::optional<DocHit> doc_position_at(const DocState& state, std::uint64_t page, float x, float y) {
  const std::optional<std::size_t> index =
      velm_layout::hit_test_lines(state.layout.lines, state.ctx.fonts, page, x, y);
  if (!index) return std::nullopt;
  const velm_layout::LineBox& line = state.layout.lines[*index];
  std::uint32_t offset = 0;
  bool on_box = false;
  if (line.first_char == 0) {
    // A check box glyph at the paragraph's start takes the caret to offset 0
    // wherever on the glyph the point falls.
    on_box = std::ranges::any_of(line.runs, [&](const velm_layout::RunBox& run) {
      return run.first_char == 0 && run.checkbox != velm_layout::CheckBoxState::NotACheckBox && run.x <= x &&
             x <= run.x + run.width;
    });
  }
  if (!on_box) offset = velm_layout::char_index_at_x(state.ctx.fonts, line, x, &state.caret_shapings);
  return DocHit{TextPos{static_cast<std::size_t>(line.para_key), offset}, *index};
}

std::optional<CaretRect> caret_rect(const DocState& state) {
  const std::optional<std::size_t> index = caret_line_index(state);
  if (!index) return std::nullopt;
  const velm_layout::LineBox& line = state.layout.lines[*index];
  return CaretRect{line.page, x_on_line(state, *index, state.caret.offset), line.top, line.height};
}

bool delete_selected(DocState& state) {
  if (!state.doc) return false;
  if (const auto* block = std::get_if<CellBlock>(&state.selection)) {
    for (const velm_layout::CellBox& cell : state.layout.cell_boxes) {
      if (cell.has_table != 0 && cell_inside(cell, *block)) return false;
    }
    const auto ranges = cells_in_rect(state.layout.cell_boxes, *block);
    if (ranges.empty() || !velm_doc::clear_cells(*state.doc, ranges)) return false;
    state.caret = TextPos{ranges.front().first, 0};
    clamp_selection(state);
    return true;
  }
  const auto range = text_range(state);
  if (!range) return false;
  if (!velm_doc::edit_selection(*state.doc, range->first, range->second,
                                velm_doc::SelectionInsert::nothing())) {
    return false;
  }
  state.caret = range->first;
  state.selection = TextSelection{};
  clear_motion_caches(state);
  drop_pending_marks(state);
  clamp_selection(state);
  return true;
}

bool split_at_caret(DocState& state) {
  if (!state.doc || !velm_doc::split_para(*state.doc, state.caret.para, state.caret.offset)) return false;
  state.caret = TextPos{state.caret.para + 1, 0};
  state.selection = TextSelection{};
  clear_motion_caches(state);
  drop_pending_marks(state);
  return true;
}

bool undo_or_redo(DocState& state, bool redo) {
  if (!state.doc) return false;
  // The undone step is kept for redo.
  const bool applied = redo ? velm_doc::doc_redo(*state.doc) : velm_doc::doc_undo(*state.doc);
  clamp_selection(state);
  drop_pending_marks(state);
  return applied;
}

}  // namespace viewer::doc_state

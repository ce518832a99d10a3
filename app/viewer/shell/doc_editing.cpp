/*
 * Edits the open document around one caret, a paragraph index with a character offset from 0 up to
 * the paragraph's length. Each edit is handed to velm_doc first and the caret moves only after it
 * succeeds, so a refused edit leaves the caret in place. Typing, deleting and sideways moves ask
 * the document; vertical and line moves search the laid-out lines, so the layout must match the
 * text by then.
 */
#include "viewer/shell/doc_editing.hpp"

#include <velm_doc/edit_ops.hpp>

#include "viewer/selection/caret.hpp"

namespace viewer::shell {

namespace {

std::uint32_t para_length(const DocState& doc, std::size_t para) {
  return doc.doc ? velm_doc::para_char_len(*doc.doc, para).value_or(0) : 0;
}

std::size_t para_total(const DocState& doc) { return doc.doc ? velm_doc::para_count(*doc.doc) : 0; }

// The line holding the caret, as an index into the layout's lines.
std::optional<std::size_t> caret_line(const DocState& doc) {
  const auto& lines = doc.layout.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const layout::LineBox& line = lines[i];
    if (line.para_key == doc.caret.para && doc.caret.offset >= line.first_char &&
        doc.caret.offset <= line.end_char) {
      return i;
    }
  }
  return std::nullopt;
}

std::uint32_t scalar_count(std::string_view text) {
  std::uint32_t count = 0;
  // Continuation bytes (10xxxxxx) are skipped because caret offsets count characters, not bytes:
  // "aế" is four bytes but adds 2.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace

bool type_text(DocState& doc, std::string_view text) {
  if (!doc.doc || text.empty() || !velm_doc::text_is_insertable(text)) return false;
  if (!velm_doc::insert_text(*doc.doc, doc.caret.para, doc.caret.offset, text)) return false;
  doc.caret.offset += scalar_count(text);
  return true;
}

bool delete_backward(DocState& doc) {
  if (!doc.doc) return false;
  if (doc.caret.offset > 0) {
    if (!velm_doc::delete_text(*doc.doc, doc.caret.para, doc.caret.offset - 1, doc.caret.offset))
      return false;
    --doc.caret.offset;
    return true;
  }
  if (doc.caret.para == 0) return false;
  // Measured before the join, since the paragraph then grows: joining "cd" onto "ab" leaves the
  // caret at 2, between them.
  const std::uint32_t joined_at = para_length(doc, doc.caret.para - 1);
  if (!velm_doc::join_para_with_prev(*doc.doc, doc.caret.para)) return false;
  --doc.caret.para;
  doc.caret.offset = joined_at;
  return true;
}

bool delete_forward(DocState& doc) {
  if (!doc.doc) return false;
  if (doc.caret.offset < para_length(doc, doc.caret.para)) {
    return velm_doc::delete_text(*doc.doc, doc.caret.para, doc.caret.offset, doc.caret.offset + 1);
  }
  if (doc.caret.para + 1 >= para_total(doc)) return false;
  // The caret stays: it is already at the seam.
  return velm_doc::join_para_with_prev(*doc.doc, doc.caret.para + 1);
}

bool break_paragraph(DocState& doc) {
  if (!doc.doc || !velm_doc::split_para(*doc.doc, doc.caret.para, doc.caret.offset)) return false;
  ++doc.caret.para;
  doc.caret.offset = 0;
  return true;
}

bool move_caret(DocState& doc, CaretMove move) {
  const velm_doc::TextPos before = doc.caret;
  switch (move) {
    case CaretMove::Left:
      if (doc.caret.offset > 0) {
        --doc.caret.offset;
      } else if (doc.caret.para > 0) {
        --doc.caret.para;
        // The paragraph index has already stepped back, so this is the previous paragraph's end.
        doc.caret.offset = para_length(doc, doc.caret.para);
      }
      break;
    case CaretMove::Right:
      if (doc.caret.offset < para_length(doc, doc.caret.para)) {
        ++doc.caret.offset;
      } else if (doc.caret.para + 1 < para_total(doc)) {
        ++doc.caret.para;
        doc.caret.offset = 0;
      }
      break;
    case CaretMove::Up:
    case CaretMove::Down: {
      const std::optional<std::size_t> line = caret_line(doc);
      if (!line) break;
      const auto& lines = doc.layout.lines;
      const bool up = move == CaretMove::Up;
      // On the first or last line the caret stays, which also keeps the neighbour index below in
      // range.
      if ((up && *line == 0) || (!up && *line + 1 >= lines.size())) break;
      const layout::LineBox& from = lines[*line];
      const layout::LineBox& to = lines[up ? *line - 1 : *line + 1];
      // A line without runs has no text to measure, so it carries its own x.
      const float x =
          from.runs.empty() ? from.empty_caret_x : selection::caret_x(doc.ctx.fonts, from, doc.caret.offset);
      doc.caret.para = static_cast<std::size_t>(to.para_key);
      doc.caret.offset = to.runs.empty() ? to.first_char : selection::char_index_at_x(doc.ctx.fonts, to, x);
      break;
    }
    case CaretMove::LineStart:
    case CaretMove::LineEnd: {
      const std::optional<std::size_t> line = caret_line(doc);
      if (!line) break;
      const layout::LineBox& at = doc.layout.lines[*line];
      doc.caret.offset = move == CaretMove::LineStart ? at.first_char : at.end_char;
      break;
    }
  }
  return doc.caret != before;
}

}  // namespace viewer::shell

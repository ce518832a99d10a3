// The selection as plain text, and plain text pasted over the selection.

#include <algorithm>

#include <velm_base/utf8.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/selection.hpp>

#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"

namespace viewer::doc_state {

namespace {

// The first `count` characters of a text and what follows them, in bytes.
std::size_t byte_at_char(std::string_view text, std::uint32_t count) {
  std::size_t at = 0;
  for (std::uint32_t seen = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. For count 1 in "é1",
    // the two bytes of "é" count once and the result is 2, the place of "1".
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen == count) return at;
    ++seen;
  }
  // A count at or past the end gives the whole length, so callers may pass offsets that are too
  // large.
  return text.size();
}

// The cell's paragraphs are joined with line feeds, without one at the end.
std::string cell_text(const velm_doc::Doc& doc, const velm_layout::CellBox& cell) {
  if (cell.has_lines == 0) return {};
  std::string out;
  const auto texts = velm_doc::para_texts_range(doc, static_cast<std::size_t>(cell.first_para_key),
                                                static_cast<std::size_t>(cell.last_para_key));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += '\n';
    out += texts[i];
  }
  return out;
}

// Rows end in line feeds and fields are split by tabs. A cell with several paragraphs puts its own
// line feeds inside the field, so the number of lines can exceed the number of rows.
std::string block_text(const DocState& state, const CellBlock& block) {
  std::string out;
  for (std::uint64_t row = block.row0; row <= block.row1; ++row) {
    if (row > block.row0) out += '\n';
    bool first_field = true;
    for (std::uint64_t col = block.col0; col <= block.col1; ++col) {
      // Matches the cell's top left position and takes the first box found, so a merged cell gives
      // its text once, in its first row and column.
      const auto cell = std::ranges::find_if(state.layout.cell_boxes, [&](const velm_layout::CellBox& box) {
        return box.table_key == block.table && box.row == row && box.col == col;
      });
      // A position covered by a merged cell gives no field of its own.
      if (cell == state.layout.cell_boxes.end()) continue;
      if (!first_field) out += '\t';
      first_field = false;
      out += cell_text(*state.doc, *cell);
    }
  }
  return out;
}

// Line ends to paragraph breaks; characters no paragraph may hold dropped.
std::vector<std::string> paste_lines_of(std::string_view text) {
  // There is one line from the start, so the result is never empty: no text gives one empty line,
  // and "a\n" gives "a" and an empty line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A carriage return with a line feed is one break and is stepped over whole; either one
      // alone is a break too.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      lines.emplace_back();
      continue;
    }
    const std::optional<velm_base::DecodedScalar> decoded = velm_base::decode_utf8_at(text, i);
    // A byte that does not decode is skipped by itself, and reading goes on at the next one.
    const std::size_t length = decoded ? decoded->length : 1;
    if (decoded && !velm_doc::is_refused_text_char(decoded->value))
      lines.back().append(text.substr(i, length));
    i += length;
  }
  return lines;
}

}  // namespace

std::optional<std::string> selected_text(const DocState& state) {
  if (!state.doc) return std::nullopt;
  // A block of cells has no text range, so it is handled before the range is asked for.
  if (const auto* block = std::get_if<CellBlock>(&state.selection)) return block_text(state, *block);
  const auto range = text_range(state);
  if (!range) return std::nullopt;
  const velm_doc::Doc& doc = *state.doc;
  const std::size_t count = velm_doc::para_count(doc);
  if (count == 0) return std::string();
  const auto [start, end] = *range;
  // Positions past the last paragraph are pulled back to it, which keeps the range within the
  // document.
  const std::size_t first = std::min(start.para, count - 1);
  const std::size_t last = std::min(end.para, count - 1);
  std::vector<std::string> texts = velm_doc::para_texts_range(doc, first, last);
  if (texts.empty()) return std::string();
  std::string& head = texts.front();
  const std::size_t from = byte_at_char(head, start.offset);
  // In a single paragraph the end offset applies to the same string; max keeps the length below
  // from going under zero. Offsets 1 to 3 of "hello" give "el". Over several paragraphs the first
  // is kept to its end, and the last is cut further down.
  const std::size_t to = first == last ? std::max(from, byte_at_char(head, end.offset)) : head.size();
  head = head.substr(from, to - from);
  if (texts.size() > 1) {
    std::string& tail = texts.back();
    tail.resize(byte_at_char(tail, end.offset));
  }
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += '\n';
    out += texts[i];
  }
  return out;
}

PasteResult paste_plain_text(DocState& state, std::string_view text) {
  // Only a text selection takes pasted text; a block of cells is refused.
  auto* selection = std::get_if<TextSelection>(&state.selection);
  if (selection == nullptr || !state.doc) return PasteResult::Refused;
  if (text.size() > kMaxPasteBytes) return PasteResult::TooLarge;
  const std::vector<std::string> lines = paste_lines_of(text);
  // Text that consisted only of dropped characters ends up here and leaves the document and the
  // selection alone.
  if (lines.size() == 1 && lines.front().empty()) return PasteResult::Refused;
  if (lines.size() > kMaxPasteLines) return PasteResult::TooManyLines;
  // Without a selected range both ends are the caret, and the paste is a plain insertion. The ends
  // are copies, so clearing the anchor later does not change them.
  const auto [from, to] = text_range(state).value_or(std::pair{state.caret, state.caret});
  const bool pasted = velm_doc::paste_lines(*state.doc, from, to, lines);
  selection->anchor.reset();
  if (!pasted) return PasteResult::Refused;
  // Caret offsets count characters, not bytes, so the byte length of the line would put the caret
  // too far on.
  const auto last_length = static_cast<std::uint32_t>(velm_base::count_scalars(lines.back()));
  state.caret =
      TextPos{from.para + lines.size() - 1, lines.size() == 1 ? from.offset + last_length : last_length};
  clear_motion_caches(state);
  return PasteResult::Pasted;
}

}  // namespace viewer::doc_state

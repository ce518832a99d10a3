#pragma once
// Small steps the editing commands share.

#include <cstdint>
#include <optional>

#include "viewer/doc_state/doc_state.hpp"

namespace viewer::doc_state {

// Length of a paragraph; 0 when there is no such paragraph.
std::uint32_t para_length(const velm_doc::Doc& doc, std::size_t para);

inline void clear_motion_caches(DocState& state) {
  state.remembered_x = {};
  state.caret_line = {};
}
inline void drop_pending_marks(DocState& state) { state.pending_marks.reset(); }

inline const TextSelection* text_selection(const DocState& state) {
  return std::get_if<TextSelection>(&state.selection);
}
inline bool is_cell_block(const DocState& state) {
  return std::holds_alternative<CellBlock>(state.selection);
}

// The line holding a position: the cache when it matches, else the first
// line of the paragraph whose range holds the offset, else its last line.
std::optional<std::size_t> line_of(const DocState& state, TextPos pos, bool use_cache);
inline std::optional<std::size_t> caret_line_index(const DocState& state) {
  return line_of(state, state.caret, true);
}

// The caret x of an offset on a line, from the caret stops of its runs.
float x_on_line(const DocState& state, std::size_t line, std::uint32_t offset);

}  // namespace viewer::doc_state

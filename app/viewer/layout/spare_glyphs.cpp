#include "viewer/layout/spare_glyphs.hpp"

#include <algorithm>
#include <utility>

namespace viewer::layout {

std::vector<PieceGlyph> SpareGlyphs::take(std::size_t glyphs) {
  if (held_ == 0 || glyphs == 0 || glyphs > kLongestHeld) return {};
  // A list a little larger serves as well: the allocator rounds small
  // requests up alike, and a word's glyphs vary by a few.
  const std::size_t last = std::min(kLongestHeld, 2 * glyphs);
  for (std::size_t room = glyphs; room <= last; ++room) {
    std::vector<std::vector<PieceGlyph>>& held = by_room_[room];
    if (held.empty()) continue;
    std::vector<PieceGlyph> out = std::move(held.back());
    held.pop_back();
    --held_;
    return out;
  }
  return {};
}

void SpareGlyphs::keep(std::vector<PieceGlyph>& glyphs) {
  const std::size_t room = glyphs.capacity();
  if (room == 0 || room > kLongestHeld || held_ >= kMostHeld) return;
  glyphs.clear();
  by_room_[room].push_back(std::move(glyphs));
  ++held_;
}

void SpareGlyphs::keep_from(std::vector<LineRow>& rows) {
  for (LineRow& row : rows) {
    for (RowPiece& piece : row.pieces) {
      if (held_ >= kMostHeld) return;
      keep(piece.glyphs);
    }
  }
}

}  // namespace viewer::layout

#pragma once
// Glyph storage of row pieces that went out of use, held for the pieces
// built next: a paragraph's lines dropped by one layout give their words'
// glyph lists to the paragraph the next one builds, so neither the drop
// frees nor the building allocates one list per word.

#include <array>
#include <cstddef>
#include <vector>

#include "viewer/layout/line.hpp"
#include "viewer/layout/shaped_text_cache.hpp"

namespace viewer::layout {

class SpareGlyphs {
 public:
  // Lists of more glyphs than this are rare (a word of a paragraph's text
  // is a few glyphs) and are freed rather than held.
  static constexpr std::size_t kLongestHeld = 24;
  // Enough for a few paragraphs' words; past it lists are freed, so what
  // is held stays small whatever is dropped.
  static constexpr std::size_t kMostHeld = 2048;

  // An empty list with room for `glyphs` glyphs, from what is held when a
  // list not more than twice that size is; else one with no room.
  std::vector<PieceGlyph> take(std::size_t glyphs);
  // Holds the glyph lists of `rows`' pieces, leaving them empty.
  void keep_from(std::vector<LineRow>& rows);

  std::size_t held() const { return held_; }

 private:
  void keep(std::vector<PieceGlyph>& glyphs);

  // By capacity: lists of room for i glyphs at index i.
  std::array<std::vector<std::vector<PieceGlyph>>, kLongestHeld + 1> by_room_{};
  std::size_t held_ = 0;
};

}  // namespace viewer::layout

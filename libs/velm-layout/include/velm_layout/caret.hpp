#pragma once
// Caret positions on laid-out lines: where each caret stop of a run lies,
// and which character of a line lies nearest to an x. A stop stands where
// its character's cluster was placed on the page, kerning and character
// spacing taken in: the glyphs layout placed are read from its shaping
// cache when it still holds them, else the run is shaped and placed again
// as layout shaped and placed it. A caller may lend a `CaretShapings` so
// that a run shaped again, or again after a keystroke changed a little of
// it, is shaped little or not at all, and the stops are worked out without
// asking the system for memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_text/reshape.hpp>

#include "velm_layout/font_resolution.hpp"
#include "velm_layout/page_marks.hpp"

namespace velm_layout {

// The shapings of the last few runs the caret was asked about. The window
// asks about the caret's run several times per keystroke, and a keystroke
// changes a character or two of it. One belongs to one open document and is
// used by the thread that edits it.
class CaretShapings {
 public:
  // `text` (soft hyphens already shown as "-") shaped in `face` at `size`
  // as layout shapes it, equal to shaping it whole.
  const velm_text::ShapedRun& shaped(const velm_text::ShapingFace& face, velm_layout::FaceKey key,
                                     std::string_view text, std::uint32_t size);
  // Glyphs the last `shaped` took from a kept shaping instead of shaping them.
  std::size_t kept_glyphs() const { return kept_glyphs_; }
  // Runs `shaped` was asked for: the caret's stops read from layout's own
  // placing shape nothing.
  std::uint64_t runs_shaped() const { return clock_ + uncached_runs_; }

  // Runs kept, and the longest text kept (a longer one is shaped, not kept).
  static constexpr std::size_t kKept = 4;
  static constexpr std::size_t kMaxText = 64 * 1024;

  // Room the stops are worked out in: the pens of the run's glyphs.
  std::vector<float> pens;

 private:
  struct Entry {
    std::uintptr_t face_id = 0;  // the face key's identity
    std::uint32_t size = 0;
    std::uint64_t last_use = 0;
    velm_text::ReusableShaping shaping;
  };
  std::vector<Entry> entries_;
  velm_text::ShapedRun uncached_;
  std::uint64_t clock_ = 0;
  std::size_t kept_glyphs_ = 0;
  std::uint64_t uncached_runs_ = 0;
};

// The n + 1 caret x of a run of n characters: entry i before character i,
// where its cluster's first glyph was placed, and entry n at the run's
// right edge. Characters of one cluster (a ligature) share the cluster's
// start. In a right-to-left run each stop stands where the reader sees its
// character begin, its right edge (numbers inside it at their left edge),
// and entry n where the last character ends; a run whose face is unknown
// has every stop at its x. `run` is one of `line`'s runs.
std::vector<float> caret_stops(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line,
                               const velm_layout::RunBox& run, CaretShapings* shapings = nullptr);

// Stop `index` of `caret_stops` (the same value), without the others;
// nothing when the run has fewer characters. The caret asks for one stop
// of its run at every keystroke.
std::optional<float> caret_stop(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line,
                                const velm_layout::RunBox& run, std::uint32_t index,
                                CaretShapings* shapings = nullptr);

// The caret x of character `index` of the line: inside a run its stop;
// past a run where the caret stands after that run's last character.
float caret_x(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line, std::uint32_t index,
              CaretShapings* shapings = nullptr);

// The character of the line whose caret x lies nearest to x; ties keep the
// earlier character.
std::uint32_t char_index_at_x(const velm_layout::LayoutFonts& fonts, const velm_layout::LineBox& line,
                              float x, CaretShapings* shapings = nullptr);

}  // namespace velm_layout

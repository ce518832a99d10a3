#pragma once
// Shaping part of a text with the rest of it as the shaper's context: what
// shaping a whole run and shaping an edited run again both stand on. Not
// part of the library's public face.

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "velm_text/shape.hpp"

namespace velm_text::detail {

hb_font_t* hb_font_of(const ShapingFace& face);

// The script and direction a text is shaped in.
struct Segment {
  hb_script_t script = HB_SCRIPT_INVALID;
  hb_direction_t direction = HB_DIRECTION_LTR;
  bool operator==(const Segment&) const = default;
};

// Where the shaper's guess of a text's script came from: the end of the
// first character of a definite script, or npos when none decided it.
inline constexpr std::size_t kNoDecidingCharacter = static_cast<std::size_t>(-1);

struct SpanShaping {
  std::vector<ShapedGlyph> glyphs;
  // Per glyph: 1 when a change of the text on one side of the glyph's
  // cluster start could change the glyphs on the other (the first glyph's
  // flag stands for the span's start).
  std::vector<std::uint8_t> join_unsafe;
  std::int64_t total_advance = 0;
  Segment segment;
  std::size_t script_decided_by = kNoDecidingCharacter;
};

// Shapes text[from, to) (at most INT_MAX bytes) in `font`. Clusters count
// bytes from the start of `text`; the bytes around the span are the
// shaper's context. The segment is guessed from the span when `fixed` is
// null. Flags and the deciding character are filled only when
// `keep_join_flags` is set.
void shape_span(hb_font_t* font, std::string_view text, std::size_t from, std::size_t to,
                const Segment* fixed, const std::vector<FeatureSetting>& features, bool keep_join_flags,
                SpanShaping& out);

// The segment the shaper would guess for the whole text, and the end of
// the character it would take the script from (as `shape_span` finds it).
struct SegmentGuess {
  Segment segment;
  std::size_t decided_by = kNoDecidingCharacter;
};
SegmentGuess guessed_segment(std::string_view text);

// The run's widths from its total advance, as shaping gives them.
void set_run_widths(ShapedRun& run, std::uint16_t units_per_em);

}  // namespace velm_text::detail

#pragma once
// Shaping an edited text again in part. A long word being typed into is
// shaped once per key; most of its glyphs stay as they were, so the glyphs
// before and after the edit are kept where the shaper says a change on one
// side of a cluster cannot change the glyphs on the other, and only the
// stretch between is shaped again. The result is the one shaping the whole
// text gives.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velm_text/shape.hpp"

namespace velm_text {

// A text's shaping with what shaping an edited copy needs of it.
struct ReusableShaping {
  ShapedRun run;
  std::string text;  // as shaped: soft hyphens shown as "-"
  std::vector<FeatureSetting> features;
  // Per glyph: 1 when a change of the text on one side of the glyph's
  // cluster start could change the glyphs on the other.
  std::vector<std::uint8_t> join_unsafe;
  const fonts::FontFace* face = nullptr;  // stands for the face it was shaped in
  std::uint32_t script = 0;               // the shaper's script for the whole text
  // End of the character that decided the script; npos when none did.
  std::size_t script_decided_by = std::string::npos;
  // Left to right with clusters in text order: parts can be kept.
  bool keepable = false;
  // Glyphs the last `reshape_edited` kept instead of shaping them again.
  std::size_t kept_glyphs = 0;
  // Of those, the ones before the edit: glyphs [0, kept_head) are the
  // earlier shaping's first glyphs, unchanged.
  std::size_t kept_head = 0;
};

// The bytes two texts share at their starts and, of the rest, at their
// ends: where an edit turned one into the other.
struct SharedEnds {
  std::size_t start = 0;
  std::size_t end = 0;
};
SharedEnds shared_ends(std::string_view before, std::string_view after);

// Shapes the whole text as `shape_run` does, keeping what a later
// `reshape_edited` needs.
ReusableShaping shape_reusable(const ShapingFace& face, std::string_view text, std::uint32_t size_half_points,
                               const std::vector<FeatureSetting>& features);

// `text` shaped in the face, size and features of `earlier` (its glyphs
// equal to `shape_reusable`'s), keeping the glyphs of the text `earlier`
// shares with it before and after the edit where that is sound. `face`
// must be the one `earlier` was shaped in; any other is shaped whole.
ReusableShaping reshape_edited(const ShapingFace& face, ReusableShaping earlier, std::string_view text);

}  // namespace velm_text

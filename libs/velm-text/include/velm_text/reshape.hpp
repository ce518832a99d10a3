#pragma once
// Shaping an edited text again in part. A long word being typed into is
// shaped once per key; most of its glyphs stay as they were, so the glyphs
// before and after the edit are kept where the shaper says a change on one
// side of a cluster cannot change the glyphs on the other, and only the
// stretch between is shaped again. The result is the one shaping the whole
// text gives.

#include <algorithm>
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
  // Bytes of the text the last `reshape_edited` handed the shaper, over
  // all its tries: what a key costs.
  std::size_t shaped_bytes = 0;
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
// The same with `edit` already found: `shared_ends(earlier.text, text)` for
// `text` as shaped (soft hyphens shown as "-"), which a caller choosing
// among kept shapings has measured anyway.
ReusableShaping reshape_edited(const ShapingFace& face, ReusableShaping earlier, std::string_view text,
                               const SharedEnds& edit);
// The same in place, for a text already as shaped (no U+00AD left, as
// `replace_soft_hyphens` gives it): a long word is shaped again on every
// key, so its shaping stays where it is kept rather than moving out and
// back, and its soft hyphens are looked for once.
void reshape_shown_text(const ShapingFace& face, ReusableShaping& shaping, std::string_view shaped_text,
                        const SharedEnds& edit);

// How `keep_shaping` answered: a kept shaping of the same text, a kept one
// of a text sharing most of it shaped again where they differ, or a fresh
// shaping in place of the least recently used.
enum class KeptHow : std::uint8_t { Same, Reshaped, Fresh };

template <typename Entry>
struct KeptShaping {
  Entry& entry;
  KeptHow how;
};

// The shaping of `text` in `face` (whose identity is `face_id`) at `size`
// with `features`, from a few kept ones: `Entry` has `face_id`, `size`,
// `last_use` and `shaping` (a `ReusableShaping`), and `clock` counts uses.
// A text that shares less than half of itself with the nearest kept one is
// another text, which takes a place of its own; at most `most` are kept.
template <typename Entry>
KeptShaping<Entry> keep_shaping(std::vector<Entry>& kept, std::size_t most, std::uint64_t& clock,
                                const ShapingFace& face, std::uintptr_t face_id, std::string_view text,
                                std::uint32_t size, const std::vector<FeatureSetting>& features) {
  const auto replaced = replace_soft_hyphens(text);
  const std::string_view shaped_text = text_of(replaced);
  Entry* nearest = nullptr;
  std::size_t nearest_shared = 0;
  SharedEnds nearest_ends;
  for (Entry& entry : kept) {
    if (entry.face_id != face_id || entry.size != size) continue;
    if (entry.shaping.text == shaped_text) {
      entry.last_use = ++clock;
      return {entry, KeptHow::Same};
    }
    const SharedEnds ends = shared_ends(entry.shaping.text, shaped_text);
    if (ends.start + ends.end > nearest_shared) {
      nearest = &entry;
      nearest_shared = ends.start + ends.end;
      nearest_ends = ends;
    }
  }
  if (nearest != nullptr && 2 * nearest_shared >= shaped_text.size()) {
    reshape_shown_text(face, nearest->shaping, shaped_text, nearest_ends);
    nearest->last_use = ++clock;
    return {*nearest, KeptHow::Reshaped};
  }
  Entry* slot = kept.size() < most
                    ? &kept.emplace_back()
                    : &*std::min_element(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
                        return a.last_use < b.last_use;
                      });
  slot->face_id = face_id;
  slot->size = size;
  slot->last_use = ++clock;
  slot->shaping = shape_reusable(face, text, size, features);
  return {*slot, KeptHow::Fresh};
}

}  // namespace velm_text

#pragma once
// Shaped short texts by face, size and text. Body text repeats its words
// and its single spaces over and over; shaping each occurrence again costs
// far more than a lookup, and shaping the same text in the same face at the
// same size always gives the same glyphs. The last few long texts are kept
// too: a long word being typed into comes back once per key, changed a
// little, and only the change is shaped again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velm_text/reshape.hpp"
#include "velm_text/shape.hpp"
#include "viewer/layout/face_key.hpp"

namespace viewer::layout {

// Texts longer than this are not looked up by their whole text but kept
// among the last long texts.
inline constexpr std::size_t kShapeCacheMaxText = 64;
// Long texts kept: the word being typed into and a few others measured
// between its keys.
inline constexpr std::size_t kLongShapingsKept = 4;
// Texts longer than this are shaped whole every time and not kept: a kept
// shaping holds about 25 bytes per character.
inline constexpr std::size_t kLongShapingMaxText = 256 * 1024;
// The cache starts afresh when it holds this many texts, so a document of
// endless distinct words cannot grow it without bound.
inline constexpr std::size_t kShapeCacheMaxEntries = 1u << 16;

struct LongShaping {
  std::uintptr_t face_id = 0;  // the face key's identity
  std::uint32_t size = 0;      // half-points
  std::uint64_t last_use = 0;
  velm_text::ReusableShaping shaping;
};

struct ShapedTextCache {
  std::unordered_map<std::string, velm_text::ShapedRun> entries;
  std::string scratch;  // the key being looked up, kept to avoid an allocation per lookup
  std::vector<LongShaping> long_texts;
  std::uint64_t long_uses = 0;
};

// The shaped text (kerning on), from the cache when the text is short; a
// long text is copied into `uncached` from the kept long texts (shaped
// again where it differs from the nearest one) and that is returned. The
// reference stays valid until the next call on the same cache.
const velm_text::ShapedRun& shape_cached(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                         FaceKey face_key, std::string_view text,
                                         std::uint32_t size_half_points, velm_text::ShapedRun& uncached);

}  // namespace viewer::layout

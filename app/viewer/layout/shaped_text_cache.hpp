#pragma once
// Shaped short texts by face, size and text. Body text repeats its words
// and its single spaces over and over; shaping each occurrence again costs
// far more than a lookup, and shaping the same text in the same face at the
// same size always gives the same glyphs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "velm_text/shape.hpp"
#include "viewer/layout/face_key.hpp"

namespace viewer::layout {

// Texts longer than this are shaped every time (long words rarely repeat).
inline constexpr std::size_t kShapeCacheMaxText = 64;
// The cache starts afresh when it holds this many texts, so a document of
// endless distinct words cannot grow it without bound.
inline constexpr std::size_t kShapeCacheMaxEntries = 1u << 16;

struct ShapedTextCache {
  std::unordered_map<std::string, velm_text::ShapedRun> entries;
  std::string scratch;  // the key being looked up, kept to avoid an allocation per lookup
};

// The shaped text (kerning on), from the cache when the text is short; a
// long text is shaped into `uncached` and that is returned. The reference
// stays valid until the next call on the same cache.
const velm_text::ShapedRun& shape_cached(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                         FaceKey face_key, std::string_view text,
                                         std::uint32_t size_half_points, velm_text::ShapedRun& uncached);

}  // namespace viewer::layout

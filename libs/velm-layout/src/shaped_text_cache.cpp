#include "velm_layout/shaped_text_cache.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "velm_base/utf8.hpp"

namespace velm_layout {
namespace {

// Shared by every cache, so a version never stands for two contents even
// when line buildings and caches are mixed.
std::atomic<std::uint64_t> last_version{0};

// The entry holds a new text or placement, whose first `same` glyphs are
// those of the one before (none when it was made afresh).
void renew(LongShaping& kept, std::uint64_t earlier, std::size_t same) {
  kept.earlier_version = earlier;
  kept.same_glyphs = same;
  kept.version = last_version.fetch_add(1, std::memory_order_relaxed) + 1;
  kept.placement.placed = std::min(kept.placement.placed, same);
}

// The features every text is shaped with, made once rather than for
// every text shaped.
const std::vector<velm_text::FeatureSetting>& kerning_on() {
  static const std::vector<velm_text::FeatureSetting> features{velm_text::kKernOn};
  return features;
}

LongShaping& shape_long(ShapedTextCache& cache, const velm_text::ShapingFace& face, FaceKey face_key,
                        std::string_view text, std::uint32_t size_half_points) {
  // An edit leaves most of the text as it was; a text that shares less
  // with the nearest kept one is another word, which keeps its own place.
  const auto kept = velm_text::keep_shaping(cache.long_texts, kLongShapingsKept, cache.long_uses, face,
                                            face_key.identity(), text, size_half_points, kerning_on());
  if (kept.how == velm_text::KeptHow::Reshaped) {
    renew(kept.entry, kept.entry.version, kept.entry.shaping.kept_head);
  } else if (kept.how == velm_text::KeptHow::Fresh) {
    renew(kept.entry, 0, 0);
  }
  return kept.entry;
}

// The first glyph from `from` on that `stops` holds for; the glyph count
// when none does.
template <typename Stops>
std::size_t first_from(const std::vector<velm_text::ShapedGlyph>& glyphs, std::size_t from, Stops stops) {
  for (std::size_t g = from; g < glyphs.size(); ++g) {
    if (stops(g)) return g;
  }
  return glyphs.size();
}

}  // namespace

const LongShaping* placed_long_text(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                    FaceKey face_key, std::string_view text, std::uint32_t size_half_points,
                                    float scale, float spacing) {
  if (text.size() <= kShapeCacheMaxText || text.size() > kLongShapingMaxText) return nullptr;
  LongShaping& kept = shape_long(cache, face, face_key, text, size_half_points);
  LongPlacement& at = kept.placement;
  // Placing the same glyphs with another scale or spacing changes them all.
  if (at.scale != scale || at.spacing != spacing) {
    renew(kept, kept.version, 0);
    at.scale = scale;
    at.spacing = spacing;
  }
  const std::vector<velm_text::ShapedGlyph>& glyphs = kept.shaping.run.glyphs;
  const std::size_t count = glyphs.size();
  const std::size_t from = std::min(at.placed, count);
  if (from == count && at.x.size() == count) return &kept;
  at.x.resize(count);
  at.advances.resize(count);
  at.pens.resize(count + 1);
  if (from == 0) at.pens[0] = 0;
  // A left fold from the first glyph changed: every later value is what
  // placing the whole text gives.
  const std::uint16_t upem = face.units_per_em();
  float pen = at.pens[from];
  for (std::size_t g = from; g < count; ++g) {
    const GlyphPlace place = place_glyph(glyphs[g], size_half_points, upem, scale, spacing, pen);
    at.x[g] = place.x;
    at.advances[g] = place.advance;
    pen += place.advance;
    at.pens[g + 1] = pen;
  }
  if (from == 0 || at.first_missing >= from) {
    at.first_missing = first_from(glyphs, from, [&](std::size_t g) { return glyphs[g].glyph_id == 0; });
  }
  if (from == 0 || at.first_unordered >= from) {
    at.first_unordered = first_from(glyphs, std::max<std::size_t>(from, 1),
                                    [&](std::size_t g) { return glyphs[g].cluster < glyphs[g - 1].cluster; });
  }
  at.placed = count;
  return &kept;
}

namespace {

// A short text met for the first time, shaped. Out of line: most lookups
// find their text, and the finding stays small.
[[gnu::noinline]] velm_text::ShapedRun shape_new_short(ShapedTextCache& cache,
                                                       const velm_text::ShapingFace& face, FaceKey face_key,
                                                       std::string_view text,
                                                       std::uint32_t size_half_points) {
  if (text.size() < kReshapedShortText)
    return velm_text::shape_run(face, text, size_half_points, kerning_on());
  const auto recent =
      velm_text::keep_shaping(cache.recent_short_texts, kRecentShortTextsKept, cache.recent_short_uses, face,
                              face_key.identity(), text, size_half_points, kerning_on());
  return recent.entry.shaping.run;
}

// The entry of a short text, shaped when it is new.
ShortShaping& short_entry(ShapedTextCache& cache, const velm_text::ShapingFace& face, FaceKey face_key,
                          std::string_view text, std::uint32_t size_half_points) {
  const ShortTextKeyView key{face_key.identity(), size_half_points, text};
  if (auto found = cache.entries.find(key); found != cache.entries.end()) return found->second;
  if (cache.entries.size() >= kShapeCacheMaxEntries) {
    cache.entries.clear();
    // It pointed into an entry just dropped.
    cache.last_one_byte.placed = {};
  }
  ShortShaping& entry =
      cache.entries
          .emplace(ShortTextKey{key.face_id, key.size, std::string(text)},
                   ShortShaping{shape_new_short(cache, face, face_key, text, size_half_points)})
          .first->second;
  entry.characters = character_count(text);
  return entry;
}

void place_short(ShortPlacement& at, const velm_text::ShapedRun& run, std::uint32_t size_half_points,
                 std::uint16_t upem, float scale, float spacing) {
  at.scale_bits = std::bit_cast<std::uint32_t>(scale);
  at.spacing_bits = std::bit_cast<std::uint32_t>(spacing);
  const std::size_t count = run.glyphs.size();
  at.glyphs.resize(count);
  at.advances.resize(count);
  // Summed from the first glyph on as line building summed it, so the
  // values are those of placing the text where it is met.
  const RunPlacement placed = place_run(run, size_half_points, upem, scale, spacing, at.glyphs, at.advances);
  at.pen = placed.pen;
  at.missing = placed.missing;
  at.ordered = placed.ordered;
}

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Sixty-four, sixteen, then eight ASCII bytes at a time: a long word
    // is counted on every key.
#if defined(__SSE2__)
    while (at + 64 <= text.size()) {
      const char* step = text.data() + at;
      __m128i high_bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step));
      for (int i = 16; i < 64; i += 16)
        high_bits = _mm_or_si128(high_bits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + i)));
      if (_mm_movemask_epi8(high_bits) != 0) break;
      at += 64;
      count += 64;
    }
    while (at + 16 <= text.size()) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      if (_mm_movemask_epi8(bytes) != 0) break;
      at += 16;
      count += 16;
    }
#endif
    while (at + 8 <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & 0x8080808080808080u) != 0) break;
      at += 8;
      count += 8;
    }
    if (at >= text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (byte >= 0x80) {
      if (auto scalar = velm_base::decode_utf8_at(text, at)) length = scalar->length;
    }
    at += length;
    ++count;
  }
  return count;
}

std::size_t ShortTextKeyHash::operator()(const ShortTextKeyView& key) const noexcept {
  // Multiply-and-fold over 8-byte words; the table's prime bucket count
  // spreads what is left. Only ever compared within one process.
  constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  const auto mix = [](std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 29);
  };
  std::uint64_t h =
      mix(static_cast<std::uint64_t>(key.face_id), (std::uint64_t{key.size} << 32) | key.text.size());
  const char* at = key.text.data();
  std::size_t left = key.text.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    h = mix(h, word);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < left; ++i)
      word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    h = mix(h, word);
  }
  return static_cast<std::size_t>(h);
}

RunPlacement place_run(const velm_text::ShapedRun& run, std::uint32_t size_half_points, std::uint16_t upem,
                       float scale, float spacing, std::span<PieceGlyph> glyphs, std::span<float> advances) {
  RunPlacement placed;
  std::uint32_t cluster = 0;
  for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
    const velm_text::ShapedGlyph& glyph = run.glyphs[g];
    const GlyphPlace place = place_glyph(glyph, size_half_points, upem, scale, spacing, placed.pen);
    glyphs[g] = PieceGlyph{glyph.glyph_id, place.x};
    advances[g] = place.advance;
    placed.pen += place.advance;
    placed.missing |= glyph.glyph_id == 0;
    placed.ordered &= glyph.cluster >= cluster;
    cluster = glyph.cluster;
  }
  return placed;
}

namespace {

// The placing of `text` with those bits, made when the entry has room for
// it.
PlacedShortText placing_of(ShortShaping& entry, const velm_text::ShapingFace& face,
                           std::uint32_t size_half_points, float scale, float spacing) {
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(scale);
  const std::uint32_t spacing_bits = std::bit_cast<std::uint32_t>(spacing);
  auto same = [&](const ShortPlacement& at) {
    return at.scale_bits == scale_bits && at.spacing_bits == spacing_bits;
  };
  const std::uint16_t upem = face.units_per_em();
  if (!entry.placed) {
    place_short(entry.first, entry.run, size_half_points, upem, scale, spacing);
    entry.placed = true;
    return {&entry.run, &entry.first, entry.characters};
  }
  if (same(entry.first)) return {&entry.run, &entry.first, entry.characters};
  for (const ShortPlacement& at : entry.more) {
    if (same(at)) return {&entry.run, &at, entry.characters};
  }
  if (entry.more.size() >= kShortPlacementsKept) return {&entry.run, nullptr, entry.characters};
  // Reserved whole, so a placing handed out earlier never moves.
  if (entry.more.capacity() == 0) entry.more.reserve(kShortPlacementsKept);
  place_short(entry.more.emplace_back(), entry.run, size_half_points, upem, scale, spacing);
  return {&entry.run, &entry.more.back(), entry.characters};
}

}  // namespace

PlacedShortText placed_short_text(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                  FaceKey face_key, std::string_view text, std::uint32_t size_half_points,
                                  float scale, float spacing) {
  if (text.size() > kShapeCacheMaxText) return {};
  LastOneByteText& last = cache.last_one_byte;
  const std::uintptr_t face_id = face_key.identity();
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(scale);
  const std::uint32_t spacing_bits = std::bit_cast<std::uint32_t>(spacing);
  const bool one_byte = text.size() == 1;
  if (one_byte && last.placed.placement != nullptr && last.byte == text[0] && last.face_id == face_id &&
      last.size == size_half_points && last.scale_bits == scale_bits && last.spacing_bits == spacing_bits) {
    return last.placed;
  }
  ShortShaping& entry = short_entry(cache, face, face_key, text, size_half_points);
  const PlacedShortText placed = placing_of(entry, face, size_half_points, scale, spacing);
  if (one_byte) {
    last.face_id = face_id;
    last.size = size_half_points;
    last.scale_bits = scale_bits;
    last.spacing_bits = spacing_bits;
    last.byte = text[0];
    last.placed = placed;
  }
  return placed;
}

PlacedShortText find_placed_short_text(const ShapedTextCache& cache, FaceKey face_key, std::string_view text,
                                       std::uint32_t size_half_points, float scale, float spacing) {
  if (text.size() > kShapeCacheMaxText) return {};
  const auto found = cache.entries.find(ShortTextKeyView{face_key.identity(), size_half_points, text});
  if (found == cache.entries.end() || !found->second.placed) return {};
  const ShortShaping& entry = found->second;
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(scale);
  const std::uint32_t spacing_bits = std::bit_cast<std::uint32_t>(spacing);
  auto same = [&](const ShortPlacement& at) {
    return at.scale_bits == scale_bits && at.spacing_bits == spacing_bits;
  };
  if (same(entry.first)) return {&entry.run, &entry.first, entry.characters};
  for (const ShortPlacement& at : entry.more) {
    if (same(at)) return {&entry.run, &at, entry.characters};
  }
  return {&entry.run, nullptr, entry.characters};
}

const LongShaping* find_long_text_holding(const ShapedTextCache& cache, FaceKey face_key,
                                          std::uint32_t size_half_points, float scale, float spacing,
                                          std::string_view shaped, std::size_t from) {
  for (const LongShaping& kept : cache.long_texts) {
    const LongPlacement& at = kept.placement;
    const std::size_t count = kept.shaping.run.glyphs.size();
    // Compared bit for bit, as the placing was chosen.
    if (kept.face_id != face_key.identity() || kept.size != size_half_points ||
        std::bit_cast<std::uint32_t>(at.scale) != std::bit_cast<std::uint32_t>(scale) ||
        std::bit_cast<std::uint32_t>(at.spacing) != std::bit_cast<std::uint32_t>(spacing)) {
      continue;
    }
    // Shaped again since it was last placed: its placing is not its glyphs'.
    if (at.placed != count || at.pens.size() != count + 1 || at.first_unordered < count) continue;
    const std::string& text = kept.shaping.text;
    if (from > text.size() || text.size() - from < shaped.size()) continue;
    if (std::string_view(text).substr(from, shaped.size()) == shaped) return &kept;
  }
  return nullptr;
}

const velm_text::ShapedRun& shape_cached(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                         FaceKey face_key, std::string_view text,
                                         std::uint32_t size_half_points, velm_text::ShapedRun& uncached) {
  if (text.size() > kLongShapingMaxText) {
    uncached = velm_text::shape_run(face, text, size_half_points, kerning_on());
    return uncached;
  }
  if (text.size() > kShapeCacheMaxText) {
    uncached = shape_long(cache, face, face_key, text, size_half_points).shaping.run;
    return uncached;
  }
  return short_entry(cache, face, face_key, text, size_half_points).run;
}

}  // namespace velm_layout

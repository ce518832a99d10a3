#pragma once
// Shaped short texts by face, size and text. Body text repeats its words
// and its single spaces over and over; shaping each occurrence again costs
// far more than a lookup, and shaping the same text in the same face at the
// same size always gives the same glyphs. The last few long texts are kept
// too: a long word being typed into comes back once per key, changed a
// little, and only the change is shaped again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velm_base/inline_vector.hpp"
#include "velm_layout/face_key.hpp"
#include "velm_text/reshape.hpp"
#include "velm_text/shape.hpp"

namespace velm_layout {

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

// Where a kept long text's glyphs lie along a line, in twips: what line
// building reads of every glyph, kept beside the shaping so an edit places
// again only the glyphs from the first one it changed.
struct LongPlacement {
  float scale = 0;  // the run's horizontal scale and spacing they were placed with
  float spacing = 0;
  std::vector<float> x;             // the glyph's x from the text's start, its offset taken in
  std::vector<float> advances;      // with scale and spacing
  std::vector<float> pens;          // the pen before each glyph, and after the last
  std::size_t placed = 0;           // glyphs whose values hold for the shaping as it is
  std::size_t first_missing = 0;    // the first glyph the face has not; the glyph count when none
  std::size_t first_unordered = 0;  // the first glyph whose cluster lies before the one before it
};

struct LongShaping {
  std::uintptr_t face_id = 0;  // the face key's identity
  std::uint32_t size = 0;      // half-points
  std::uint64_t last_use = 0;
  velm_text::ReusableShaping shaping;
  LongPlacement placement;
  // Unique in the process for each text and placement the entry held, so a
  // line building can tell later whether the glyphs it read are still
  // these; never 0.
  std::uint64_t version = 0;
  // The version it was edited from (0 when made afresh), and the glyphs
  // [0, same_glyphs) that edit left exactly as they were, placement too.
  std::uint64_t earlier_version = 0;
  std::size_t same_glyphs = 0;
};

// A glyph of a row piece. Here, beside the shaping, because a short
// text's glyphs are kept placed as pieces take them.
struct PieceGlyph {
  std::uint32_t glyph_id = 0;
  float x = 0;  // from the piece's start
  bool operator==(const PieceGlyph&) const = default;
};

// A piece's glyphs. Every word and space of a paragraph built again is a
// piece, and words are mostly a few glyphs long: kept inside the piece,
// building them allocates nothing.
inline constexpr std::size_t kInlinePieceGlyphs = 6;
using PieceGlyphs = velm_base::InlineVector<PieceGlyph, kInlinePieceGlyphs>;

// Where a short text's glyphs lie along a line with one scale and spacing,
// in twips (see `LongPlacement`): a word recurs mostly in one look, and
// placing it again each time costs more than finding it.
struct ShortPlacement {
  std::uint32_t scale_bits = 0;  // the scale and spacing, compared bit for bit
  std::uint32_t spacing_bits = 0;
  std::vector<PieceGlyph> glyphs;  // x from the text's start, its offset taken in
  std::vector<float> advances;     // with scale and spacing
  float pen = 0;                   // after the last glyph
  bool missing = false;            // a glyph the face has not
  bool ordered = true;             // clusters in text order
};

// Placings kept per short text beyond the first: runs scaled or spaced in
// many ways place the rest afresh each time.
inline constexpr std::size_t kShortPlacementsKept = 4;

struct ShortShaping {
  velm_text::ShapedRun run;
  // Its characters as `character_count` counts them: every building of a
  // paragraph counts each of its words, which a lookup has found anyway.
  std::size_t characters = 0;
  // Filled the first time the text is placed; a placing is never changed
  // once made, so what was handed out of it stays valid with the entry.
  bool placed = false;
  ShortPlacement first;
  std::vector<ShortPlacement> more;
};

// What a short text is kept under: the face key's identity (which stands
// for the face in a few bytes), the size and the text.
struct ShortTextKey {
  std::uintptr_t face_id = 0;
  std::uint32_t size = 0;  // half-points
  std::string text;
};
// The same, looked up without copying the text.
struct ShortTextKeyView {
  std::uintptr_t face_id = 0;
  std::uint32_t size = 0;
  std::string_view text;
};

// Every word and space of a paragraph is looked up at each building of it:
// the hash reads the text a word at a time rather than as bytes, and a
// lookup hashes the parts where they lie instead of joining them first.
struct ShortTextKeyHash {
  using is_transparent = void;
  std::size_t operator()(const ShortTextKeyView& key) const noexcept;
  // Not noexcept, so the standard library's table keeps each entry's hash
  // beside it: a lookup compares hashes before texts and never hashes a
  // kept key again to find where its bucket ends.
  std::size_t operator()(const ShortTextKey& key) const {
    return (*this)(ShortTextKeyView{key.face_id, key.size, key.text});
  }
};
struct ShortTextKeyEqual {
  using is_transparent = void;
  static bool same(const ShortTextKeyView& a, const ShortTextKeyView& b) {
    return a.face_id == b.face_id && a.size == b.size && a.text == b.text;
  }
  static ShortTextKeyView view(const ShortTextKey& key) { return {key.face_id, key.size, key.text}; }
  static const ShortTextKeyView& view(const ShortTextKeyView& key) { return key; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return same(view(a), view(b));
  }
};

// Short texts met for the first time from this length on are shaped from
// the nearest recent one: a word being typed comes back once per key,
// changed a little, while it is still short. A shorter text costs less to
// shape whole than to compare and shape in part.
inline constexpr std::size_t kReshapedShortText = 16;
// Recent short texts kept for that: the word being typed into and one
// other measured between its keys.
inline constexpr std::size_t kRecentShortTextsKept = 2;

// A recently shaped short text, kept to shape the next one from.
struct RecentShortShaping {
  std::uintptr_t face_id = 0;  // the face key's identity
  std::uint32_t size = 0;      // half-points
  std::uint64_t last_use = 0;
  velm_text::ReusableShaping shaping;
};

// A short text's shaping and a placing of it (see `placed_short_text`).
struct PlacedShortText {
  const velm_text::ShapedRun* run = nullptr;
  const ShortPlacement* placement = nullptr;
  std::size_t characters = 0;  // the text's `character_count`, with `run`
};

// The placing of the one-byte text looked up last. Every other item of a
// paragraph is a single space, and finding it this way costs a few
// compares instead of a hash and a lookup. It points into the cache that
// made it, so a copied or moved cache starts without one.
struct LastOneByteText {
  std::uintptr_t face_id = 0;
  std::uint32_t size = 0;
  std::uint32_t scale_bits = 0;
  std::uint32_t spacing_bits = 0;
  char byte = 0;
  PlacedShortText placed;  // no placement when there is none

  LastOneByteText() = default;
  LastOneByteText(const LastOneByteText&) {}
  LastOneByteText& operator=(const LastOneByteText&) {
    placed = {};
    return *this;
  }
};

struct ShapedTextCache {
  std::unordered_map<ShortTextKey, ShortShaping, ShortTextKeyHash, ShortTextKeyEqual> entries;
  LastOneByteText last_one_byte;
  std::vector<LongShaping> long_texts;
  std::uint64_t long_uses = 0;
  std::vector<RecentShortShaping> recent_short_texts;
  std::uint64_t recent_short_uses = 0;
};

// The characters of a text as the paragraph counts them: a byte that
// begins no character counts as one.
std::size_t character_count(std::string_view text);

// The shaped text (kerning on), from the cache when the text is short; a
// long text is copied into `uncached` from the kept long texts (shaped
// again where it differs from the nearest one) and that is returned. The
// reference stays valid until the next call on the same cache.
const velm_text::ShapedRun& shape_cached(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                         FaceKey face_key, std::string_view text,
                                         std::uint32_t size_half_points, velm_text::ShapedRun& uncached);

// A glyph's x along the line (its offset taken in) and its advance with the
// run's scale and spacing, in twips, from the pen before it.
struct GlyphPlace {
  float x = 0;
  float advance = 0;
};
inline GlyphPlace place_glyph(const velm_text::ShapedGlyph& glyph, std::uint32_t size_half_points,
                              std::uint16_t units_per_em, float scale, float spacing, float pen) {
  // Most glyphs have no offset, and 0 twips added changes no pen.
  const float x = glyph.x_offset == 0 ? pen
                                      : static_cast<float>(velm_text::font_units_to_twips(
                                            glyph.x_offset, size_half_points, units_per_em)) +
                                            pen;
  const float advance =
      static_cast<float>(velm_text::font_units_to_twips(glyph.x_advance, size_half_points, units_per_em) *
                         scale) +
      spacing;
  return GlyphPlace{x, advance};
}

// Places every glyph of `run` into `glyphs` and `advances` (each as long as
// the run) with `place_glyph`, summed from a pen of 0 on as line building
// sums them; gives the pen after the last glyph and the run's flags.
struct RunPlacement {
  float pen = 0;
  bool missing = false;  // a glyph the face lacks
  bool ordered = true;   // clusters in text order
};
RunPlacement place_run(const velm_text::ShapedRun& run, std::uint32_t size_half_points, std::uint16_t upem,
                       float scale, float spacing, std::span<PieceGlyph> glyphs, std::span<float> advances);

// A short text (at most `kShapeCacheMaxText`) shaped as `shape_cached`
// shapes it, with its glyphs placed with `scale` and `spacing` as
// `place_glyph` places them from a pen of 0; null placement when the text
// is long or its entry holds all the placings it keeps. Valid until the
// cache starts afresh.
PlacedShortText placed_short_text(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                  FaceKey face_key, std::string_view text, std::uint32_t size_half_points,
                                  float scale, float spacing);

// What `placed_short_text` kept for `text` placed with `scale` and
// `spacing`, found without shaping or placing anything; null placement
// when the cache holds no such placing.
PlacedShortText find_placed_short_text(const ShapedTextCache& cache, FaceKey face_key, std::string_view text,
                                       std::uint32_t size_half_points, float scale, float spacing);

// The kept long text placed whole with `scale` and `spacing` whose shaped
// text (soft hyphens shown as "-") holds `shaped` at byte `from`, with
// its clusters in text order; null when none is kept. A long word cut into
// pieces is shaped once, whole: its pieces' glyphs are found there.
const LongShaping* find_long_text_holding(const ShapedTextCache& cache, FaceKey face_key,
                                          std::uint32_t size_half_points, float scale, float spacing,
                                          std::string_view shaped, std::size_t from);

// A long text (longer than `kShapeCacheMaxText`, at most
// `kLongShapingMaxText`) shaped as `shape_cached` shapes it and its glyphs
// placed with `scale` and `spacing`, from the kept long texts; null for any
// other text. Valid until the next call on the same cache.
const LongShaping* placed_long_text(ShapedTextCache& cache, const velm_text::ShapingFace& face,
                                    FaceKey face_key, std::string_view text, std::uint32_t size_half_points,
                                    float scale, float spacing);

}  // namespace velm_layout

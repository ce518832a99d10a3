#include "velm_text/reshape.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "span_shaping.hpp"

namespace velm_text {
namespace {

// The span shaped again reaches this many glyphs past the join after the
// edit: the shaper marks a join unsafe only when it saw glyphs on both
// sides of it.
constexpr std::size_t kGlyphsPastJoin = 4;
// Bytes a UTF-8 decoder reads past a lead byte to learn whether the
// sequence is whole: a damaged sequence before the edit may decode
// otherwise once the edit completes it.
constexpr std::size_t kDecodeReach = 3;
// Times the joins move outwards, one join further each, before the whole
// text is shaped instead.
constexpr int kJoinAttempts = 4;
// Room for glyphs the scratch span keeps from one edit to the next.
constexpr std::size_t kSpanGlyphsKept = 1024;

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The bytes decoding a character from `lead` on may read, itself included:
// as many as the lead byte announces (more for a byte no sequence begins
// with, to stay on the safe side), fewer when a byte that does not continue
// it comes first.
std::size_t decoding_reach(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0xC0) return 1;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  return 1 + kDecodeReach;
}

// Whether decoding the characters before byte `at` reads nothing from `at`
// on, so an edit there leaves them as they were.
bool decoded_before(std::string_view text, std::size_t at) {
  for (std::size_t q = at > kDecodeReach ? at - kDecodeReach : 0; q < at; ++q) {
    if (q + decoding_reach(text[q]) > at) return false;
  }
  return true;
}

// Whether a character of `script` beginning with byte `first` always
// begins a cluster of its own: an ASCII character is never a mark or a
// joiner that the shaper would add to the cluster before it, and these
// scripts group no characters into syllables.
bool begins_its_own_cluster(std::uint32_t script, char first) {
  const auto segment_script = static_cast<hb_script_t>(script);
  const bool simple_script = segment_script == HB_SCRIPT_LATIN || segment_script == HB_SCRIPT_COMMON ||
                             segment_script == HB_SCRIPT_GREEK || segment_script == HB_SCRIPT_CYRILLIC;
  return simple_script && static_cast<unsigned char>(first) < 0x80;
}

bool covers_every_cluster(const std::vector<FeatureSetting>& features) {
  return std::all_of(features.begin(), features.end(), [](const FeatureSetting& feature) {
    return feature.first_cluster == 0 && feature.last_cluster == 0xFFFFFFFFu;
  });
}

bool clusters_in_order(const std::vector<ShapedGlyph>& glyphs) {
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (glyphs[i].cluster < glyphs[i - 1].cluster) return false;
  }
  return true;
}

// Whether kept glyphs may meet new ones before glyph `i` (0 < i < glyph
// count): the glyph begins a cluster and the shaper says a change on one
// side of it cannot change the other.
bool may_join_before(const ReusableShaping& shaping, std::size_t i) {
  const std::vector<ShapedGlyph>& glyphs = shaping.run.glyphs;
  return glyphs[i].cluster > glyphs[i - 1].cluster && shaping.join_unsafe[i] == 0;
}

// The last join at or before glyph `i`, 0 (the text's start) when none.
std::size_t join_at_or_before(const ReusableShaping& shaping, std::size_t i) {
  for (; i > 0; --i) {
    if (may_join_before(shaping, i)) return i;
  }
  return 0;
}

// The first join at or after glyph `i`, the glyph count (the text's end)
// when none.
std::size_t join_at_or_after(const ReusableShaping& shaping, std::size_t i) {
  const std::size_t count = shaping.run.glyphs.size();
  for (i = std::max<std::size_t>(i, 1); i < count; ++i) {
    if (may_join_before(shaping, i)) return i;
  }
  return count;
}

ShapedGlyph shifted(ShapedGlyph glyph, std::ptrdiff_t by) {
  glyph.cluster = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(glyph.cluster) + by);
  return glyph;
}

void shape_whole(hb_font_t* font, std::uint16_t units_per_em, ReusableShaping& out) {
  detail::SpanShaping shaped;
  detail::shape_span(font, out.text, 0, out.text.size(), nullptr, out.features, true, shaped);
  out.run.glyphs = std::move(shaped.glyphs);
  out.run.total_advance = shaped.total_advance;
  detail::set_run_widths(out.run, units_per_em);
  out.join_unsafe = std::move(shaped.join_unsafe);
  out.script = static_cast<std::uint32_t>(shaped.segment.script);
  out.script_decided_by =
      shaped.script_decided_by == detail::kNoDecidingCharacter ? std::string::npos : shaped.script_decided_by;
  out.keepable = shaped.segment.direction == HB_DIRECTION_LTR && clusters_in_order(out.run.glyphs);
  out.shaped_bytes += out.text.size();
}

// The old glyphs kept: [0, head) before the edit and [tail, count) after
// it. The span shaped again runs from the head's cluster to glyph `end`'s
// (past the tail, or the text's end).
struct Joins {
  std::size_t head = 0;
  std::size_t tail = 0;
  std::size_t end = 0;
};

enum class JoinCheck : std::uint8_t { Sound, HeadUnsafe, TailUnsafe, BothUnsafe, Differs };

JoinCheck check_joins(const ReusableShaping& earlier, const Joins& joins, const detail::SpanShaping& span,
                      std::ptrdiff_t shift) {
  const std::vector<ShapedGlyph>& old_glyphs = earlier.run.glyphs;
  const std::vector<ShapedGlyph>& glyphs = span.glyphs;
  // The span's first flag stands for its start: a lookup there looked
  // further back than the span reaches.
  const bool head_unsafe = joins.head > 0 && (glyphs.empty() || span.join_unsafe[0] != 0 ||
                                              glyphs[0].cluster != old_glyphs[joins.head].cluster);
  const std::size_t trail = joins.end - joins.tail;
  if (trail > glyphs.size()) return JoinCheck::Differs;
  const std::size_t trail_at = glyphs.size() - trail;
  const bool tail_unsafe =
      trail > 0 && trail_at > 0 &&
      (glyphs[trail_at - 1].cluster >= glyphs[trail_at].cluster || span.join_unsafe[trail_at] != 0);
  if (head_unsafe || tail_unsafe) {
    if (head_unsafe && tail_unsafe) return JoinCheck::BothUnsafe;
    return head_unsafe ? JoinCheck::HeadUnsafe : JoinCheck::TailUnsafe;
  }
  // Behind a sound join the same text shapes the same; anything else means
  // the flags cannot be trusted here.
  for (std::size_t i = 0; i < trail; ++i) {
    if (glyphs[trail_at + i] != shifted(old_glyphs[joins.tail + i], shift)) return JoinCheck::Differs;
  }
  return clusters_in_order(glyphs) ? JoinCheck::Sound : JoinCheck::Differs;
}

// Overwrites what the two ranges share and moves the glyphs after them
// once: a key typed early in a long word would otherwise move every glyph
// after it out and back.
template <typename T>
void replace_range(std::vector<T>& into, std::size_t from, std::size_t to, const std::vector<T>& source,
                   std::size_t source_to) {
  const std::size_t overwritten = std::min(to - from, source_to);
  std::copy_n(source.begin(), overwritten, into.begin() + static_cast<std::ptrdiff_t>(from));
  const auto rest = into.begin() + static_cast<std::ptrdiff_t>(from + overwritten);
  if (source_to > overwritten) {
    into.insert(rest, source.begin() + static_cast<std::ptrdiff_t>(overwritten),
                source.begin() + static_cast<std::ptrdiff_t>(source_to));
  } else {
    into.erase(rest, into.begin() + static_cast<std::ptrdiff_t>(to));
  }
}

// Puts the span's new glyphs (all before its trail) in place of the old
// glyphs between the joins.
void splice(ReusableShaping& earlier, const Joins& joins, const detail::SpanShaping& span,
            std::ptrdiff_t shift, std::uint16_t units_per_em) {
  std::vector<ShapedGlyph>& glyphs = earlier.run.glyphs;
  const std::size_t count = glyphs.size();
  for (std::size_t i = joins.tail; i < count; ++i) glyphs[i] = shifted(glyphs[i], shift);
  const std::size_t new_glyphs = span.glyphs.size() - (joins.end - joins.tail);
  std::int64_t advance = earlier.run.total_advance;
  for (std::size_t i = joins.head; i < joins.tail; ++i) advance -= glyphs[i].x_advance;
  for (std::size_t i = 0; i < new_glyphs; ++i) advance += span.glyphs[i].x_advance;
  replace_range(glyphs, joins.head, joins.tail, span.glyphs, new_glyphs);
  replace_range(earlier.join_unsafe, joins.head, joins.tail, span.join_unsafe, new_glyphs);
  earlier.run.total_advance = advance;
  detail::set_run_widths(earlier.run, units_per_em);
  earlier.kept_glyphs = joins.head + (count - joins.tail);
  earlier.kept_head = joins.head;
}

std::uint64_t eight_bytes(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

#if defined(__SSE2__)
// The sixteen bytes at a and b compared: a bit set for each that differs.
unsigned differing_bytes(const char* a, const char* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}

// Whether the sixty-four bytes at a and b are the same, in one mask.
bool same_64_bytes(const char* a, const char* b) {
  __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  for (int i = 16; i < 64; i += 16) {
    same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
}
#endif

// The bytes a[0, size) and b[0, size) share at their starts.
std::size_t shared_start(const char* a, const char* b, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  // A long word is compared with its last version on every key: sixty-four
  // bytes a step while they agree, then sixteen, whose mask tells where in
  // the step they part.
  while (at + 64 <= size && same_64_bytes(a + at, b + at)) at += 64;
  while (at + 16 <= size) {
    const unsigned differ = differing_bytes(a + at, b + at);
    if (differ != 0) return at + static_cast<std::size_t>(std::countr_zero(differ));
    at += 16;
  }
#endif
  while (at + 8 <= size && eight_bytes(a + at) == eight_bytes(b + at)) at += 8;
  while (at < size && a[at] == b[at]) ++at;
  return at;
}

// The bytes that a[0, size) and b[0, size) share at their ends, given
// pointers past them.
std::size_t shared_end(const char* a_end, const char* b_end, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  while (at + 64 <= size && same_64_bytes(a_end - at - 64, b_end - at - 64)) at += 64;
  while (at + 16 <= size) {
    const unsigned differ = differing_bytes(a_end - at - 16, b_end - at - 16);
    // The differing byte nearest the end is the highest one in the step.
    if (differ != 0) return at + static_cast<std::size_t>(std::countl_zero(differ) - 16);
    at += 16;
  }
#endif
  while (at + 8 <= size && eight_bytes(a_end - at - 8) == eight_bytes(b_end - at - 8)) at += 8;
  while (at < size &&
         a_end[-1 - static_cast<std::ptrdiff_t>(at)] == b_end[-1 - static_cast<std::ptrdiff_t>(at)])
    ++at;
  return at;
}

}  // namespace

SharedEnds shared_ends(std::string_view before, std::string_view after) {
  SharedEnds shared;
  shared.start = shared_start(before.data(), after.data(), std::min(before.size(), after.size()));
  shared.end = shared_end(before.data() + before.size(), after.data() + after.size(),
                          std::min(before.size(), after.size()) - shared.start);
  return shared;
}

ReusableShaping shape_reusable(const ShapingFace& face, std::string_view text, std::uint32_t size_half_points,
                               const std::vector<FeatureSetting>& features) {
  ReusableShaping out;
  out.run.size = size_half_points;
  out.features = features;
  out.face = face.face().get();
  hb_font_t* font = detail::hb_font_of(face);
  const auto replaced = replace_soft_hyphens(text);
  const std::string_view shaped_text = text_of(replaced);
  if (font == nullptr || face.units_per_em() == 0 || shaped_text.size() > static_cast<std::size_t>(INT_MAX))
    return out;
  out.text.assign(shaped_text);
  shape_whole(font, face.units_per_em(), out);
  return out;
}

namespace {

// `earlier` becomes the shaping of `new_text`, a text as shaped (soft
// hyphens shown as "-"); `known_edit`: where the texts differ, when the
// caller found it.
void reshape_text(const ShapingFace& face, ReusableShaping& earlier, std::string_view new_text,
                  std::optional<SharedEnds> known_edit) {
  hb_font_t* font = detail::hb_font_of(face);
  const bool usable = font != nullptr && face.units_per_em() != 0 && earlier.face == face.face().get() &&
                      earlier.keepable && covers_every_cluster(earlier.features) && !earlier.text.empty() &&
                      !new_text.empty() && new_text.size() <= static_cast<std::size_t>(INT_MAX);
  if (!usable) {
    earlier = shape_reusable(face, new_text, earlier.run.size, earlier.features);
    return;
  }
  earlier.kept_glyphs = 0;
  earlier.kept_head = 0;
  earlier.shaped_bytes = 0;
  if (new_text == earlier.text) {
    earlier.kept_glyphs = earlier.run.glyphs.size();
    earlier.kept_head = earlier.kept_glyphs;
    return;
  }

  const SharedEnds edit = known_edit ? *known_edit : shared_ends(earlier.text, new_text);
  // The kept glyphs were shaped in the old text's script; the new text must
  // be shaped in the same one.
  const detail::Segment segment{static_cast<hb_script_t>(earlier.script), HB_DIRECTION_LTR};
  const bool script_kept =
      earlier.script_decided_by != std::string::npos && earlier.script_decided_by <= edit.start;
  // Where the new text's script is decided, when the edit may have moved it:
  // kept with the shaping, so the keys after this one need not guess again
  // over the whole text.
  std::size_t decided_by = earlier.script_decided_by;
  if (!script_kept) {
    const detail::SegmentGuess guess = detail::guessed_segment(new_text);
    if (guess.segment != segment) {
      earlier = shape_reusable(face, new_text, earlier.run.size, earlier.features);
      return;
    }
    decided_by = guess.decided_by == detail::kNoDecidingCharacter ? std::string::npos : guess.decided_by;
  }

  const std::vector<ShapedGlyph>& glyphs = earlier.run.glyphs;
  const std::size_t count = glyphs.size();
  const auto shift =
      static_cast<std::ptrdiff_t>(new_text.size()) - static_cast<std::ptrdiff_t>(earlier.text.size());
  // Kept glyphs lie wholly before the first changed byte, where decoding
  // them never looked at it, or wholly after the last. The span may start
  // at the edit itself only when what the edit puts there begins a cluster
  // of its own: else it starts a character earlier at least, so a mark or
  // joiner typed finds the character it belongs to in the span.
  std::size_t head_bound = edit.start > kDecodeReach ? edit.start - kDecodeReach : 0;
  if (decoded_before(earlier.text, edit.start)) {
    const bool own_cluster =
        edit.start < new_text.size() && begins_its_own_cluster(earlier.script, new_text[edit.start]);
    head_bound = own_cluster ? edit.start + 1 : edit.start;
  }
  const auto before_edit = static_cast<std::size_t>(
      std::partition_point(glyphs.begin(), glyphs.end(),
                           [&](const ShapedGlyph& g) { return g.cluster < head_bound; }) -
      glyphs.begin());
  // A lead byte the edit ends with may take the bytes after it as its own.
  const std::size_t same_end_at = earlier.text.size() - edit.end;
  std::size_t first_whole = same_end_at;
  while (first_whole < earlier.text.size() && first_whole < same_end_at + kDecodeReach &&
         continues_a_character(earlier.text[first_whole]))
    ++first_whole;
  const auto past_edit = static_cast<std::size_t>(
      std::partition_point(glyphs.begin(), glyphs.end(),
                           [&](const ShapedGlyph& g) { return g.cluster < first_whole; }) -
      glyphs.begin());
  Joins joins;
  joins.head = before_edit == 0 ? 0 : join_at_or_before(earlier, before_edit - 1);
  joins.tail = std::max(join_at_or_after(earlier, past_edit), joins.head);

  // Kept between keys: its vectors keep their room, where a fresh one
  // would allocate them on every key; the room a long span took is given
  // back.
  thread_local detail::SpanShaping span;
  if (span.glyphs.capacity() > kSpanGlyphsKept) span = detail::SpanShaping{};
  std::size_t shaped_from = std::string::npos;
  std::size_t shaped_to = std::string::npos;
  for (int attempt = 0; attempt < kJoinAttempts && (joins.head > 0 || joins.tail < count); ++attempt) {
    joins.end = joins.tail == count ? count : join_at_or_after(earlier, joins.tail + kGlyphsPastJoin);
    const std::size_t from = joins.head == 0 ? 0 : glyphs[joins.head].cluster;
    const std::size_t old_to = joins.end == count ? earlier.text.size() : glyphs[joins.end].cluster;
    const auto to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_to) + shift);
    // A join moved within the span already shaped is checked again on its
    // glyphs, which do not depend on where the joins lie.
    if (from != shaped_from || to != shaped_to) {
      detail::shape_span(font, new_text, from, to, &segment, earlier.features, true, span);
      earlier.shaped_bytes += to - from;
      shaped_from = from;
      shaped_to = to;
    }
    const JoinCheck check = check_joins(earlier, joins, span, shift);
    if (check == JoinCheck::Sound) {
      splice(earlier, joins, span, shift, face.units_per_em());
      earlier.script_decided_by = decided_by;
      earlier.text.assign(new_text);
      return;
    }
    if (check == JoinCheck::Differs) break;
    if (check != JoinCheck::TailUnsafe && joins.head > 0)
      joins.head = join_at_or_before(earlier, joins.head - 1);
    if (check != JoinCheck::HeadUnsafe && joins.tail < count)
      joins.tail = join_at_or_after(earlier, joins.tail + 1);
  }
  earlier.text.assign(new_text);
  shape_whole(font, face.units_per_em(), earlier);
}

}  // namespace

ReusableShaping reshape_edited(const ShapingFace& face, ReusableShaping earlier, std::string_view text) {
  const auto replaced = replace_soft_hyphens(text);
  reshape_text(face, earlier, text_of(replaced), std::nullopt);
  return earlier;
}

ReusableShaping reshape_edited(const ShapingFace& face, ReusableShaping earlier, std::string_view text,
                               const SharedEnds& edit) {
  const auto replaced = replace_soft_hyphens(text);
  reshape_text(face, earlier, text_of(replaced), edit);
  return earlier;
}

void reshape_shown_text(const ShapingFace& face, ReusableShaping& shaping, std::string_view shaped_text,
                        const SharedEnds& edit) {
  reshape_text(face, shaping, shaped_text, edit);
}

}  // namespace velm_text

/*
 * Turns UTF-8 text into positioned glyphs with HarfBuzz. A font face is checked and wrapped once
 * and can then serve many calls. A call replaces soft hyphens, has shape_span settle script and
 * direction, shape and copy the glyphs out, and derives the run's widths last. Positions stay in
 * font units, so the text size matters only to those widths. Clusters are byte offsets in the
 * replaced text, where a soft hyphen has shrunk from two bytes to one.
 */
#include "velm_text/shape.hpp"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "fonts/font_reader.hpp"
#include "span_shaping.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"

namespace velm_text {

struct ShapingFaceAccess {
  static hb_font_t* font(const ShapingFace& face) { return face.hb_font_; }
};

namespace {

// HarfBuzz would otherwise take the language from the process locale, so
// the same document could shape differently on two machines.
hb_language_t fixed_language() {
  static const hb_language_t language = hb_language_from_string("en", -1);
  return language;
}

struct BufferOwner {
  hb_buffer_t* buffer = hb_buffer_create();
  ~BufferOwner() { hb_buffer_destroy(buffer); }
};

// The end of the first character whose script is definite, the one the
// shaper's guess takes the script from (the buffer holds the characters,
// not yet shaped, with their byte offsets as clusters).
std::size_t deciding_character_end(hb_buffer_t* buffer, std::size_t span_end) {
  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  hb_unicode_funcs_t* unicode = hb_buffer_get_unicode_funcs(buffer);
  for (unsigned int i = 0; i < count; ++i) {
    // Digits, spaces and combining marks belong to no definite script and are passed over: in
    // "12ab" the letter at byte 2 decides, and the result is 3, where the next character starts.
    const hb_script_t script = hb_unicode_script(unicode, infos[i].codepoint);
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
      return i + 1 < count ? infos[i + 1].cluster : span_end;
  }
  return detail::kNoDecidingCharacter;
}

ShapedRun empty_run(std::uint32_t size) {
  ShapedRun run;
  run.size = size;
  return run;
}

}  // namespace

ShapingFace::ShapingFace(ShapingFace&& other) noexcept
    : face_(std::move(other.face_)),
      hb_face_(std::exchange(other.hb_face_, nullptr)),
      hb_font_(std::exchange(other.hb_font_, nullptr)) {}

ShapingFace& ShapingFace::operator=(ShapingFace&& other) noexcept {
  if (this != &other) {
    // The old HarfBuzz objects must go before face_ is replaced, because their blob borrows bytes
    // that the old face_ may be the last to keep alive.
    release();
    hb_face_ = std::exchange(other.hb_face_, nullptr);
    hb_font_ = std::exchange(other.hb_font_, nullptr);
    face_ = std::move(other.face_);
  }
  return *this;
}

ShapingFace::~ShapingFace() { release(); }

void ShapingFace::release() noexcept {
  if (hb_font_ != nullptr) hb_font_destroy(hb_font_);
  if (hb_face_ != nullptr) hb_face_destroy(hb_face_);
  hb_font_ = nullptr;
  hb_face_ = nullptr;
}

std::optional<ShapingFace> new_shaping_face(fonts::SharedFontFace face) {
  if (!face || !face->data || face->units_per_em == 0) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = *face->data;
  if (bytes.size() > static_cast<std::size_t>(UINT_MAX)) return std::nullopt;
  if (!fonts::ParsedFace::parse(bytes, face->info.index)) return std::nullopt;
  // The blob borrows the shared bytes, which the ShapingFace keeps alive
  // for as long as the shaper objects exist.
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, face->info.index);
  hb_blob_destroy(blob);
  // Shaping and set_run_widths must use the same em, so the loaded face's value overrides the one
  // HarfBuzz would read.
  hb_face_set_upem(hb_face, face->units_per_em);
  hb_face_make_immutable(hb_face);
  hb_font_t* hb_font = hb_font_create(hb_face);
  // Positions in font units, unhinted.
  hb_font_set_scale(hb_font, face->units_per_em, face->units_per_em);
  hb_font_make_immutable(hb_font);
  return ShapingFace(std::move(face), hb_face, hb_font);
}

// Without a soft hyphen the result is a view of the caller's bytes and lasts only as long as they
// do. Otherwise "co", C2 AD, "op" (6 bytes) becomes "co-op" (5 bytes).
std::variant<std::string_view, std::string> replace_soft_hyphens(std::string_view text) {
  // U+00AD is C2 AD in UTF-8; memchr for the lead byte is the vectorised scan.
  const char* first = static_cast<const char*>(std::memchr(text.data(), '\xC2', text.size()));
  std::size_t at = first == nullptr ? std::string_view::npos : static_cast<std::size_t>(first - text.data());
  // C2 also leads other characters, such as U+00A9, so only a following AD makes a match.
  while (at != std::string_view::npos && !(at + 1 < text.size() && text[at + 1] == '\xAD')) {
    at = text.find('\xC2', at + 1);
  }
  if (at == std::string_view::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (at != std::string_view::npos) {
    out.append(text.substr(from, at - from));
    out.push_back('-');
    from = at + 2;
    at = text.find("\xC2\xAD", from);
  }
  out.append(text.substr(from));
  return out;
}

ShapedRun shape_run(const ShapingFace& face, std::string_view text, std::uint32_t size_half_points,
                    const std::vector<FeatureSetting>& features) {
  hb_font_t* font = ShapingFaceAccess::font(face);
  if (font == nullptr || face.units_per_em() == 0) return empty_run(size_half_points);
  // This must outlive shaped_text, which may point into the string it holds.
  const auto replaced = replace_soft_hyphens(text);
  const std::string_view shaped_text = text_of(replaced);
  if (shaped_text.size() > static_cast<std::size_t>(INT_MAX)) return empty_run(size_half_points);

  detail::SpanShaping shaped;
  // Feature ranges pass through unchanged, so they too count bytes of the replaced text.
  detail::shape_span(font, shaped_text, 0, shaped_text.size(), nullptr, features, false, shaped);
  ShapedRun run;
  run.size = size_half_points;
  run.glyphs = std::move(shaped.glyphs);
  run.total_advance = shaped.total_advance;
  detail::set_run_widths(run, face.units_per_em());
  return run;
}

namespace detail {

hb_font_t* hb_font_of(const ShapingFace& face) { return ShapingFaceAccess::font(face); }

// The vectors in `out` are cleared but keep their capacity, so a caller can reuse one object.
// script_decided_by is written only when `fixed` is null and flags are kept; otherwise it holds
// its earlier value.
void shape_span(hb_font_t* font, std::string_view text, std::size_t from, std::size_t to,
                const Segment* fixed, const std::vector<FeatureSetting>& features, bool keep_join_flags,
                SpanShaping& out) {
  // One scratch buffer per thread, emptied before each use: creating a
  // buffer per call costs more than shaping a short word.
  thread_local BufferOwner owner;
  hb_buffer_t* buffer = owner.buffer;
  // The guess below fills only properties that are still unset, so a script or direction left by
  // the previous call would stick without this reset.
  hb_buffer_reset(buffer);
  // HarfBuzz gets the whole text with the span marked in it, so letters outside can influence
  // joining forms, and clusters start at `from`, not 0.
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned int>(from),
                     static_cast<int>(to - from));
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  hb_buffer_set_language(buffer, fixed_language());
  hb_buffer_set_flags(buffer,
                      keep_join_flags ? HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT : HB_BUFFER_FLAG_DEFAULT);
  if (fixed != nullptr) {
    // A part of a text may hold only digits or marks, which would guess no script; the caller's
    // segment keeps it shaped like the rest.
    hb_buffer_set_script(buffer, fixed->script);
    hb_buffer_set_direction(buffer, fixed->direction);
  } else {
    if (keep_join_flags) out.script_decided_by = deciding_character_end(buffer, to);
    hb_buffer_guess_segment_properties(buffer);
    if (hb_buffer_get_direction(buffer) == HB_DIRECTION_INVALID) {
      hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    }
  }
  out.segment = Segment{hb_buffer_get_script(buffer), hb_buffer_get_direction(buffer)};

  // A text is shaped with a feature or two, on every key: they go on the
  // stack, not into an allocation per call, unless there are many.
  constexpr std::size_t kFeaturesOnStack = 8;
  std::array<hb_feature_t, kFeaturesOnStack> few{};
  std::vector<hb_feature_t> many;
  hb_feature_t* hb_features = few.data();
  if (features.size() > kFeaturesOnStack) {
    many.resize(features.size());
    hb_features = many.data();
  }
  for (std::size_t i = 0; i < features.size(); ++i) {
    const FeatureSetting& f = features[i];
    // Ranges are byte offsets in the whole `text`, not in the span, and HarfBuzz treats the last
    // one as exclusive.
    hb_features[i] = hb_feature_t{HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, f.first_cluster,
                                  f.last_cluster};
  }
  hb_shape(font, buffer, hb_features, static_cast<unsigned int>(features.size()));

  unsigned int info_count = 0;
  unsigned int position_count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &info_count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &position_count);
  if (info_count != position_count)
    velm_base::fatal("shaper returned glyph infos and positions of different lengths");

  out.glyphs.clear();
  out.glyphs.reserve(info_count);
  out.join_unsafe.clear();
  if (keep_join_flags) out.join_unsafe.reserve(info_count);
  out.total_advance = 0;
  for (unsigned int i = 0; i < info_count; ++i) {
    // After shaping, codepoint holds a glyph index. Glyphs come in visual order, so clusters fall
    // instead of rise in right-to-left text.
    out.glyphs.push_back(ShapedGlyph{infos[i].codepoint, infos[i].cluster, positions[i].x_advance,
                                     positions[i].x_offset, positions[i].y_offset});
    out.total_advance += positions[i].x_advance;
    if (keep_join_flags) {
      // Unsafe to break implies unsafe to join; both are asked for in case
      // a shaper sets only the first.
      const hb_glyph_flags_t flags = hb_glyph_info_get_glyph_flags(&infos[i]);
      out.join_unsafe.push_back(
          (flags & (HB_GLYPH_FLAG_UNSAFE_TO_BREAK | HB_GLYPH_FLAG_UNSAFE_TO_CONCAT)) != 0 ? 1 : 0);
    }
  }
}

// Runs the same guess as shape_span without shaping, and sets no language because only script and
// direction are read. The text must not exceed INT_MAX bytes, the limit of HarfBuzz's int lengths.
SegmentGuess guessed_segment(std::string_view text) {
  thread_local BufferOwner owner;
  hb_buffer_t* buffer = owner.buffer;
  hb_buffer_reset(buffer);
  const int length = static_cast<int>(text.size());
  hb_buffer_add_utf8(buffer, text.data(), length, 0, length);
  const std::size_t decided_by = deciding_character_end(buffer, text.size());
  hb_buffer_guess_segment_properties(buffer);
  const hb_direction_t direction = hb_buffer_get_direction(buffer);
  return SegmentGuess{
      Segment{hb_buffer_get_script(buffer), direction == HB_DIRECTION_INVALID ? HB_DIRECTION_LTR : direction},
      decided_by};
}

void set_run_widths(ShapedRun& run, std::uint16_t units_per_em) {
  // Converting the sum once keeps per-glyph rounding from building up. At size 24, which is 12
  // points, an advance of one em gives 240 twips.
  const double exact = font_units_to_twips(static_cast<double>(run.total_advance), run.size, units_per_em);
  run.exact_width = std::isnan(exact) ? 0.0f : static_cast<float>(exact);
  // Rounded from the double, not from exact_width, so the float's lost precision cannot move it.
  run.width = velm_base::round_to<std::int32_t>(exact);
}

}  // namespace detail

}  // namespace velm_text

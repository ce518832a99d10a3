/*
 * Shapes text into positioned glyphs and builds list labels from them. Font resolution yields a
 * face key, the key finds a shaping face in `LayoutFonts`, and `position_glyphs` scales the shaped
 * result from font units to twips. For a label, `build_label_run` merges the properties, finds a
 * face that shows the text, and works out where label and following text start, all relative to
 * the paragraph's origin. `place_label_run` then moves the finished label to its page position.
 * The font maps in `LayoutFonts` are shared state: a face has to be resolved into them before text
 * can be shaped by key.
 */
#include "velm_layout/run_shaping.hpp"

#include <algorithm>
#include <cmath>

#include "fonts/font_db.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/colour.hpp"
#include "velm_base/number.hpp"
#include "velm_base/utf8.hpp"
#include "velm_base/utf8_map.hpp"
#include "velm_dml/theme.hpp"
#include "velm_numbering/format.hpp"

namespace velm_layout {
namespace {

// Builds a request for text that comes without run properties. Render and nominal size are equal
// because such text is neither raised nor lowered.
RunProps text_request(std::string_view family, bool bold, bool italic, std::uint32_t size, PackedRgb color) {
  RunProps request;
  request.family = std::string(family);
  request.render_size = size;
  request.nominal_size = size;
  request.bold = bold;
  request.italic = italic;
  request.script = ScriptClass::Other;
  request.color = color;
  return request;
}

// Faces asked for, after the label's own and the paragraph mark's, when a
// bullet written for a symbol font has to be shown as an ordinary symbol.
constexpr std::string_view kBulletFallbackFamilies[] = {"DejaVu Sans", "Segoe UI Symbol", "OpenSymbol"};

// Glyph 0 is a font's missing-glyph box, so one of them means the face lacks a character. A run
// without glyphs passes.
bool every_glyph_found(const PositionedRun& run) {
  return std::none_of(run.glyphs.begin(), run.glyphs.end(),
                      [](const PositionedGlyph& glyph) { return glyph.glyph_id == 0; });
}

// Symbol-font characters of the private-use block.
constexpr char32_t kSymbolFontFirst = 0xF000;
constexpr char32_t kSymbolFontLast = 0xF0FF;
// Symbol's minus, the one common dash bullet.
constexpr char32_t kSymbolFontMinus = 0xF02D;

// A bullet's symbol-font characters that have no ordinary counterpart
// become a plain bullet (Symbol's minus a minus), so the label still shows.
std::string plain_bullet_text(std::string_view text) {
  return velm_base::map_scalars(text, [](char32_t c) -> std::optional<char32_t> {
    // The minus lies inside the range tested next, so it has to be caught first or it would turn
    // into a round bullet.
    if (c == kSymbolFontMinus) return U'\u2212';
    if (c >= kSymbolFontFirst && c <= kSymbolFontLast) return U'\u2022';
    return c;
  });
}

// Text and family are the ones the glyphs were really shaped with, which can differ from the
// label's request after a fallback.
struct ShapedLabelText {
  PositionedRun run;
  std::string text;
  std::string family;
};

// The label as written when its face shows every character. Otherwise it
// goes to the first face that shows it all: the label's, the paragraph
// mark's, then the fallbacks. A bullet written in a symbol font's private-use
// characters becomes the ordinary symbol it stands for on the way; any other
// label (a ballot box in a text face, say) keeps its characters.
std::optional<ShapedLabelText> shape_label_text(LayoutFonts& fonts, const LabelInputs& inputs,
                                                const RunProps& props) {
  std::optional<PositionedRun> as_written = shape_text_with_font(
      fonts, props.family, props.bold, props.italic, inputs.text, props.render_size, props.color);
  if (as_written && every_glyph_found(*as_written)) {
    return ShapedLabelText{std::move(*as_written), inputs.text, props.family};
  }
  std::string mapped = velm_numbering::map_symbol_bullets(inputs.text);
  // Runs after the symbol mapping, so it touches just those private-use characters that the
  // mapping left over.
  if (inputs.bullet) mapped = plain_bullet_text(mapped);
  // The label's and the mark's families go in unchecked, since the document did ask for them. The
  // list holds views into `props` and `inputs`, which outlive it.
  std::vector<std::string_view> families{props.family, inputs.mark_props.family};
  // Only installed fallbacks: asking for a missing one would record a
  // substitution the document never asked for.
  const auto offer = [&](std::string_view family) {
    if (std::find(families.begin(), families.end(), family) != families.end()) return;
    if (fonts::find_face(fonts.font_db, family, props.bold, props.italic)) families.push_back(family);
  };
  for (const std::string_view family : kBulletFallbackFamilies) offer(family);
  for (const std::string_view family : kCoverageFallbackFamilies) offer(family);
  // The first face that shaped the text at all, kept in case none shows every character: a label
  // with a missing-glyph box is preferred to no label.
  std::optional<ShapedLabelText> first;
  for (const std::string_view family : families) {
    std::optional<PositionedRun> run =
        shape_text_with_font(fonts, family, props.bold, props.italic, mapped, props.render_size, props.color);
    if (!run) continue;
    if (every_glyph_found(*run)) return ShapedLabelText{std::move(*run), mapped, std::string(family)};
    if (!first) first = ShapedLabelText{std::move(*run), mapped, std::string(family)};
  }
  // Empty when no family in the list led to a usable face; `build_label_run` then makes no label.
  return first;
}

// Limits in half-points, that is 1 to 1638 points.
constexpr std::uint32_t kMinLabelSize = 2;
constexpr std::uint32_t kMaxLabelSize = 3276;
constexpr float kDefaultTabInterval = 720.0f;

}  // namespace

// A colour without an RGB value gives 0, which is black in packed form.
PackedRgb colour_or_black(const velm_wml::WmlColour& colour) {
  const auto rgb = colour.rgb();
  return rgb ? velm_dml::pack_rgb(*rgb) : 0;
}

// Works in twips: the size in half-points times ten is the em in twips. At size 24 with 2048 units
// per em the scale is 240 / 2048, so an advance of 1024 units moves the pen 120 twips.
PositionedRun position_glyphs(const velm_text::ShapedRun& shaped, FaceKey face_key,
                              std::uint16_t units_per_em, std::uint32_t size_half_points, PackedRgb color) {
  PositionedRun run;
  // A face that reports zero units per em gets scale 0 instead of a division by zero; its glyphs
  // then sit at the origin and the run has no width.
  const double scale = units_per_em == 0
                           ? 0.0
                           : static_cast<double>(size_half_points) * 10.0 / static_cast<double>(units_per_em);
  float pen = 0.0f;
  run.glyphs.reserve(shaped.glyphs.size());
  const GlyphLook look(face_key, size_half_points, color);
  for (const velm_text::ShapedGlyph& glyph : shaped.glyphs) {
    // Offsets shift the glyph itself and leave the pen alone. The vertical one is negated because
    // font units count upwards and page positions downwards.
    run.glyphs.emplace_back(look, glyph.glyph_id,
                            static_cast<float>(static_cast<double>(glyph.x_offset) * scale) + pen,
                            -static_cast<float>(static_cast<double>(glyph.y_offset) * scale));
    pen = pen + static_cast<float>(static_cast<double>(glyph.x_advance) * scale);
  }
  // The sum of the advances, not the extent of the ink, so trailing spaces count.
  run.width = pen;
  return run;
}

// Looks the face up and does not load it: a key that has not been put into `shaping_faces` yields
// an empty result.
std::optional<PositionedRun> shape_with_face_key(const LayoutFonts& fonts, FaceKey face_key,
                                                 std::string_view text, std::uint32_t size_half_points,
                                                 PackedRgb color) {
  auto found = fonts.shaping_faces.find(face_key.str());
  if (found == fonts.shaping_faces.end()) return std::nullopt;
  const velm_text::ShapingFace& face = found->second;
  const velm_text::ShapedRun shaped =
      velm_text::shape_run(face, text, size_half_points, {velm_text::kKernOn});
  return position_glyphs(shaped, face_key, face.units_per_em(), size_half_points, color);
}

std::optional<PositionedRun> shape_text_with_font(LayoutFonts& fonts, std::string_view family, bool bold,
                                                  bool italic, std::string_view text,
                                                  std::uint32_t size_half_points, PackedRgb color) {
  const RunProps request = text_request(family, bold, italic, size_half_points, color);
  // Resolution comes before shaping because it supplies the key that `shape_with_face_key` looks
  // up.
  const ResolvedFace resolved = resolve_face(fonts, request);
  if (resolved.face == nullptr) return std::nullopt;
  return shape_with_face_key(fonts, resolved.key, text, size_half_points, color);
}

// Interface text is optional decoration to its callers in the sense that failure shows as an empty
// run of no width, not as an error.
PositionedRun shape_ui_text(LayoutFonts& fonts, std::string_view text, std::uint32_t size_half_points,
                            bool medium, PackedRgb color) {
  const RunProps request = text_request(fonts::kInterfaceFamily, false, false, size_half_points, color);
  if (resolve_font_with_fallback(fonts, request) == nullptr) return {};
  FaceKey key{};
  // The medium weight is tried as a preference. If it is not found or cannot be shaped, `key`
  // stays empty and the regular face resolved above is used.
  if (medium) {
    fonts::SharedFontFace face = fonts::lookup_family(fonts.font_db, fonts::kInterfaceMediumName);
    if (face && !face->requested) {
      const std::string& medium_key = face->info.face_key;
      // A shaping face is built the first time and kept under its key, so later calls reuse it.
      bool ready = fonts.shaping_faces.contains(medium_key);
      if (!ready) {
        if (auto shaping = velm_text::new_shaping_face(face)) {
          fonts.shaping_faces.emplace(medium_key, std::move(*shaping));
          ready = true;
        }
      }
      if (ready) {
        // Registered under the same key as the shaping face, so the key put on the glyphs leads to
        // the medium face in both maps.
        fonts.font_faces.insert_or_assign(medium_key, face);
        key = medium_key;
      }
    }
  }
  if (key.empty()) key = resolved_font_key(fonts, request);
  std::optional<PositionedRun> run = shape_with_face_key(fonts, key, text, size_half_points, color);
  return run ? std::move(*run) : PositionedRun{};
}

// Later layers win: first the mark's resolved properties, then the mark's own colour and
// background, then whatever the list level sets. An unset level field leaves the value from below.
RunProps label_run_props(const LabelInputs& inputs) {
  RunProps props = inputs.mark_props;
  if (inputs.mark_color && !inputs.mark_color->is_auto()) {
    props.color = colour_or_black(*inputs.mark_color);
  }
  // As for runs, a highlight takes precedence over the shading fill, and an automatic fill adds no
  // background.
  if (inputs.mark_highlight) {
    props.highlight = *inputs.mark_highlight;
  } else if (inputs.mark_shading_fill && !inputs.mark_shading_fill->is_auto()) {
    props.highlight = colour_or_black(*inputs.mark_shading_fill);
  }
  if (inputs.level) {
    const LevelRunProps& level = *inputs.level;
    if (level.ascii_font) props.family = *level.ascii_font;
    if (level.bold) props.bold = *level.bold;
    if (level.italic) props.italic = *level.italic;
    if (level.strike) props.strike = *level.strike;
    if (level.size) {
      // A size that does not parse leaves both sizes as they were. Parsing to 64 bits lets a large
      // number reach the clamp: "1" becomes 2 and "5000" becomes 3276.
      if (auto size = velm_base::parse_unsigned<std::uint64_t>(*level.size)) {
        const auto clamped =
            static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*size, kMinLabelSize, kMaxLabelSize));
        props.render_size = clamped;
        props.nominal_size = clamped;
      }
    }
    if (level.color) props.color = colour_or_black(*level.color);
  }
  return props;
}

// Positions are relative to the paragraph's origin. With a left indent of 720 and a hanging indent
// of 360 the label's anchor is 360; negative first-line or hanging values count as zero.
LabelGeometry label_geometry(const LabelInputs& inputs, float width, float space_width) {
  LabelGeometry g;
  const float start =
      inputs.ind_left + std::max(inputs.ind_first_line, 0.0f) - std::max(inputs.ind_hanging, 0.0f);
  switch (inputs.jc) {
    case LabelJc::Start:
    case LabelJc::Both:
      g.x = start;
      break;
    case LabelJc::End:
      // The anchor is the label's right edge here: at 360 with a width of 100, the label runs from
      // 260 to 360.
      g.x = start - width;
      break;
    case LabelJc::Center:
      g.x = start - width / 2;
      break;
  }
  g.end = g.x + width;
  switch (inputs.suffix) {
    case LabelSuffix::Nothing:
      g.text_start = g.end;
      break;
    case LabelSuffix::Space:
      g.text_start = g.end + space_width;
      break;
    case LabelSuffix::Tab: {
      std::vector<TabStop> stops = inputs.tabs;
      // The left indent acts as a tab stop of its own, which is what lines the text up in a
      // hanging list: a label ending at 460 with an indent of 720 has its text start at 720,
      // unless an earlier stop comes first.
      stops.push_back(TabStop{inputs.ind_left, TabKind::Left});
      std::stable_sort(stops.begin(), stops.end(),
                       [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
      // Not-a-number marks that no stop has been found, since zero and negative positions are
      // valid.
      float target = std::nanf("");
      for (const TabStop& stop : stops) {
        // A stop must lie more than one twip past the label's end, so text does not land right
        // against it. Bar stops draw a line and do not position text.
        if (stop.kind != TabKind::Bar && g.end + 1 < stop.position) {
          target = stop.position;
          break;
        }
      }
      if (std::isnan(target)) {
        const float interval = inputs.default_tab_stop > 0 ? inputs.default_tab_stop : kDefaultTabInterval;
        // The next multiple of the interval strictly after the label: with 720, an end of 800
        // gives 1440, and so does an end of exactly 720.
        target = (std::floor(g.end / interval) + 1) * interval;
      }
      // Keeps the text from starting before the label ends.
      g.text_start = std::isnan(target) ? g.end : std::max(g.end, target);
      break;
    }
  }
  return g;
}

// Empty for a label without text or one that no face could shape. The order matters: geometry
// needs the shaped width and the space width, which in turn need the family that was finally
// chosen.
std::optional<LabelRun> build_label_run(LayoutFonts& fonts, const LabelInputs& inputs) {
  if (inputs.text.empty()) return std::nullopt;
  const RunProps props = label_run_props(inputs);
  std::optional<ShapedLabelText> shaped = shape_label_text(fonts, inputs, props);
  if (!shaped) return std::nullopt;
  float space_width = 0;
  if (inputs.suffix == LabelSuffix::Space) {
    // Measured in the family the label ended up with, so the gap matches its glyphs. If shaping
    // fails, the gap is zero.
    if (auto space = shape_text_with_font(fonts, shaped->family, props.bold, props.italic, " ",
                                          props.render_size, props.color)) {
      space_width = space->width;
    }
  }
  const LabelGeometry g = label_geometry(inputs, shaped->run.width, space_width);
  LabelRun label;
  label.text = std::move(shaped->text);
  label.glyphs = std::move(shaped->run.glyphs);
  label.family = std::move(shaped->family);
  label.highlight = props.highlight;
  label.x = g.x;
  label.end = g.end;
  label.text_start = g.text_start;
  return label;
}

PlacedLabel place_label_run(const LabelRun& label, std::vector<PositionedGlyph>& page_glyphs,
                            std::vector<FillRect>& page_rects, float origin_x, float top, float baseline,
                            float line_height) {
  const float x0 = origin_x + label.x;
  // A label without width gets no background, even when a highlight is set.
  if (label.highlight && label.end - label.x > 0) {
    // The height is at least 1, so the background stays visible on a line with no height.
    page_rects.push_back(
        FillRect{1, *label.highlight, x0, top, label.end - label.x, std::max(line_height, 1.0f), 1});
  }
  for (const PositionedGlyph& glyph : label.glyphs) {
    // Works on a copy, leaving the label in its own coordinates so that it can be placed again
    // elsewhere.
    PositionedGlyph placed = glyph;
    placed.x += x0;
    placed.y += baseline;
    page_glyphs.push_back(std::move(placed));
  }
  // Horizontal positions are returned in page coordinates, the same origin having been added as
  // for the glyphs.
  return PlacedLabel{
      label.text, label.family, label.highlight, x0, origin_x + label.end, origin_x + label.text_start,
      top,        baseline};
}

}  // namespace velm_layout

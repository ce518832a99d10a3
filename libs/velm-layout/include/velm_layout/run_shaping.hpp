#pragma once
// Shaping a text into positioned glyphs in twips, for layout and for the
// user interface, and the list label of a paragraph as a run of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velm_layout/font_resolution.hpp"
#include "velm_layout/page_marks.hpp"
#include "velm_layout/run_props.hpp"
#include "velm_layout/tab_stop.hpp"
#include "velm_text/shape.hpp"
#include "velm_wml/props.hpp"

namespace velm_layout {

// Glyphs relative to the run's origin on its baseline (y growing downwards)
// and the run's advance width in twips.
struct PositionedRun {
  std::vector<PositionedGlyph> glyphs;
  float width = 0;
};

// Converts shaped glyphs (font units) to twips at `size` half-points:
// x = x offset * scale + pen, y = -(y offset * scale), with each product
// computed in double precision and the pen accumulated in floats.
PositionedRun position_glyphs(const velm_text::ShapedRun& shaped, FaceKey face_key,
                              std::uint16_t units_per_em, std::uint32_t size_half_points, PackedRgb color);

// Shapes with the shaping face already prepared under `face_key` (kerning on);
// none when there is no such face.
std::optional<PositionedRun> shape_with_face_key(const LayoutFonts& fonts, FaceKey face_key,
                                                 std::string_view text, std::uint32_t size_half_points,
                                                 PackedRgb color);

// Resolves the family and style (with fallbacks), then shapes; none when no
// face can be resolved.
std::optional<PositionedRun> shape_text_with_font(LayoutFonts& fonts, std::string_view family, bool bold,
                                                  bool italic, std::string_view text,
                                                  std::uint32_t size_half_points, PackedRgb color);

// Shapes interface text in the embedded "Inter 18pt" family, in its medium
// face when asked and present; an empty run when nothing can be shaped.
PositionedRun shape_ui_text(LayoutFonts& fonts, std::string_view text, std::uint32_t size_half_points,
                            bool medium, PackedRgb color);

// How a list label is aligned at its start position, and what separates it
// from the paragraph text.
using LabelJc = velm_wml::Justify;
enum class LabelSuffix : std::uint8_t { Tab, Space, Nothing };

// The list level's run properties as read from the numbering part.
struct LevelRunProps {
  std::optional<std::string> ascii_font;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> strike;
  std::optional<std::string> size;  // the sz value text
  std::optional<velm_wml::WmlColour> color;
};

// What building a label needs of the paragraph, its mark, its list level
// and the document settings, already read by the caller.
struct LabelInputs {
  std::string text;     // the label text
  bool bullet = false;  // the level's format is a bullet: the text is a symbol, not a number
  LabelJc jc = LabelJc::Start;
  LabelSuffix suffix = LabelSuffix::Tab;
  // The paragraph mark's resolved formatting for this paragraph and style.
  RunProps mark_props;
  // The mark's own run properties, when the paragraph has them: the colour
  // value, the highlight colour when its value is known (and not "none"),
  // and the shading fill.
  std::optional<velm_wml::WmlColour> mark_color;
  std::optional<PackedRgb> mark_highlight;
  std::optional<velm_wml::WmlColour> mark_shading_fill;
  std::optional<LevelRunProps> level;
  // Paragraph indentation (twips) and its tab stops in document order.
  float ind_left = 0;
  float ind_first_line = 0;
  float ind_hanging = 0;
  std::vector<TabStop> tabs;
  float default_tab_stop = 720;
};

struct LabelRun {
  std::string text;
  std::vector<PositionedGlyph> glyphs;  // relative to the label's own origin
  std::string family;
  std::optional<PackedRgb> highlight;
  float x = 0;           // start, relative to the paragraph's text area
  float end = 0;         // x plus the label's width
  float text_start = 0;  // where the first line's text continues
};

struct PlacedLabel {
  std::string text;
  std::string family;
  std::optional<PackedRgb> highlight;
  float x0 = 0;
  float x1 = 0;
  float text_start = 0;
  float top = 0;
  float baseline = 0;
};

// Label placement of a label of `width` twips: (x, end, text start).
struct LabelGeometry {
  float x = 0;
  float end = 0;
  float text_start = 0;
};
LabelGeometry label_geometry(const LabelInputs& inputs, float width, float space_width);

// The colour a value names, packed; black for "auto" and for a value that
// names none.
PackedRgb colour_or_black(const velm_wml::WmlColour& colour);

// The label's formatting: the mark's, then the list level's run properties.
RunProps label_run_props(const LabelInputs& inputs);

// None when the label text is empty or cannot be shaped.
std::optional<LabelRun> build_label_run(LayoutFonts& fonts, const LabelInputs& inputs);

// Appends the label's highlight and glyphs at the paragraph's text-area x on
// the page and the first line's top, baseline and height.
PlacedLabel place_label_run(const LabelRun& label, std::vector<PositionedGlyph>& page_glyphs,
                            std::vector<FillRect>& page_rects, float origin_x, float top, float baseline,
                            float line_height);

}  // namespace velm_layout

#pragma once
// Paragraph formatting as layers: every property of a layer is absent or set,
// and later layers override earlier ones property by property (document
// defaults, the basedOn chain, a list level's indentation, the paragraph's
// own properties). This header holds the layer and its two readers, both of
// the model's values: one for `pPr` elements of the styles part, one for
// body paragraphs. Neither reads XML.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <velm_wml/props.hpp>
#include <velm_wml/props_by_name.hpp>

namespace velm_wml {
struct WmlParagraph;
}

namespace velm_style {

// The largest indentation, spacing and tab position a layer accepts, in
// twips (22 inches).
inline constexpr float kMaxParaTwips = 31680.0f;

// From a border's `val`, compared exactly. `None` ("none", "nil") is kept in
// layers so that it can override an inherited border; resolution drops it.
enum class BorderStyle : std::uint8_t { Single, Double, Dotted, Wave, ThinThickThinMediumGap, Other, None };

struct BorderSpec {
  std::optional<velm_wml::WmlColour> color;  // none for "auto"
  float width = 0.0f;                        // twips: sz (eighths of a point, at most 1584) x 2.5
  float space = 0.0f;                        // twips: space (points, at most 31) x 20
  BorderStyle style = BorderStyle::Single;
  friend bool operator==(const BorderSpec&, const BorderSpec&) = default;
};

using BorderSide = velm_wml::ParaBorderSide;
using ParaBorders = velm_wml::ParaBorderEdges<BorderSpec>;

// A paragraph's alignment, the model's reading of `jc`; where the layers are
// resolved, an unknown word or none starts the line.
using ParaJustify = velm_wml::Justify;

// A paragraph set as a large capital letter (`framePr` `dropCap`): "drop"
// sets it into the text, "margin" beside it in the margin; anything else,
// or a frame without the attribute, is no capital.
enum class DropCap : std::uint8_t { None, Drop, Margin };
DropCap drop_cap_from_val(const std::optional<std::string>& val) noexcept;

struct TabStopDef {
  velm_wml::WmlTabVal kind;           // `val`: an alignment, or "clear"
  std::optional<std::string> leader;  // as written
  float pos = 0.0f;                   // twips, |pos| <= 31680
  friend bool operator==(const TabStopDef&, const TabStopDef&) = default;
};

struct PPrLayer {
  std::optional<std::int64_t> num_id;
  std::optional<std::int64_t> ilvl;
  std::optional<velm_wml::WmlJc> jc;
  std::optional<std::vector<TabStopDef>> tabs;     // reading order; "clear" entries kept
  std::optional<velm_wml::WmlLineRule> line_rule;  // only ever set together with `line`
  std::optional<ParaBorders> borders;
  std::optional<float> ind_left, ind_right;          // |v| <= 31680
  std::optional<float> ind_first_line, ind_hanging;  // 0 to 31680
  std::optional<float> space_before, space_after;    // 0 to 31680
  std::optional<float> line;                         // twips, or 240ths of a line under "auto"
  std::optional<bool> before_autospacing, after_autospacing;
  std::optional<bool> page_break_before, widow_control, contextual_spacing;
  std::optional<DropCap> drop_cap;  // from `framePr`: a frame without one is `None`
  friend bool operator==(const PPrLayer&, const PPrLayer&) = default;
};

// A body paragraph's own layer and its paragraph style id (`pStyle`).
struct DirectParaProps {
  PPrLayer layer;
  std::optional<std::string> style_id;
  friend bool operator==(const DirectParaProps&, const DirectParaProps&) = default;
};

// The layer of a `pPr` element's values as the model read them (a style's
// or the document defaults'). Never fails: unreadable or out-of-range
// values leave properties as they were.
PPrLayer ppr_layer_from_values(std::span<const velm_wml::PprChildValue> values);

// The layer of a body paragraph from the model's typed properties, then the
// values of the `pPr` children the model keeps verbatim (which override the
// typed values), as the model read them: no XML is read.
DirectParaProps parse_paragraph_props(const velm_wml::WmlParagraph& paragraph);

ParaBorders borders_from_model(const velm_wml::WmlParaBorders& borders);
// None when the border has no `val`.
std::optional<BorderSpec> convert_border(const velm_wml::WmlBorder& border);
// Every slot present in `source` replaces the same slot of `target`.
void merge_borders(ParaBorders& target, const ParaBorders& source);

BorderStyle border_style_from_val(std::string_view val) noexcept;

}  // namespace velm_style

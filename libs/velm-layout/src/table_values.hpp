#pragma once
// The value readings the table model shares between typed properties and
// the kept property children the document model read, so that both give the
// same result.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

#include "velm_layout/table.hpp"

namespace velm_layout::detail {

// A length in twips: a missing or non-finite number counts as 0; a finite
// one is clamped to kMaxTableLengthTwips either way.
float length_or_zero(const std::optional<velm_wml::WmlMeasure>& measure);

// A length that is present only when the measure has a finite number.
std::optional<float> finite_length(const std::optional<velm_wml::WmlMeasure>& measure);

// Whether a width's `type` is absent or "dxa".
bool is_dxa_or_untyped(const std::optional<velm_wml::WmlWidthType>& type);

// `gridSpan`: 1 for missing, 0 or unreadable text, at most kMaxGridSpan.
std::uint32_t grid_span_of(const std::optional<velm_wml::WmlGridSpan>& span);

// The width of a border line that names a line but no size: 4 eighths of a
// point, in twips.
inline constexpr float kDefaultBorderWidth = 10.0f;

// Border line width in twips: eighths of a point times 2.5 (the default
// width when `sz` is absent); "nil" and "none" draw nothing, "double" three
// single lines.
float border_width_from_model(const velm_wml::WmlBorder& border);

// Cell margins replace all four sides at once; a side is present only with a
// dxa (or untyped) width that has a finite number.
CellMargins cell_margins_from_model(const velm_wml::WmlMargins& margins);
// The same from a kept group: its sides in document order, a later side
// with a width replacing an earlier one.
CellMargins cell_margins_from_kept(
    const std::vector<std::pair<velm_wml::MarginSide, velm_wml::WmlWidth>>& sides);

// `hRule`: "auto" and "exact"; anything else, and none, is at least.
HeightRule height_rule_of(const std::optional<velm_wml::WmlRowHeightRule>& h_rule);
// `vMerge`: none when missing or an unknown word.
VMerge vmerge_of(const std::optional<velm_wml::WmlCellMerge>& merge);

// `vAlign`: "center" and "bottom"; anything else keeps the content on top.
CellVAlign valign_of(const std::optional<velm_wml::WmlCellAlign>& align);

// A shading `fill` of six hexadecimal digits; "auto", a missing or a
// malformed one gives no fill.
std::optional<velm_base::Rgba> shading_of(const std::optional<velm_wml::WmlColour>& fill);

}  // namespace velm_layout::detail

#pragma once
// A paragraph's properties as layout reads them: the resolved properties
// with its list level, the line heights its line rule gives, and its tab
// stops as line building uses them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <velm_numbering/state.hpp>
#include <velm_style/resolve.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/tab_stop.hpp"

namespace velm_layout {

struct ResolvedParaProps {
  velm_style::ResolvedPPr ppr;
  std::optional<std::string> style_id;
  bool level_applied = false;  // a list level's indentation took part
};

// The paragraph's own properties over its style chain, with its list
// level's indentation. Lengths that are not finite come back finite (NaN
// as 0, infinities at the largest length a layer accepts).
ResolvedParaProps resolve_para_props(const velm_numbering::NumberingState& numbering,
                                     const velm_style::StyleSheet& sheet,
                                     const velm_wml::WmlParagraph& paragraph);

// Line spacing as the line rule reads it: the value (twips, or 240ths of
// the natural height under "auto") when set, and the rule the model read,
// as `kind` (every line of the paragraph asks for it). No rule is "auto";
// a word the model does not know (none as `kind`) leaves the natural
// height.
struct LineSpacing {
  LineSpacing() = default;
  LineSpacing(std::optional<float> line_value, std::optional<velm_wml::WmlLineRule> rule_value);

  std::optional<float> line;
  std::optional<velm_wml::WmlLineRule> rule;  // the lines' cache compares its text
  std::optional<velm_wml::LineRule> kind = velm_wml::LineRule::Auto;
};

// The paragraph's line spacing; a capital letter's exact line becomes an
// at-least line.
LineSpacing line_spacing_of(const velm_style::ResolvedPPr& ppr);

// The height of a line inside a box.
float box_line_height(const LineSpacing& spacing, float natural);

// Whether the spacing sets an exact line height (a positive one): such a
// line never grows.
bool exact_line(const LineSpacing& spacing);

// The height of a line with inline pictures of `inline_height` on it.
float apply_line_rule(const LineSpacing& spacing, float natural, float inline_height);

// The paragraph's tab stops in their order, values that are no alignment
// dropped and leaders not carried.
std::vector<TabStop> layout_tab_stops(std::span<const velm_style::TabStopDef> tabs);

// A length that is not finite made finite: NaN 0, infinities clamped.
float finite_length(float value, float limit);

}  // namespace velm_layout

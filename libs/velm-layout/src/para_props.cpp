/*
 * Turns a paragraph's formatting into numbers that layout can use: its resolved lengths made
 * finite, its line spacing rule, the height of a line under that rule, and its tab stops.
 * Properties are resolved first, line spacing is then read from the result, and each line's
 * natural height is passed through that spacing. Nothing is kept between calls.
 */
#include "velm_layout/para_props.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velm_layout {
namespace {

constexpr float kLineUnits = 240.0f;

void make_finite(float& value) { value = finite_length(value, velm_style::kMaxParaTwips); }

}  // namespace

float finite_length(float value, float limit) {
  // NaN has to be caught first: it compares false with both bounds, so the clamp would hand it
  // back unchanged. Infinities do end at a bound.
  if (std::isnan(value)) return 0.0f;
  return std::clamp(value, -limit, limit);
}

ResolvedParaProps resolve_para_props(const velm_numbering::NumberingState& numbering,
                                     const velm_style::StyleSheet& sheet,
                                     const velm_wml::WmlParagraph& paragraph) {
  velm_style::DirectParaProps direct = velm_style::parse_paragraph_props(paragraph);
  // Reads `direct.style_id`, so it has to run before that string is moved into the result below.
  velm_numbering::NumberedPPr numbered =
      velm_numbering::resolve_ppr_with_numbering(numbering, sheet, direct.style_id, direct.layer);
  ResolvedParaProps out;
  out.ppr = std::move(numbered.ppr);
  out.style_id = std::move(direct.style_id);
  out.level_applied = numbered.level_applied;
  // Lengths reach integer conversions and page coordinates further on; a
  // value the file made non-finite must not.
  velm_style::ResolvedPPr& ppr = out.ppr;
  for (float* value : {&ppr.ind_left, &ppr.ind_right, &ppr.ind_first_line, &ppr.ind_hanging,
                       &ppr.space_before, &ppr.space_after}) {
    make_finite(*value);
  }
  if (ppr.line) make_finite(*ppr.line);
  return out;
}

// `kind` is taken from the member `rule`, since the parameter has been moved from by then. No rule
// counts as Auto.
LineSpacing::LineSpacing(std::optional<float> line_value, std::optional<velm_wml::WmlLineRule> rule_value)
    : line(line_value), rule(std::move(rule_value)), kind(rule ? rule->value() : velm_wml::LineRule::Auto) {}

LineSpacing line_spacing_of(const velm_style::ResolvedPPr& ppr) {
  // A capital letter is taller than the exact line its paragraph asks for
  // (the text beside it would flow round it): its line grows to hold it, so
  // the lines below never print over it.
  if (ppr.drop_cap != velm_style::DropCap::None && ppr.line_rule &&
      ppr.line_rule->value() == velm_wml::LineRule::Exact) {
    return LineSpacing{ppr.line, velm_wml::WmlLineRule("atLeast")};
  }
  return LineSpacing{ppr.line, ppr.line_rule};
}

float box_line_height(const LineSpacing& spacing, float natural) {
  if (!spacing.line) return natural;
  const float line = *spacing.line;
  if (!spacing.kind) return natural;
  switch (*spacing.kind) {
    case velm_wml::LineRule::Auto:
      // The line value is a multiple in 240ths: 360 on a natural height of 300 gives 450.
      return line > 0 ? natural * line / kLineUnits : natural;
    case velm_wml::LineRule::Exact:
      return line > 0 ? line : natural;
    case velm_wml::LineRule::AtLeast:
      return std::isnan(natural) ? line : std::max(line, natural);
  }
  return natural;
}

// An exact rule with a zero or negative value does not count: such a line takes its natural height
// and may still grow for inline objects.
bool exact_line(const LineSpacing& spacing) {
  return spacing.kind == velm_wml::LineRule::Exact && spacing.line && *spacing.line > 0;
}

float apply_line_rule(const LineSpacing& spacing, float natural, float inline_height) {
  const float height = box_line_height(spacing, natural);
  if (exact_line(spacing)) return height;
  if (!(inline_height > 0)) return height;
  // The extra the rule adds to the text is kept above a tall object: natural 300, height 450 and
  // an object of 600 give 750.
  const float grown = inline_height + std::max(height - natural, 0.0f);
  if (std::isnan(height)) return grown;
  return std::max(height, grown);
}

std::vector<TabStop> layout_tab_stops(std::span<const velm_style::TabStopDef> tabs) {
  std::vector<TabStop> stops;
  for (const velm_style::TabStopDef& tab : tabs) {
    // Tabs whose kind maps to no alignment are dropped; the rest keep their order.
    if (const std::optional<TabKind> kind = velm_wml::tab_alignment(tab.kind))
      stops.push_back(TabStop{tab.pos, *kind});
  }
  return stops;
}

}  // namespace velm_layout

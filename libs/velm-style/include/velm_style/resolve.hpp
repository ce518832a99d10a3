#pragma once
// Style resolution: basedOn chains, merging of paragraph layers into
// effective values, the run style of a (paragraph style, character style)
// pair with its toggles, and the cell margins table styles give.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "velm_style/para_props.hpp"
#include "velm_style/run_props.hpp"
#include "velm_style/style_sheet.hpp"

namespace velm_style {

// A paragraph's effective properties.
struct ResolvedPPr {
  std::optional<std::int64_t> num_id;
  std::optional<std::int64_t> ilvl;
  std::vector<TabStopDef> tabs;  // sorted by pos, no "clear" entries
  ParaJustify jc = ParaJustify::Start;
  std::optional<velm_wml::WmlLineRule> line_rule;
  ParaBorders borders;  // no `None`-style slots
  std::optional<float> line;
  float ind_left = 0.0f, ind_right = 0.0f, ind_first_line = 0.0f, ind_hanging = 0.0f;
  float space_before = 0.0f, space_after = 0.0f;
  bool before_autospacing = false, after_autospacing = false;
  bool page_break_before = false, contextual_spacing = false;
  bool widow_control = true;
  DropCap drop_cap = DropCap::None;
  friend bool operator==(const ResolvedPPr&, const ResolvedPPr&) = default;
};

// Tab stops whose positions lie this close (twips) replace one another.
inline constexpr float kTabMatchTwips = 0.5f;

// The styles of `style_id`'s basedOn chain, farthest ancestor first and the
// style itself last. A cycle or a dangling basedOn ends the walk; an id that
// names no style gives an empty chain. The pointers live as long as `sheet`.
std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, std::string_view style_id);

// Lays `source` over `accumulator`: first-line and hanging indents travel
// together, as do line and line rule; borders merge slot by slot; tab stops
// replace the stops within half a twip and "clear" removes them.
void merge_ppr_layer(PPrLayer& accumulator, const PPrLayer& source);

// Document defaults, the paragraph style's chain (the default paragraph
// style when no id is given; nothing when the given id names no style), the
// list level's indentation, then the paragraph's own layer.
ResolvedPPr resolve_ppr(const StyleSheet& sheet, std::optional<std::string_view> style_id,
                        const PPrLayer* numbering_layer, const PPrLayer* direct_layer);

// The run style of a paragraph style (the default paragraph style when none
// is given) and an optional character style over the document defaults.
// Bold, italic and strike of a character style toggle against the paragraph
// style's over the document default. Memoised in the sheet's cache.
ResolvedRunStyle resolve_style(const StyleSheet& sheet, std::optional<std::string_view> paragraph_style_id,
                               std::optional<std::string_view> character_style_id);

struct CellMargins {
  std::optional<float> left;
  std::optional<float> right;
  friend bool operator==(const CellMargins&, const CellMargins&) = default;
};

// The default table style's chain, then the table style's chain.
CellMargins table_style_cell_margins(const StyleSheet& sheet, std::optional<std::string_view> table_style_id);

// The borders of the nearest style with `tblBorders`, from the table's style
// (the default table style when the table names none) up its basedOn chain;
// null when no style on the way has any.
const TableStyleBorders* table_style_borders(const StyleSheet& sheet,
                                             std::optional<std::string_view> table_style_id);

}  // namespace velm_style

#pragma once
// The open group of bordered paragraphs and the drawing of border rules:
// paragraph flow opens and extends the group; block flow closes it before a
// table, at a section end and after the last block.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <velm_style/para_props.hpp>

#include "velm_layout/page_marks.hpp"

namespace velm_layout {

struct PageGeometry;

// Consecutive paragraphs with the same borders and indents share one box.
struct BorderGroup {
  velm_style::ParaBorders borders;
  float ind_left = 0;  // resolved, unclamped
  float ind_right = 0;
  std::optional<velm_style::BorderSpec> between;  // of the last paragraph added
  float x_left = 0;
  float x_right = 0;
  std::uint64_t page = 0;  // page of the open side segment
  float seg_top = 0;       // y where the open side segment began
  std::optional<std::string> shading;
  PackedRgb auto_color = 0;  // colour of edges without one; black when a group opens
  bool operator==(const BorderGroup&) const = default;
};

// Drawn thickness of an edge from its width and style.
float adjusted_edge_width(const velm_style::BorderSpec& edge);

// The left and right edges of `group` from `top` to `bottom`.
void draw_side_rules(LayoutPage& page, const BorderGroup& group, PackedRgb default_color, float x_left,
                     float x_right, float top, float bottom);

// One horizontal edge across [x0, x1) at y; returns its thickness.
float draw_edge_rule(LayoutPage& page, const velm_style::BorderSpec& edge, PackedRgb default_color, float x0,
                     float x1, float y);

// Ends the open group: its pending side rules and bottom edge, y below it.
void close_border_group(std::optional<BorderGroup>& group, PageGeometry& geometry,
                        std::vector<LayoutPage>& pages);

}  // namespace velm_layout

// Border rules and the closing of a paragraph-border group.

#include "velm_layout/border_group.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <velm_dml/theme.hpp>

#include "velm_layout/cursor_page.hpp"

namespace velm_layout {
namespace {

using velm_style::BorderSpec;
using velm_style::BorderStyle;

// More dots or wave steps than this draw as one solid rule.
constexpr double kMaxPatternSteps = 512;

PackedRgb edge_color(const BorderSpec& edge, PackedRgb default_color) {
  // The default stands in both for an edge without a colour and for a colour that yields no RGB
  // value.
  if (!edge.color) return default_color;
  const auto rgb = edge.color->rgb();
  return rgb ? velm_dml::pack_rgb(*rgb) : default_color;
}

void push_rect(LayoutPage& page, PackedRgb color, float x, float y, float w, float h) {
  page.rects.push_back(FillRect{1, color, x, y, w, h, 0});
}

}  // namespace

// The full thickness of the drawn rule, which `draw_edge_rule` must fill exactly. Double is two
// lines and a gap of `e` each; Wave is a swing of 26 either way plus the stroke; a ThinThickThin
// edge of width 3 comes to 8.
float adjusted_edge_width(const BorderSpec& edge) {
  const float e = edge.width;
  switch (edge.style) {
    case BorderStyle::Double:
      return 3 * e;
    case BorderStyle::Wave:
      return 52 + e;
    case BorderStyle::ThinThickThinMediumGap:
      return 8 * e / 3;
    case BorderStyle::None:
      return 0;
    default:
      return e;
  }
}

void draw_side_rules(LayoutPage& page, const BorderGroup& group, PackedRgb default_color, float x_left,
                     float x_right, float top, float bottom) {
  // Written as a negation so that a height that is not a number draws nothing either.
  if (!(bottom - top > 0)) return;
  const auto side = [&](const std::optional<BorderSpec>& edge, bool left) {
    if (!edge) return;
    const float t = adjusted_edge_width(*edge);
    if (!(t > 0)) return;
    // Both rules lie inside the group's edges: the right one ends at `x_right` instead of starting
    // there.
    push_rect(page, edge_color(*edge, default_color), left ? x_left : x_right - t, top, t, bottom - top);
  };
  side(group.borders.left, true);
  side(group.borders.right, false);
}

float draw_edge_rule(LayoutPage& page, const BorderSpec& edge, PackedRgb default_color, float x0, float x1,
                     float y) {
  const float t = adjusted_edge_width(edge);
  // The thickness is returned even when there is no length to draw, so the caller's `y` moves on
  // the same way.
  if (x0 >= x1 || !(t > 0)) return t;
  const PackedRgb color = edge_color(edge, default_color);
  const float e = edge.width;
  switch (edge.style) {
    case BorderStyle::Double:
      push_rect(page, color, x0, y, x1 - x0, e);
      push_rect(page, color, x0, y + 2 * e, x1 - x0, e);
      break;
    case BorderStyle::ThinThickThinMediumGap:
      // Lines of 0.16, 0.36 and 0.16 with two gaps of 0.16 add up to the whole thickness.
      push_rect(page, color, x0, y, x1 - x0, 0.16f * t);
      push_rect(page, color, x0, y + 0.32f * t, x1 - x0, 0.36f * t);
      push_rect(page, color, x0, y + 0.84f * t, x1 - x0, 0.16f * t);
      break;
    case BorderStyle::Dotted: {
      if (!(e > 0)) break;
      const double n = std::ceil((x1 - x0) / e + 1.0);
      if (n > kMaxPatternSteps) {
        push_rect(page, color, x0, y, x1 - x0, e);
        break;
      }
      // Every second step holds a square, the first one starting a dot's width left of `x0`. A
      // length of 10 with `e` 2 gives 6 steps and 3 squares, at -2, 2 and 6 from `x0`.
      const auto squares = static_cast<int>(std::ceil(std::max(n, 1.0) / 2));
      for (int k = 0; k < squares; ++k) push_rect(page, color, x0 - e + 2 * k * e, y, e, e);
      break;
    }
    case BorderStyle::Wave: {
      if (!(e > 0)) break;
      const double n = std::ceil((x1 - x0) / e);
      if (n > kMaxPatternSteps) {
        push_rect(page, color, x0, y + 26, x1 - x0, e);
        break;
      }
      const auto steps = static_cast<int>(std::max(n, 1.0));
      for (int i = 0; i < steps; ++i) {
        // One full wave takes 80 units along the line, whatever the stroke width.
        const double phase = 2 * std::numbers::pi * i * e / 80.0;
        push_rect(page, color, x0 + i * e, y + 26 + static_cast<float>(26 * std::sin(phase)), e, e);
      }
      break;
    }
    default:
      push_rect(page, color, x0, y, x1 - x0, e);
      break;
  }
  return t;
}

void close_border_group(std::optional<BorderGroup>& open, PageGeometry& geometry,
                        std::vector<LayoutPage>& pages) {
  if (!open) return;
  const BorderGroup group = std::move(*open);
  // Emptied before anything is drawn, so a second call finds no group and leaves `y` alone.
  open.reset();
  const bool page_exists = geometry.page < pages.size();
  // The space above the bottom rule is added first, so the side rules reach down to that rule.
  geometry.y += group.borders.bottom ? group.borders.bottom->space : 0.0f;
  // A group whose segment began on another page gets no side rules here, since `seg_top` belongs
  // to that page.
  if (group.page == geometry.page && page_exists) {
    draw_side_rules(pages[geometry.page], group, group.auto_color, group.x_left, group.x_right, group.seg_top,
                    geometry.y);
  }
  if (!group.borders.bottom) return;
  // Without a page to draw on, `y` still moves down by the same thickness.
  const float thickness = page_exists
                              ? draw_edge_rule(pages[geometry.page], *group.borders.bottom, group.auto_color,
                                               group.x_left, group.x_right, geometry.y)
                              : adjusted_edge_width(*group.borders.bottom);
  geometry.y += thickness;
}

}  // namespace velm_layout

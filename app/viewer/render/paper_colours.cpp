/*
 * Chooses the colours a page is painted in, with dark paper on or off. A PaperContext is built
 * once from the page's rectangles and then read for each rectangle and glyph: backgrounds become
 * backdrops, and other marks are adapted against the backdrop they lie on. With dark paper off the
 * backdrop list stays empty and colours pass through unchanged. Caret and selection colours come
 * straight from the theme and need no context.
 */
#include "viewer/render/paper_colours.hpp"

#include <algorithm>
#include <ranges>

#include <dozu_du/colour.hpp>
#include <velm_dml/theme.hpp>

namespace viewer::render {

namespace {

// The widest gap between channels decides: a gap of 25 gives about 0.098 and passes, 26 gives
// about 0.102 and does not.
bool near_grey(dozu_du::Rgba c) noexcept {
  const int high = std::max({c.r, c.g, c.b});
  const int low = std::min({c.r, c.g, c.b});
  return static_cast<double>(high - low) / 255.0 <= 0.1;
}

bool light(dozu_du::Rgba c) { return dozu_du::relative_luminance(c) > 0.8; }

// Light grey shading would glare on a dark page: it takes the page colour.
dozu_du::Rgba shading_on_dark(const dozu_du::DarkPaper& dark, dozu_du::Rgba colour) {
  return near_grey(colour) && light(colour) ? dark.paper : colour;
}

}  // namespace

bool is_background(const velm_layout::FillRect& rect) noexcept { return rect.dark_adapt == 1; }

dozu_du::Rgba packed_to_rgba(velm_layout::PackedRgb colour) noexcept { return velm_dml::unpack_rgb(colour); }

PaperContext plain_paper_context() { return PaperContext{}; }

PaperContext build_paper_context(const dozu_du::DarkPaper& dark, dozu_du::Rgba paper,
                                 std::span<const velm_layout::FillRect> rects) {
  PaperContext context{{}, dark, paper};
  if (!dark.enabled) return context;
  for (const velm_layout::FillRect& rect : rects) {
    // Rectangles without a colour of their own are left out, so a lookup falls through to what
    // lies beneath them. The stored colour is the one rect_paint gives the same background, which
    // keeps glyph contrast matched to what is on the page.
    if (!is_background(rect) || rect.has_color == 0) continue;
    context.backdrops.push_back(
        Backdrop{rect.x, rect.y, rect.w, rect.h, shading_on_dark(dark, packed_to_rgba(rect.color))});
  }
  return context;
}

dozu_du::Rgba backdrop_at(const PaperContext& context, float x, float y) noexcept {
  // Later rectangles are painted over earlier ones, so the search runs from the end and the first
  // hit is the topmost.
  for (const Backdrop& b : std::views::reverse(context.backdrops)) {
    if (b.x <= x && x <= b.x + b.width && b.y <= y && y <= b.y + b.height) return b.colour;
  }
  return context.paper;
}

RgbaF rect_paint(RgbaF default_paint, const velm_layout::FillRect& rect, const PaperContext& context) {
  if (rect.has_color == 0) return default_paint;
  const dozu_du::Rgba colour = packed_to_rgba(rect.color);
  if (!context.dark.enabled) return velm_base::to_opaque_float(colour);
  if (is_background(rect)) return velm_base::to_opaque_float(shading_on_dark(context.dark, colour));
  // The centre stands for the whole rectangle: one at x 100 with w 40 is judged at 120, even if
  // its ends lie on another backdrop.
  const dozu_du::Rgba behind = backdrop_at(context, rect.x + rect.w / 2, rect.y + rect.h / 2);
  return velm_base::to_opaque_float(dozu_du::dark_paper_text_color(context.dark, colour, behind));
}

dozu_du::Rgba glyph_colour(dozu_du::Rgba colour, float x, float y, const PaperContext& context) {
  if (!context.dark.enabled) return colour;
  return dozu_du::dark_paper_text_color(context.dark, colour, backdrop_at(context, x, y));
}

SelectionColors selection_colors(const dozu_du::Theme& theme) {
  const dozu_du::Rgba caret = theme.color(dozu_du::ThemeToken::DocumentCaret);
  const dozu_du::Rgba selection = theme.color(dozu_du::ThemeToken::DocumentSelection);
  const dozu_du::DarkPaper off{};
  const auto mapped = dozu_du::dark_paper_fill_color(off, selection);
  // When the mapping yields no colour the theme's selection is used as it is, and `mapped` tells
  // the caller which case applied.
  const dozu_du::Rgba shown = mapped.value_or(selection);
  return SelectionColors{velm_base::to_float(caret), velm_base::to_opaque_float(shown), mapped.has_value()};
}

}  // namespace viewer::render

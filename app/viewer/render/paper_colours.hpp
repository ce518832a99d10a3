#pragma once
// Page colours on dark paper: the colour context shared by the painters of
// one page, the paint of a page's fill rectangle, the colour of a glyph
// against what lies behind it, and the caret and selection colours.

#include <span>
#include <vector>

#include <dozu_du/palette.hpp>
#include <dozu_du/theme.hpp>

#include "velm_layout/page_marks.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::render {

// A shading rectangle of the page (twips) with the colour it is painted in.
struct Backdrop {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  dozu_du::Rgba colour;
};

struct PaperContext {
  std::vector<Backdrop> backdrops;  // in the page's rectangle order
  dozu_du::DarkPaper dark;
  dozu_du::Rgba paper{255, 255, 255, 255};
};

struct SelectionColors {
  RgbaF caret;
  RgbaF selection;  // alpha always 1
  bool mapped = false;
};

// The grey of rectangles without a colour of their own (borders, rules).
inline constexpr RgbaF kDefaultRectPaint{160.0f / 255.0f, 160.0f / 255.0f, 160.0f / 255.0f, 1.0f};

// True for a rectangle that shades or highlights what lies on it.
bool is_background(const velm_layout::FillRect& rect) noexcept;

dozu_du::Rgba packed_to_rgba(velm_layout::PackedRgb colour) noexcept;

// Dark paper off, white paper, no backdrops: the context of painters that
// never adapt colours (shape text, document fonts in frames).
PaperContext plain_paper_context();

PaperContext build_paper_context(const dozu_du::DarkPaper& dark, dozu_du::Rgba paper,
                                 std::span<const velm_layout::FillRect> rects);

// The backdrop colour at a page point (twips): the last backdrop containing
// it, edges included, else the paper.
dozu_du::Rgba backdrop_at(const PaperContext& context, float x, float y) noexcept;

RgbaF rect_paint(RgbaF default_paint, const velm_layout::FillRect& rect, const PaperContext& context);

// The colour a glyph is drawn in; (x, y) is its origin on the baseline.
dozu_du::Rgba glyph_colour(dozu_du::Rgba colour, float x, float y, const PaperContext& context);

SelectionColors selection_colors(const dozu_du::Theme& theme);

}  // namespace viewer::render

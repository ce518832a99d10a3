/*
 * Walks a frame's command list once and draws each command on a cairo context, dispatching by its
 * type. Plain shapes go through the shared geometry helpers, which snap them to whole pixels; text
 * and shadows go to their own painters, and icons and focus rings are drawn here. Theme tokens are
 * resolved as each command is painted, so one list can be painted under different themes. The
 * context's state is saved around the whole list, and individual painters may leave colour and
 * line settings behind for the next.
 */
#include "viewer/render/frame_paint.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "dozu_du/icon.hpp"
#include "velm_base/fatal.hpp"
#include "viewer/render/drop_shadow.hpp"
#include "viewer/render/frame_geometry.hpp"
#include "viewer/render/glyph_stamp.hpp"

namespace viewer::render {

namespace {

using dozu_du::Rect;
using dozu_du::ThemeToken;
using ui::painter::Painter;

Paint token_paint(const Painter& painter, ThemeToken token) { return paint_of(painter.theme().color(token)); }

// A swatch without a colour of its own gets no fill but can still show its mark. The mark comes
// second so that it lies on top of the fill.
void paint_swatch(cairo_t* cr, const Painter& painter, const dozu_du::cmd::Swatch& swatch) {
  if (swatch.rgb)
    fill_rounded_rect(cr, swatch.r, velm_base::to_opaque_float(*swatch.rgb), kSwatchCorner * painter.scale());
  if (!swatch.selected) return;
  const SwatchMark mark = swatch_mark(swatch, painter.scale());
  fill_rounded_rect(cr, mark.r, token_paint(painter, mark.token), mark.radius);
}

// Only the red, green and blue of the theme colour are kept; its alpha is scaled down by the
// state's percentage.
void paint_state_layer(cairo_t* cr, const Painter& painter, const dozu_du::cmd::StateLayer& layer) {
  const dozu_du::Rgba c = painter.theme().color(layer.on);
  Paint paint = velm_base::to_float(c);
  paint.a = state_layer_alpha(c.a, layer.state);
  fill_rounded_rect(cr, layer.r, paint, layer.radius);
}

// The icon keeps its proportions by being drawn in the largest centred square: in a 30×20
// rectangle the side is 20 and the square starts 5 pixels from the left. Unlike the other shapes,
// it is not snapped to whole pixels.
void paint_icon(cairo_t* cr, const Painter& painter, const dozu_du::cmd::Icon& icon) {
  const Rect& r = icon.r;
  if (!finite_rect(r) || r.x0 >= r.x1 || r.y1 <= r.y0) return;
  const float side = std::min(r.x1 - r.x0, r.y1 - r.y0);
  if (!(side > 0.0f)) return;
  const std::size_t index = dozu_du::icon_index(icon.icon);
  const auto set = dozu_du::icon_set();
  // The lookup below is unchecked, so an index outside the set must stop here.
  if (index >= set.size()) velm_base::fatal("painter: icon index outside the icon set");
  cairo_save(cr);
  // The move comes before the scaling so that the offset is in pixels; the other way round it
  // would be multiplied by the side.
  cairo_translate(cr, r.x0 + (r.x1 - r.x0 - side) * 0.5f, r.y0 + (r.y1 - r.y0 - side) * 0.5f);
  cairo_scale(cr, side, side);
  fill_path(cr, set[index], token_paint(painter, icon.col));
  cairo_restore(cr);
}

// The ring lies wholly outside its rectangle, because the path is moved out by half the line
// width. At scale 1 the width is 2, so edges at 10 and 20 put the path at 9 and 21 and the stroke
// covers 8..10 and 20..22.
void paint_focus_ring(cairo_t* cr, const Painter& painter, const dozu_du::cmd::FocusRing& ring) {
  const Rect s = snap_rect(ring.r);
  if (!finite_rect(s) || s.x1 <= s.x0 || s.y1 <= s.y0) return;
  const float w = 2.0f * painter.scale();
  if (!std::isnormal(w) || w < 0.0f) return;
  const float h = w / 2.0f;
  cairo_new_path(cr);
  cairo_move_to(cr, s.x0 - h, s.y0 - h);
  cairo_line_to(cr, s.x1 + h, s.y0 - h);
  cairo_line_to(cr, s.x1 + h, s.y1 + h);
  cairo_line_to(cr, s.x0 - h, s.y1 + h);
  cairo_close_path(cr);
  const Paint p = token_paint(painter, ThemeToken::FocusRing);
  cairo_set_source_rgba(cr, p.r, p.g, p.b, p.a);
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 4.0);
  cairo_stroke(cr);
}

// The visitor for one pass over the commands. It borrows the context and the painter, so it must
// not outlive either. std::visit needs an overload that accepts each alternative of the command
// type, so a new command needs one here too.
struct CommandPainter {
  cairo_t* cr;
  const Painter& painter;

  void operator()(const dozu_du::cmd::Rect& c) const {
    fill_rounded_rect(cr, c.r, token_paint(painter, c.fill), c.radius);
  }
  void operator()(const dozu_du::cmd::Border& c) const {
    stroke_rounded_rect(cr, c.r, token_paint(painter, c.col), c.w, c.radius);
  }
  void operator()(const dozu_du::cmd::Swatch& c) const { paint_swatch(cr, painter, c); }
  void operator()(const dozu_du::cmd::StateLayer& c) const { paint_state_layer(cr, painter, c); }
  void operator()(const dozu_du::cmd::Text& c) const {
    paint_ui_text(painter, cr, c.s, c.col, c.role, c.at.x, c.at.y);
  }
  void operator()(const dozu_du::cmd::DottedRule& c) const {
    // Resolved once, since the dots of a strip share one colour.
    const Paint p = token_paint(painter, c.col);
    for (const Rect& dot : pattern_cells(c.r)) fill_rounded_rect(cr, dot, p, 0.0f);
  }
  void operator()(const dozu_du::cmd::Icon& c) const { paint_icon(cr, painter, c); }
  void operator()(const dozu_du::cmd::Shadow& c) const { paint_drop_shadow(painter, cr, c.r, c.radius); }
  void operator()(const dozu_du::cmd::FocusRing& c) const { paint_focus_ring(cr, painter, c); }
  void operator()(const dozu_du::cmd::DocText& c) const { paint_doc_text(painter, cr, c); }
  void operator()(const dozu_du::cmd::DocRect& c) const {
    const dozu_du::Rgba rgb = c.rgb.value_or(painter.theme().color(ThemeToken::DocumentText));
    fill_rounded_rect(cr, c.r, velm_base::to_opaque_float(rgb), 0.0f);
  }
};

}  // namespace

void paint_frame_cpu(std::span<const dozu_du::DrawCmd> commands, FramePixmap& target,
                     const Painter& painter) {
  paint_frame_cpu(commands, target.cairo(), painter);
}

void paint_frame_cpu(std::span<const dozu_du::DrawCmd> commands, cairo_t* cr, const Painter& painter) {
  cairo_save(cr);
  // Command coordinates are device pixels, so any transform the caller has set is put aside until
  // the restore. The caller's clip still applies.
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  const CommandPainter paint{cr, painter};
  // List order is stacking order: later commands cover earlier ones.
  for (const dozu_du::DrawCmd& command : commands) std::visit(paint, command);
  cairo_restore(cr);
}

}  // namespace viewer::render

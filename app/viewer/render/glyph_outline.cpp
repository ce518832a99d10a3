/*
 * Draws one glyph as a filled cairo path taken from its font outline. The face is looked up by the
 * glyph's key and opened through a per-thread cache, and the glyph is loaded in unscaled font
 * units. FreeType then walks the outline and calls the sink functions, which turn each point into
 * device pixels and append it to the path. At sizes where emboldening applies, the same path is
 * also stroked to thicken the glyph. A glyph that cannot be found, loaded or placed is skipped
 * without an error.
 */
#include "viewer/render/glyph_outline.hpp"

#include "viewer/render/glyph_raster.hpp"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "fonts/font_reader.hpp"
#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"

namespace viewer::render {

namespace {

// Faces opened for drawing, per thread: opening a face parses its tables,
// far too slow to repeat for every glyph. Emptied whole when full.
struct OpenFace {
  fonts::SharedFontFace face;  // keeps the bytes alive for the parsed face
  fonts::ParsedFace parsed;
};

constexpr std::size_t kMaxOpenFaces = 32;

// The key is the address of the font data plus the face index; an address cannot be reused for
// another font while its entry holds the data. The returned face is borrowed from the cache, and a
// later call on this thread may empty it, so finish with one face before opening the next.
FT_Face open_face(const fonts::SharedFontFace& face) {
  thread_local std::map<std::pair<const void*, std::uint32_t>, OpenFace> open;
  if (!face || !face->data) return nullptr;
  const std::pair<const void*, std::uint32_t> key{face->data.get(), face->info.index};
  if (const auto hit = open.find(key); hit != open.end()) return hit->second.parsed.freetype_face();
  auto parsed = fonts::ParsedFace::parse(*face->data, face->info.index);
  if (!parsed) return nullptr;
  // Emptied before the new face goes in, so the face about to be returned survives.
  if (open.size() >= kMaxOpenFaces) open.clear();
  return open.emplace(key, OpenFace{face, std::move(*parsed)}).first->second.parsed.freetype_face();
}

// Carries the state between outline callbacks. The last point is kept because a quadratic curve
// needs its start to be converted.
struct OutlineSink {
  cairo_t* cr;
  double unit;  // pixels per font unit
  double x;     // glyph origin in device pixels
  double y;
  double last_x = 0;
  double last_y = 0;
  double px(const FT_Vector* v) const { return x + static_cast<double>(v->x) * unit; }
  // Font units grow upwards and device pixels downwards, hence the subtraction.
  double py(const FT_Vector* v) const { return y - static_cast<double>(v->y) * unit; }
};

// FreeType does not announce the end of a contour, so each new one closes the one before; for the
// first there is nothing to close and the call has no effect. Returning 0 lets the walk go on.
int sink_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  cairo_close_path(s->cr);
  s->last_x = s->px(to);
  s->last_y = s->py(to);
  cairo_move_to(s->cr, s->last_x, s->last_y);
  return 0;
}

int sink_line(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last_x = s->px(to);
  s->last_y = s->py(to);
  cairo_line_to(s->cr, s->last_x, s->last_y);
  return 0;
}

int sink_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  const double cx = s->px(control);
  const double cy = s->py(control);
  const double x = s->px(to);
  const double y = s->py(to);
  // cairo has only cubic curves, so both control points go two thirds of the way from an end to
  // the quadratic's control point. From 0 through 3 to 6, they land on 2 and 4.
  cairo_curve_to(s->cr, s->last_x + 2.0 / 3.0 * (cx - s->last_x), s->last_y + 2.0 / 3.0 * (cy - s->last_y),
                 x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y), x, y);
  s->last_x = x;
  s->last_y = y;
  return 0;
}

int sink_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last_x = s->px(to);
  s->last_y = s->py(to);
  cairo_curve_to(s->cr, s->px(c1), s->py(c1), s->px(c2), s->py(c2), s->last_x, s->last_y);
  return 0;
}

}  // namespace

void fill_glyph(cairo_t* cr, const FaceMap& faces, const layout::PositionedGlyph& glyph, const Paint& paint,
                float scale, float offset_x, float offset_y) {
  const auto found = faces.find(glyph.face_key);
  if (found == faces.end()) return;
  FT_Face face = open_face(found->second);
  if (face == nullptr || face->units_per_EM == 0) return;
  if (FT_Load_Glyph(face, glyph.glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return;
  // Glyphs without points, such as spaces, have nothing to draw.
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return;
  // Half-points become points and then twentieths of a point, the unit that scale converts to
  // pixels: size 24 is 12 points or 240 units, which at a scale of 1/15 gives 16 pixels.
  const float px = static_cast<float>(glyph.size_half_pt) * 0.5f * 20.0f * scale;
  if (!std::isfinite(px) || px <= 0.0f) return;
  const double x = static_cast<double>(offset_x) + static_cast<double>(scale * glyph.x);
  const double y = static_cast<double>(offset_y) + static_cast<double>(scale * glyph.y);
  // Keeps the origin inside the range of cairo's fixed-point coordinates, where larger values
  // would wrap.
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 4.0e6 || std::abs(y) > 4.0e6) return;
  OutlineSink sink{cr, static_cast<double>(px) / face->units_per_EM, x, y};
  static const FT_Outline_Funcs funcs = {sink_move, sink_line, sink_conic, sink_cubic, 0, 0};
  cairo_save(cr);
  cairo_new_path(cr);
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) {
    cairo_restore(cr);
    return;
  }
  // Closes the last contour, which no further move will do.
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, paint.r, paint.g, paint.b, paint.a);
  // With the non-zero rule, overlapping contours that run the same way stay solid, while a counter
  // running the other way remains a hole.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  const float w = emboldening_width(px, emboldening_cap());
  if (w > 0.0f) {
    // The path has to survive the fill for the stroke that follows. That stroke is centred on the
    // outline, so each edge grows outwards by half of w.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace viewer::render

#include "viewer/render/glyph_raster.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <velm_base/number.hpp>

#include "viewer/render/path_pen.hpp"

namespace viewer::render {

namespace {

// One glyph's outline in font units, y upwards; empty when the glyph has
// none (a space, a bitmap-only glyph, an id the face lacks).
using UnitOutline = PathPen;

// Opening a face parses its tables and loading an outline walks them; pages
// draw thousands of glyphs from a handful of faces, so each thread keeps its
// open faces and the outlines it has read. An entry holds the font bytes
// alive for as long as FreeType reads them.
struct OpenFace {
  fonts::FontData data;
  FT_Face face = nullptr;
  // By glyph id and emboldening strength in font units (0 for none).
  std::unordered_map<std::uint64_t, UnitOutline> outlines;
};

// The outline walk in font units; pixels come later, per placement.
int walk_move(const FT_Vector* to, void* user) {
  auto* pen = static_cast<PathPen*>(user);
  // FreeType starts each contour with a move and never closes one: a move
  // after drawn segments closes the contour before.
  if (!pen->commands().empty() && pen->commands().back().verb != PathVerb::Move) pen->close();
  pen->move_to(static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}
int walk_line(const FT_Vector* to, void* user) {
  static_cast<PathPen*>(user)->line_to(static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}
int walk_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  static_cast<PathPen*>(user)->quad_to(static_cast<float>(control->x), static_cast<float>(control->y),
                                       static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}
int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<PathPen*>(user)->curve_to(static_cast<float>(c1->x), static_cast<float>(c1->y),
                                        static_cast<float>(c2->x), static_cast<float>(c2->y),
                                        static_cast<float>(to->x), static_cast<float>(to->y));
  return 0;
}

// The glyph's outline, grown by `strength` font units in width and height
// (half of it on each side) when emboldened.
UnitOutline read_outline(FT_Face face, std::uint32_t glyph_id, FT_Pos strength) {
  UnitOutline pen;
  if (FT_Load_Glyph(face, glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return pen;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return pen;
  if (strength > 0 && FT_Outline_EmboldenXY(&face->glyph->outline, strength, strength) != 0) return pen;
  const FT_Outline_Funcs funcs{walk_move, walk_line, walk_conic, walk_cubic, 0, 0};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen) != 0) return UnitOutline{};
  if (!pen.commands().empty() && pen.commands().back().verb != PathVerb::Move) pen.close();
  if (pen.empty() || !pen.all_finite()) return UnitOutline{};
  return pen;
}

class ThreadFaces {
 public:
  ThreadFaces() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~ThreadFaces() {
    clear();
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  ThreadFaces(const ThreadFaces&) = delete;
  ThreadFaces& operator=(const ThreadFaces&) = delete;

  struct Found {
    const UnitOutline* outline = nullptr;  // null when nothing can be drawn
    std::uint16_t units_per_em = 0;
  };

  // The outline at `px` pixels per em, emboldened by `stroke` pixels.
  Found outline(const fonts::FontFace& font, std::uint32_t glyph_id, float px, float stroke) {
    OpenFace* open = face(font);
    if (open == nullptr || open->face == nullptr || open->face->units_per_EM == 0) return {};
    const std::uint16_t units = open->face->units_per_EM;
    const FT_Pos strength =
        stroke > 0 ? std::max<FT_Pos>(1, std::lround(stroke * static_cast<float>(units) / px)) : 0;
    const std::uint64_t key = (static_cast<std::uint64_t>(strength) << 32) | glyph_id;
    auto it = open->outlines.find(key);
    if (it == open->outlines.end()) {
      if (open->outlines.size() >= kMaxOutlinesPerFace) open->outlines.clear();
      it = open->outlines.emplace(key, read_outline(open->face, glyph_id, strength)).first;
    }
    if (it->second.empty()) return {};
    return {&it->second, units};
  }

 private:
  static constexpr std::size_t kMaxOpenFaces = 64;
  static constexpr std::size_t kMaxOutlinesPerFace = 16384;
  using Key = std::pair<const void*, std::uint32_t>;

  // The open face, or an entry with a null face when it cannot be opened
  // (remembered too).
  OpenFace* face(const fonts::FontFace& font) {
    if (library_ == nullptr || !font.data || font.data->empty()) return nullptr;
    const Key key{font.data.get(), font.info.index};
    // Glyphs come in long runs of one face: the last face found saves the
    // map's search.
    if (last_ != nullptr && last_key_ == key) return last_;
    if (const auto it = faces_.find(key); it != faces_.end()) return remember(key, &it->second);
    if (faces_.size() >= kMaxOpenFaces) clear();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, font.data->data(), static_cast<FT_Long>(font.data->size()),
                           static_cast<FT_Long>(font.info.index), &face) != 0) {
      face = nullptr;
    }
    return remember(key, &faces_.emplace(key, OpenFace{font.data, face, {}}).first->second);
  }
  OpenFace* remember(const Key& key, OpenFace* open) {
    last_key_ = key;
    last_ = open;
    return open;
  }
  void clear() {
    last_ = nullptr;
    for (auto& [key, open] : faces_) {
      if (open.face != nullptr) FT_Done_Face(open.face);
    }
    faces_.clear();
  }
  FT_Library library_ = nullptr;
  std::map<Key, OpenFace> faces_;
  Key last_key_{};
  OpenFace* last_ = nullptr;
};

ThreadFaces& thread_faces() {
  thread_local ThreadFaces faces;
  return faces;
}

// Appends the outline to cairo's current path: font units scaled by k, the
// y axis flipped, the origin on (ox, oy), every point kept in cairo's range.
void append_outline(cairo_t* cr, const UnitOutline& outline, double k, float ox, float oy) {
  const auto x = [&](const PathPoint& p) {
    return static_cast<double>(clamp_coordinate(ox + static_cast<float>(p.x * k)));
  };
  const auto y = [&](const PathPoint& p) {
    return static_cast<double>(clamp_coordinate(oy - static_cast<float>(p.y * k)));
  };
  double cx = 0;
  double cy = 0;
  double start_x = 0;
  double start_y = 0;
  for (const PathCommand& c : outline.commands()) {
    switch (c.verb) {
      case PathVerb::Move:
        cx = start_x = x(c.p[0]);
        cy = start_y = y(c.p[0]);
        cairo_move_to(cr, cx, cy);
        break;
      case PathVerb::Line:
        cx = x(c.p[0]);
        cy = y(c.p[0]);
        cairo_line_to(cr, cx, cy);
        break;
      case PathVerb::Quad: {
        const double qx = x(c.p[0]), qy = y(c.p[0]), ex = x(c.p[1]), ey = y(c.p[1]);
        cairo_curve_to(cr, cx + 2.0 / 3.0 * (qx - cx), cy + 2.0 / 3.0 * (qy - cy), ex + 2.0 / 3.0 * (qx - ex),
                       ey + 2.0 / 3.0 * (qy - ey), ex, ey);
        cx = ex;
        cy = ey;
        break;
      }
      case PathVerb::Cubic:
        cairo_curve_to(cr, x(c.p[0]), y(c.p[0]), x(c.p[1]), y(c.p[1]), x(c.p[2]), y(c.p[2]));
        cx = x(c.p[2]);
        cy = y(c.p[2]);
        break;
      case PathVerb::Close:
        cairo_close_path(cr);
        cx = start_x;
        cy = start_y;
        break;
    }
  }
}

// Consecutive glyphs of one face and one colour are filled as one path: the result is the same as glyph by
// glyph, without the per-call cost of the rasteriser. One face only, because faces of different outline
// formats wind their contours in opposite directions, and an overlap of the two would cancel out under the
// non-zero rule.
class GlyphBatch {
 public:
  explicit GlyphBatch(cairo_t* cr) : cr_(cr) { cairo_new_path(cr_); }
  ~GlyphBatch() { flush(); }
  GlyphBatch(const GlyphBatch&) = delete;
  GlyphBatch& operator=(const GlyphBatch&) = delete;

  void add(const UnitOutline& outline, const void* face, double k, float ox, float oy, dozu_du::Rgba colour) {
    if (pending_ && (face != face_ || colour != colour_)) flush();
    face_ = face;
    colour_ = colour;
    pending_ = true;
    append_outline(cr_, outline, k, ox, oy);
  }

  void flush() {
    if (!pending_) return;
    pending_ = false;
    set_source(cr_, RgbaF{static_cast<float>(colour_.r) / 255.0f, static_cast<float>(colour_.g) / 255.0f,
                          static_cast<float>(colour_.b) / 255.0f, 1.0f});
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
  }

 private:
  cairo_t* cr_;
  bool pending_ = false;
  const void* face_ = nullptr;
  dozu_du::Rgba colour_;
};

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The face map's entry for a font key; the entry found last is kept, since
// a page's glyphs come in long runs of one face.
class FaceLookup {
 public:
  explicit FaceLookup(const FaceMap& faces) : faces_(faces) {}
  const FaceMap::value_type* find(const std::string& key) {
    if (last_ != nullptr && last_->first == key) return last_;
    const auto found = faces_.find(key);
    if (found == faces_.end()) return nullptr;
    last_ = &*found;
    return last_;
  }

 private:
  const FaceMap& faces_;
  const FaceMap::value_type* last_ = nullptr;
};

void add_glyph(GlyphBatch& batch, FaceLookup& faces, const layout::PositionedGlyph& glyph,
               const PaperContext& context, float scale, float offset_x, float offset_y) {
  const FaceMap::value_type* found = faces.find(glyph.face_key);
  if (found == nullptr || !found->second) return;
  const float px = static_cast<float>(glyph.size_half_pt) * 0.5f * 20.0f * scale;
  if (!std::isfinite(px) || !(px > 0)) return;
  // Thin text gets a little weight: the outline grown by the width of a
  // light stroke (half on each side), which covers what filling and then
  // stroking the outline would, at a fraction of the rasteriser's cost.
  const ThreadFaces::Found outline =
      thread_faces().outline(*found->second, glyph.glyph_id, px, emboldening_width(px, emboldening_cap()));
  if (outline.outline == nullptr) return;
  const dozu_du::Rgba colour = glyph_colour(packed_to_rgba(glyph.color), glyph.x, glyph.y, context);
  batch.add(*outline.outline, found->second.get(), static_cast<double>(px) / outline.units_per_em,
            offset_x + scale * glyph.x, offset_y + scale * glyph.y, colour);
}

}  // namespace

float parse_emboldening_cap(const char* text) {
  constexpr float kDefault = 0.15f;
  if (text == nullptr) return kDefault;
  const auto value = velm_base::parse_f32(trim(text));
  if (!value || !std::isfinite(*value) || *value < 0.0f || *value > 2.0f) return kDefault;
  return *value;
}

float emboldening_cap() {
  static const float cap = parse_emboldening_cap(std::getenv("VELM_FAT_PX"));
  return cap;
}

float emboldening_width(float px, float cap) {
  if (!(px < 72.0f) || !(cap > 0.0f)) return 0.0f;
  float w = std::min(0.018f * px, cap);
  if (px > 36.0f) w = (72.0f - px) * w / 36.0f;
  return w > 0.0f ? w : 0.0f;
}

void rasterize_glyph(cairo_t* cr, const FaceMap& faces, const layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y) {
  cairo_save(cr);
  {
    GlyphBatch batch(cr);
    FaceLookup lookup(faces);
    add_glyph(batch, lookup, glyph, context, scale, offset_x, offset_y);
  }
  cairo_restore(cr);
}

void rasterize_glyphs(cairo_t* cr, const FaceMap& faces, std::span<const layout::PositionedGlyph> glyphs,
                      const PaperContext& context, float scale, float offset_x, float offset_y) {
  cairo_save(cr);
  {
    GlyphBatch batch(cr);
    FaceLookup lookup(faces);
    for (const layout::PositionedGlyph& glyph : glyphs)
      add_glyph(batch, lookup, glyph, context, scale, offset_x, offset_y);
  }
  cairo_restore(cr);
}

void rasterize_glyph(Pixmap& pixmap, const FaceMap& faces, const layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y) {
  const CairoContext cr = pixmap.context();
  rasterize_glyph(cr.get(), faces, glyph, context, scale, offset_x, offset_y);
}

}  // namespace viewer::render

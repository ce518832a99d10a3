#include "viewer/render/glyph_raster.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include <velm_base/number.hpp>

#include "viewer/render/path_pen.hpp"

namespace viewer::render {

namespace {

// Opening a face parses its tables; pages draw thousands of glyphs from a
// handful of faces, so each thread keeps its open faces. An entry holds the
// font bytes alive for as long as FreeType reads them.
struct OpenFace {
  fonts::FontData data;
  FT_Face face = nullptr;
};

class ThreadFaces {
 public:
  ThreadFaces() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~ThreadFaces() {
    for (auto& [key, open] : faces_) {
      if (open.face != nullptr) FT_Done_Face(open.face);
    }
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  ThreadFaces(const ThreadFaces&) = delete;
  ThreadFaces& operator=(const ThreadFaces&) = delete;

  // The open face, or null when it cannot be opened (remembered too).
  FT_Face face(const fonts::FontFace& font) {
    if (library_ == nullptr || !font.data || font.data->empty()) return nullptr;
    const Key key{font.data.get(), font.info.index};
    if (const auto it = faces_.find(key); it != faces_.end()) return it->second.face;
    if (faces_.size() >= kMaxOpenFaces) clear();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, font.data->data(), static_cast<FT_Long>(font.data->size()),
                           static_cast<FT_Long>(font.info.index), &face) != 0) {
      face = nullptr;
    }
    faces_.emplace(key, OpenFace{font.data, face});
    return face;
  }

 private:
  static constexpr std::size_t kMaxOpenFaces = 64;
  using Key = std::pair<const void*, std::uint32_t>;
  void clear() {
    for (auto& [key, open] : faces_) {
      if (open.face != nullptr) FT_Done_Face(open.face);
    }
    faces_.clear();
  }
  FT_Library library_ = nullptr;
  std::map<Key, OpenFace> faces_;
};

ThreadFaces& thread_faces() {
  thread_local ThreadFaces faces;
  return faces;
}

// The outline walk in font units, mapped straight to page pixels: the y
// axis flipped and the origin on the glyph's baseline point.
struct Walk {
  PathPen pen;
  double units_to_px = 0;
  float origin_x = 0;
  float origin_y = 0;
  float x(const FT_Vector* v) const {
    return origin_x + static_cast<float>(static_cast<double>(v->x) * units_to_px);
  }
  float y(const FT_Vector* v) const {
    return origin_y - static_cast<float>(static_cast<double>(v->y) * units_to_px);
  }
};

int walk_move(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  // FreeType starts each contour with a move and never closes one: a move
  // after drawn segments closes the contour before.
  if (!w->pen.commands().empty() && w->pen.commands().back().verb != PathVerb::Move) w->pen.close();
  w->pen.move_to(w->x(to), w->y(to));
  return 0;
}
int walk_line(const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->pen.line_to(w->x(to), w->y(to));
  return 0;
}
int walk_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->pen.quad_to(w->x(control), w->y(control), w->x(to), w->y(to));
  return 0;
}
int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->pen.curve_to(w->x(c1), w->y(c1), w->x(c2), w->y(c2), w->x(to), w->y(to));
  return 0;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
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
  const auto found = faces.find(glyph.face_key);
  if (found == faces.end() || !found->second) return;
  FT_Face face = thread_faces().face(*found->second);
  if (face == nullptr || face->units_per_EM == 0) return;
  if (FT_Load_Glyph(face, glyph.glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;

  const float px = static_cast<float>(glyph.size_half_pt) * 0.5f * 20.0f * scale;
  Walk walk;
  walk.units_to_px = static_cast<double>(px) / face->units_per_EM;
  walk.origin_x = offset_x + scale * glyph.x;
  walk.origin_y = offset_y + scale * glyph.y;
  const FT_Outline_Funcs funcs{walk_move, walk_line, walk_conic, walk_cubic, 0, 0};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) return;
  if (!walk.pen.commands().empty() && walk.pen.commands().back().verb != PathVerb::Move) walk.pen.close();
  if (walk.pen.empty() || !walk.pen.all_finite()) return;

  const dozu_du::Rgba colour = glyph_colour(packed_to_rgba(glyph.color), glyph.x, glyph.y, context);
  cairo_save(cr);
  set_source(cr, RgbaF{static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
                       static_cast<float>(colour.b) / 255.0f, 1.0f});
  walk.pen.emit(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  const float width = emboldening_width(px, emboldening_cap());
  if (width > 0.0f) {
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void rasterize_glyph(Pixmap& pixmap, const FaceMap& faces, const layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y) {
  const CairoContext cr = pixmap.context();
  rasterize_glyph(cr.get(), faces, glyph, context, scale, offset_x, offset_y);
}

}  // namespace viewer::render

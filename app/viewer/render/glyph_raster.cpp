#include "viewer/render/glyph_raster.hpp"
#include "viewer/render/glyph_mask_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_BITMAP_H

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <velm_base/ascii_space.hpp>
#include <velm_base/number.hpp>

#include "velm_base/env_switch.hpp"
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
// A glyph's coverage at one size and 1/64-pixel phase: `left` and `top`
// place its first column and row from the whole-pixel origin (rows down).
struct GlyphMask {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::vector<std::uint8_t> coverage;  // width × rows, empty for no ink
};

// Glyph id, emboldening strength, pixel size and the two phases.
struct MaskKey {
  std::uint32_t glyph_id = 0;
  std::uint32_t strength = 0;
  std::uint32_t px_bits = 0;
  std::uint16_t phase = 0;  // x phase × 64 + y phase
  bool operator==(const MaskKey&) const = default;
};
struct MaskKeyHash {
  std::size_t operator()(const MaskKey& k) const noexcept {
    std::uint64_t h = (std::uint64_t{k.glyph_id} << 32) ^ (std::uint64_t{k.strength} << 16) ^ k.phase;
    h ^= std::uint64_t{k.px_bits} * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

struct OpenFace {
  fonts::FontData data;
  FT_Face face = nullptr;
  // By glyph id and emboldening strength in font units (0 for none).
  std::unordered_map<std::uint64_t, UnitOutline> outlines;
  std::unordered_map<MaskKey, GlyphMask, MaskKeyHash> masks;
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

// The calling thread's budget for kept masks (tests shrink it).
thread_local std::size_t t_mask_budget = kGlyphMaskCacheBytes;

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

  // The glyph's coverage at `px` pixels per em, emboldened by `stroke`
  // pixels, its origin `phase_x` and `phase_y` 64ths of a pixel right of and
  // below a whole pixel; null when nothing can be drawn. Kept unless
  // `cached` is false, when it is drawn into `scratch` instead.
  const GlyphMask* mask(const fonts::FontFace& font, std::uint32_t glyph_id, float px, float stroke,
                        std::uint32_t phase_x, std::uint32_t phase_y, bool cached, GlyphMask& scratch) {
    OpenFace* open = face(font);
    if (open == nullptr || open->face == nullptr || open->face->units_per_EM == 0) return nullptr;
    const std::uint16_t units = open->face->units_per_EM;
    const FT_Pos strength =
        stroke > 0 ? std::max<FT_Pos>(1, std::lround(stroke * static_cast<float>(units) / px)) : 0;
    if (!cached) {
      scratch = draw_mask(open->face, glyph_id, px, strength, phase_x, phase_y);
      return &scratch;
    }
    MaskKey key{glyph_id, static_cast<std::uint32_t>(strength), std::bit_cast<std::uint32_t>(px),
                static_cast<std::uint16_t>(phase_x * 64 + phase_y)};
    if (const auto it = open->masks.find(key); it != open->masks.end()) return &it->second;
    GlyphMask drawn = draw_mask(open->face, glyph_id, px, strength, phase_x, phase_y);
    const std::size_t cost = kMaskEntryBytes + drawn.coverage.size();
    const std::size_t budget = t_mask_budget;
    if (cost > budget / 4) {
      // A glyph this large would push out most of the others: drawn, not kept.
      scratch = std::move(drawn);
      return &scratch;
    }
    if (mask_bytes_ + cost > budget) forget_masks();
    mask_bytes_ += cost;
    return &open->masks.emplace(key, std::move(drawn)).first->second;
  }

  std::size_t mask_bytes() const noexcept { return mask_bytes_; }

  // Drops every kept mask of every face, and with it the bytes they held.
  void forget_masks() {
    for (auto& [key, open] : faces_) open.masks = {};
    mask_bytes_ = 0;
  }

 private:
  // FreeType's anti-aliasing rasteriser over the unhinted outline scaled to
  // 26.6 pixels, y up, moved by the phase.
  GlyphMask draw_mask(FT_Face face, std::uint32_t glyph_id, float px, FT_Pos strength, std::uint32_t phase_x,
                      std::uint32_t phase_y) {
    GlyphMask mask;
    if (FT_Load_Glyph(face, glyph_id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      return mask;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return mask;
    FT_Outline& outline = face->glyph->outline;
    if (outline.n_points == 0) return mask;
    if (strength > 0 && FT_Outline_EmboldenXY(&outline, strength, strength) != 0) return mask;
    const double k64 = static_cast<double>(px) * 64.0 / face->units_per_EM;
    if (!std::isfinite(k64) || !(k64 > 0) || k64 > 4096.0) return mask;
    const FT_Fixed k = static_cast<FT_Fixed>(std::llround(k64 * 65536.0));
    FT_Matrix matrix{k, 0, 0, k};
    FT_Outline_Transform(&outline, &matrix);
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(phase_x), -static_cast<FT_Pos>(phase_y));
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const FT_Pos x0 = box.xMin >> 6;
    const FT_Pos y0 = box.yMin >> 6;
    const FT_Pos x1 = (box.xMax + 63) >> 6;
    const FT_Pos y1 = (box.yMax + 63) >> 6;
    if (x1 <= x0 || y1 <= y0 || x1 - x0 > kMaxMaskSide || y1 - y0 > kMaxMaskSide) return mask;
    FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
    mask.left = static_cast<std::int32_t>(x0);
    mask.top = -static_cast<std::int32_t>(y1);
    mask.width = static_cast<std::uint32_t>(x1 - x0);
    mask.rows = static_cast<std::uint32_t>(y1 - y0);
    mask.coverage.assign(std::size_t{mask.width} * mask.rows, 0);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.width = mask.width;
    bitmap.rows = mask.rows;
    bitmap.pitch = static_cast<int>(mask.width);
    bitmap.buffer = mask.coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(library_, &outline, &bitmap) != 0) return GlyphMask{};
    return mask;
  }

  // What one kept mask costs beside its coverage: the map's node and the
  // record, near enough.
  static constexpr std::size_t kMaskEntryBytes = 96;
  static constexpr FT_Pos kMaxMaskSide = 2048;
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
    mask_bytes_ = 0;
  }
  FT_Library library_ = nullptr;
  std::map<Key, OpenFace> faces_;
  Key last_key_{};
  OpenFace* last_ = nullptr;
  std::size_t mask_bytes_ = 0;  // coverage and entries of every face's masks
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

  void add(const UnitOutline& outline, const void* face, double k, float ox, float oy, RgbaF colour) {
    if (pending_ && (face != face_ || colour != colour_)) flush();
    face_ = face;
    colour_ = colour;
    pending_ = true;
    append_outline(cr_, outline, k, ox, oy);
  }

  void flush() {
    if (!pending_) return;
    pending_ = false;
    set_source(cr_, colour_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
  }

 private:
  cairo_t* cr_;
  bool pending_ = false;
  const void* face_ = nullptr;
  RgbaF colour_;
};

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

// The glyph's own colour as the paper shows it, opaque.
RgbaF paper_colour(const velm_layout::PositionedGlyph& glyph, const PaperContext& context) {
  const dozu_du::Rgba colour = glyph_colour(packed_to_rgba(glyph.color()), glyph.x, glyph.y, context);
  return velm_base::to_opaque_float(colour);
}

void add_glyph(GlyphBatch& batch, FaceLookup& faces, const velm_layout::PositionedGlyph& glyph, RgbaF colour,
               float scale, float offset_x, float offset_y) {
  const FaceMap::value_type* found = faces.find(glyph.face_key());
  if (found == nullptr || !found->second) return;
  const float px = static_cast<float>(glyph.size_half_pt()) * 0.5f * 20.0f * scale;
  if (!std::isfinite(px) || !(px > 0)) return;
  // Thin text gets a little weight: the outline grown by the width of a
  // light stroke (half on each side), which covers what filling and then
  // stroking the outline would, at a fraction of the rasteriser's cost.
  const ThreadFaces::Found outline =
      thread_faces().outline(*found->second, glyph.glyph_id, px, emboldening_width(px, emboldening_cap()));
  if (outline.outline == nullptr) return;
  batch.add(*outline.outline, found->second.get(), static_cast<double>(px) / outline.units_per_em,
            offset_x + scale * glyph.x, offset_y + scale * glyph.y, colour);
}

// Whether this thread keeps glyph masks (tests draw without to compare).
thread_local bool t_mask_cache = true;

// Where masks go when glyphs are composited straight into the target's
// pixels: its words, the device offset of user space, and the clip boxes
// in device pixels.
struct MaskTarget {
  unsigned char* data = nullptr;
  int stride = 0;
  double dx = 0;  // user to device
  double dy = 0;
  std::vector<std::array<int, 4>> clips;  // x0, y0, x1, y1
};

// The target when the context draws into an image of 32-bit pixels with
// plain source-over, no scale or rotation and a clip of whole-pixel
// rectangles; none otherwise (the outline path is taken then).
std::optional<MaskTarget> mask_target(cairo_t* cr) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (target == nullptr || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return std::nullopt;
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return std::nullopt;
  if (cairo_get_antialias(cr) != CAIRO_ANTIALIAS_DEFAULT) return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0) return std::nullopt;
  MaskTarget out;
  double device_x = 0;
  double device_y = 0;
  cairo_surface_get_device_offset(target, &device_x, &device_y);
  out.dx = m.x0 + device_x;
  out.dy = m.y0 + device_y;
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  const bool listed = list != nullptr && list->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; listed && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    const double x0 = r.x + out.dx;
    const double y0 = r.y + out.dy;
    const double x1 = x0 + r.width;
    const double y1 = y0 + r.height;
    if (x0 != std::floor(x0) || y0 != std::floor(y0) || x1 != std::floor(x1) || y1 != std::floor(y1)) {
      cairo_rectangle_list_destroy(list);
      return std::nullopt;
    }
    const int cx0 = static_cast<int>(std::clamp(x0, 0.0, static_cast<double>(width)));
    const int cy0 = static_cast<int>(std::clamp(y0, 0.0, static_cast<double>(height)));
    const int cx1 = static_cast<int>(std::clamp(x1, 0.0, static_cast<double>(width)));
    const int cy1 = static_cast<int>(std::clamp(y1, 0.0, static_cast<double>(height)));
    if (cx0 < cx1 && cy0 < cy1) out.clips.push_back({cx0, cy0, cx1, cy1});
  }
  if (list != nullptr) cairo_rectangle_list_destroy(list);
  if (!listed) return std::nullopt;
  cairo_surface_flush(target);
  out.data = cairo_image_surface_get_data(target);
  out.stride = cairo_image_surface_get_stride(target);
  if (out.data == nullptr) return std::nullopt;
  return out;
}

// An opaque colour through the mask, over the pixels under it.
void composite_mask(const MaskTarget& target, const GlyphMask& mask, std::int64_t origin_x,
                    std::int64_t origin_y, dozu_du::Rgba colour) {
  const std::uint32_t word = 0xFF000000u | (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) |
                             std::uint32_t{colour.b};
  const std::int64_t mx0 = origin_x + mask.left;
  const std::int64_t my0 = origin_y + mask.top;
  for (const auto& clip : target.clips) {
    const std::int64_t x0 = std::max<std::int64_t>(mx0, clip[0]);
    const std::int64_t x1 = std::min<std::int64_t>(mx0 + mask.width, clip[2]);
    const std::int64_t y0 = std::max<std::int64_t>(my0, clip[1]);
    const std::int64_t y1 = std::min<std::int64_t>(my0 + mask.rows, clip[3]);
    for (std::int64_t y = y0; y < y1; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(target.data + static_cast<std::ptrdiff_t>(y) * target.stride);
      const std::uint8_t* cov = mask.coverage.data() + static_cast<std::size_t>(y - my0) * mask.width;
      for (std::int64_t x = x0; x < x1; ++x) {
        const std::uint32_t c = cov[x - mx0];
        if (c == 0) continue;
        if (c == 255) {
          row[x] = word;
          continue;
        }
        const std::uint32_t d = row[x];
        const std::uint32_t inv = 255 - c;
        const std::uint32_t a = c + velm_base::multiply_channels(d >> 24, inv);
        const std::uint32_t r =
            velm_base::multiply_channels(colour.r, c) + velm_base::multiply_channels((d >> 16) & 0xFF, inv);
        const std::uint32_t g =
            velm_base::multiply_channels(colour.g, c) + velm_base::multiply_channels((d >> 8) & 0xFF, inv);
        const std::uint32_t b =
            velm_base::multiply_channels(colour.b, c) + velm_base::multiply_channels(d & 0xFF, inv);
        row[x] = (std::min(a, 255u) << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) |
                 std::min(b, 255u);
      }
    }
  }
}

// A glyph's coverage mask where a target whose user space is (dx, dy) from
// its pixels draws it, with the whole pixel its origin falls in.
struct PlacedMask {
  const GlyphMask* mask = nullptr;
  std::int64_t x = 0;
  std::int64_t y = 0;
};

std::optional<PlacedMask> placed_mask(FaceLookup& lookup, const velm_layout::PositionedGlyph& glyph,
                                      float scale, float offset_x, float offset_y, double dx, double dy,
                                      bool cached, GlyphMask& scratch) {
  const FaceMap::value_type* found = lookup.find(glyph.face_key());
  if (found == nullptr || !found->second) return std::nullopt;
  const float px = static_cast<float>(glyph.size_half_pt()) * 0.5f * 20.0f * scale;
  if (!std::isfinite(px) || !(px > 0)) return std::nullopt;
  const double x = dx + static_cast<double>(clamp_coordinate(offset_x + scale * glyph.x));
  const double y = dy + static_cast<double>(clamp_coordinate(offset_y + scale * glyph.y));
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const std::int64_t x64 = std::llround(x * 64.0);
  const std::int64_t y64 = std::llround(y * 64.0);
  const GlyphMask* mask = thread_faces().mask(
      *found->second, glyph.glyph_id, px, emboldening_width(px, emboldening_cap()),
      static_cast<std::uint32_t>(x64 & 63), static_cast<std::uint32_t>(y64 & 63), cached, scratch);
  if (mask == nullptr || mask->coverage.empty()) return std::nullopt;
  return PlacedMask{mask, x64 >> 6, y64 >> 6};
}

// The glyphs composited from their coverage masks, in list order.
void composite_glyphs(cairo_t* cr, const MaskTarget& target, const FaceMap& faces,
                      std::span<const velm_layout::PositionedGlyph> glyphs, const PaperContext& context,
                      float scale, float offset_x, float offset_y) {
  FaceLookup lookup(faces);
  GlyphMask scratch;
  const bool cached = t_mask_cache;
  for (const velm_layout::PositionedGlyph& glyph : glyphs) {
    const std::optional<PlacedMask> placed =
        placed_mask(lookup, glyph, scale, offset_x, offset_y, target.dx, target.dy, cached, scratch);
    if (!placed) continue;
    const dozu_du::Rgba colour = glyph_colour(packed_to_rgba(glyph.color()), glyph.x, glyph.y, context);
    composite_mask(target, *placed->mask, placed->x, placed->y, colour);
  }
  cairo_surface_mark_dirty(cairo_get_group_target(cr));
}

}  // namespace

float parse_emboldening_cap(const char* text) {
  constexpr float kDefault = 0.15f;
  if (text == nullptr) return kDefault;
  const auto value = velm_base::parse_f32(velm_base::trim_ascii_space(text));
  if (!value || !std::isfinite(*value) || *value < 0.0f || *value > 2.0f) return kDefault;
  return *value;
}

float emboldening_cap() {
  static const float cap =
      parse_emboldening_cap(velm_base::env_switch_value(velm_base::EnvSwitch::EmboldeningCap));
  return cap;
}

float emboldening_width(float px, float cap) {
  if (!(px < 72.0f) || !(cap > 0.0f)) return 0.0f;
  float w = std::min(0.018f * px, cap);
  if (px > 36.0f) w = (72.0f - px) * w / 36.0f;
  return w > 0.0f ? w : 0.0f;
}

void rasterize_glyph(cairo_t* cr, const FaceMap& faces, const velm_layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y) {
  rasterize_glyphs(cr, faces, std::span<const velm_layout::PositionedGlyph>(&glyph, 1), context, scale,
                   offset_x, offset_y);
}

void set_glyph_mask_cache(bool on) { t_mask_cache = on; }

void set_glyph_mask_budget(std::size_t bytes) {
  t_mask_budget = bytes;
  if (thread_faces().mask_bytes() > bytes) thread_faces().forget_masks();
}

std::size_t glyph_mask_cache_bytes() { return thread_faces().mask_bytes(); }

void rasterize_glyphs(cairo_t* cr, const FaceMap& faces, std::span<const velm_layout::PositionedGlyph> glyphs,
                      const PaperContext& context, float scale, float offset_x, float offset_y) {
  if (glyphs.empty()) return;
  if (const std::optional<MaskTarget> target = mask_target(cr)) {
    composite_glyphs(cr, *target, faces, glyphs, context, scale, offset_x, offset_y);
    return;
  }
  cairo_save(cr);
  {
    GlyphBatch batch(cr);
    FaceLookup lookup(faces);
    for (const velm_layout::PositionedGlyph& glyph : glyphs)
      add_glyph(batch, lookup, glyph, paper_colour(glyph, context), scale, offset_x, offset_y);
  }
  cairo_restore(cr);
}

void glyph_ink_boxes(const FaceMap& faces, std::span<const velm_layout::PositionedGlyph> glyphs, float scale,
                     float offset_x, float offset_y, std::vector<PixelBox>& out) {
  // The masks `composite_glyphs` takes, found the same way.
  FaceLookup lookup(faces);
  GlyphMask scratch;
  const auto bounded = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -(1 << 29), 1 << 29));
  };
  for (const velm_layout::PositionedGlyph& glyph : glyphs) {
    const std::optional<PlacedMask> placed =
        placed_mask(lookup, glyph, scale, offset_x, offset_y, 0.0, 0.0, t_mask_cache, scratch);
    if (!placed) continue;
    const std::int64_t x0 = placed->x + placed->mask->left;
    const std::int64_t y0 = placed->y + placed->mask->top;
    out.push_back(
        {bounded(x0), bounded(y0), bounded(x0 + placed->mask->width), bounded(y0 + placed->mask->rows)});
  }
}

void fill_glyphs(cairo_t* cr, const FaceMap& faces, std::span<const velm_layout::PositionedGlyph> glyphs,
                 const Paint& paint, float scale, float offset_x, float offset_y) {
  if (glyphs.empty()) return;
  const RgbaF colour{paint.r, paint.g, paint.b, paint.a};
  cairo_save(cr);
  {
    GlyphBatch batch(cr);
    FaceLookup lookup(faces);
    for (const velm_layout::PositionedGlyph& glyph : glyphs)
      add_glyph(batch, lookup, glyph, colour, scale, offset_x, offset_y);
  }
  cairo_restore(cr);
}

void rasterize_glyph(Pixmap& pixmap, const FaceMap& faces, const velm_layout::PositionedGlyph& glyph,
                     const PaperContext& context, float scale, float offset_x, float offset_y) {
  const CairoContext cr = pixmap.context();
  rasterize_glyph(cr.get(), faces, glyph, context, scale, offset_x, offset_y);
}

}  // namespace viewer::render

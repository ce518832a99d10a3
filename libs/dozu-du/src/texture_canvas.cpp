// Exact-byte arithmetic: compiled without floating-point contraction.
#include "texture_canvas.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dozu_du/path_cairo.hpp"
#include "velm_base/colour.hpp"
#include "velm_base/fatal.hpp"

namespace dozu_du {

// NaN, infinite, zero and negative scales all become 1, since the canvas divides its sizes by this
// value.
float sanitize_scale(float scale) noexcept { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

// A side of 0 becomes 1, so the pixel buffer is never empty.
std::uint32_t texture_side(std::uint32_t side) noexcept {
  return std::clamp<std::uint32_t>(side, 1, kMaxTextureSide);
}

// Unpacks `base` with red in the lowest byte and alpha in the highest: 0xFF102030 gives r 0x30, g
// 0x20, b 0x10 and alpha 0xFF. The page column and both sides are in pixels.
TextureCanvas::TextureCanvas(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                             float page_width, float scale)
    : base_{static_cast<std::uint8_t>(base), static_cast<std::uint8_t>(base >> 8),
            static_cast<std::uint8_t>(base >> 16)},
      base_alpha_(static_cast<std::uint8_t>(base >> 24)),
      s_(sanitize_scale(scale)),
      page_left_(page_left),
      page_width_(page_width) {
  pixmap_.width = texture_side(width);
  pixmap_.height = texture_side(height);
  // Cairo paints straight into this buffer, so it must not be resized or moved until `finish` has
  // destroyed the surface.
  pixmap_.rgba.assign(static_cast<std::size_t>(pixmap_.width) * pixmap_.height * 4, 0);
  // cairo paints in its native order (0xAARRGGBB words); `finish` turns the
  // words into R, G, B, A bytes.
  surface_ = cairo_image_surface_create_for_data(
      pixmap_.rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(pixmap_.width),
      static_cast<int>(pixmap_.height), static_cast<int>(pixmap_.width * 4));
  cr_ = cairo_create(surface_);
  // A failed surface also leaves its context in an error state, so this one check covers both
  // calls.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) velm_base::fatal("texture canvas: cairo could not start");
  // The base is painted opaque and before the scale is set, so it covers the whole surface; the
  // base alpha waits until `finish`.
  cairo_set_source_rgba(cr_, base_.r / 255.0, base_.g / 255.0, base_.b / 255.0, 1.0);
  cairo_paint(cr_);
  // From here on, paths and line widths are in logical units.
  cairo_scale(cr_, s_, s_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, 4.0);
  const float w = static_cast<float>(pixmap_.width);
  // Logical sizes are pixels over the scale. A 2000 pixel canvas at scale 2 with the page at 400,
  // 1200 wide, gives `lw_` 1000 and 200 for each margin; a page reaching past an edge gives that
  // margin 0.
  lw_ = w / s_;
  lh_ = static_cast<float>(pixmap_.height) / s_;
  ml_ = std::max(page_left, 0.0f) / s_;
  mr_ = std::max(w - (page_left + page_width), 0.0f) / s_;
  dark_ = base_is_dark(base_);
}

// `finish` sets both pointers to null, so nothing is released twice.
TextureCanvas::~TextureCanvas() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void TextureCanvas::fill(const std::optional<VectorPath>& path, Rgba colour) {
  if (!path) return;
  set_cairo_path(cr_, *path);
  // Alpha is 1, so a later shape hides what it covers and the painters' call order decides what is
  // in front.
  cairo_set_source_rgba(cr_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0);
  cairo_fill(cr_);
}

void TextureCanvas::stroke(const std::optional<VectorPath>& path, Rgba colour, float width, StrokeCap cap) {
  if (!path) return;
  set_cairo_path(cr_, *path);
  cairo_set_source_rgba(cr_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0);
  // The width goes through the scale as well: 0.5 at scale 2 is one pixel.
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, cap == StrokeCap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr_);
}

void TextureCanvas::fill_band(Rgba colour, float top, float width, float height) {
  // The comparison is false for NaN, which turns a NaN size into 0.
  const float w = width > 0.0f ? width : 0.0f;
  const float h = height > 0.0f ? height : 0.0f;
  const float right = 0.0f + w;
  const float bottom = top + h;
  if (!std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return;
  if (w <= 0.0f || h <= 0.0f) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, 0.0, top, w, h);
  cairo_set_source_rgba(cr_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0);
  cairo_fill(cr_);
}

namespace {

std::uint8_t faded(std::uint8_t painted, std::uint8_t base, float t) noexcept {
  const float diff = static_cast<float>(painted) - static_cast<float>(base);
  const float v = std::round(diff * t + static_cast<float>(base));
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

// Call it once, after the last shape: it releases the context and surface and moves the pixels
// out, so the canvas can't be drawn on afterwards.
Pixmap TextureCanvas::finish() && {
  // Pending drawing must reach the buffer before the loop below reads it.
  cairo_surface_flush(surface_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;

  const float w = static_cast<float>(pixmap_.width);
  // These margins stay in pixels, unlike `ml_` and `mr_`, because the loop walks pixel columns.
  const float dl = std::max(page_left_, 0.0f);
  const float dr = std::max(w - (page_left_ + page_width_), 0.0f);
  // The fade takes 40% of the margin, at most 140 logical units. At scale 1 a margin of 200 fades
  // over 80 pixels and one of 500 over 140; the floor of 1 keeps the division below from dividing
  // by zero.
  const float fl = std::max(1.0f, std::min(140.0f * s_, 0.4f * dl));
  const float fr = std::max(1.0f, std::min(140.0f * s_, 0.4f * dr));
  const float page_right = page_left_ + page_width_;
  const std::uint32_t a = base_alpha_;
  std::uint8_t* p = pixmap_.rgba.data();
  for (std::uint32_t y = 0; y < pixmap_.height; ++y) {
    for (std::uint32_t x = 0; x < pixmap_.width; ++x, p += 4) {
      const float fx = static_cast<float>(x);
      const float d = distance_from_column(fx, page_left_, page_right);
      // With the page at 200 and a fade of 80, column 160 gets t = 0.5, and columns up to 120 keep
      // the full painting.
      const float t = std::clamp(d / (fx < page_left_ ? fl : fr), 0.0f, 1.0f);
      std::uint32_t word;
      // Read as a native word, the shifts below hold on either byte order. The whole word is taken
      // before the same four bytes are overwritten.
      std::memcpy(&word, p, 4);
      Rgba c = base_;
      // Within the page column t is 0 and the plain base replaces whatever was painted there.
      if (t > 0.0f) {
        c.r = faded(static_cast<std::uint8_t>(word >> 16), base_.r, t);
        c.g = faded(static_cast<std::uint8_t>(word >> 8), base_.g, t);
        c.b = faded(static_cast<std::uint8_t>(word), base_.b, t);
      }
      p[0] = velm_base::multiply_channels(c.r, a);
      p[1] = velm_base::multiply_channels(c.g, a);
      p[2] = velm_base::multiply_channels(c.b, a);
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  return std::move(pixmap_);
}

// Each island is a closed outline from its left foot over the peak to its right foot, with y
// growing downwards. They all turn the same way, so under the winding rule overlapping islands
// merge instead of cutting holes.
std::optional<VectorPath> karst_path(std::span<const Island> islands, float base_y) {
  PathBuilder b;
  for (const Island& i : islands) {
    const float cx = i.cx;
    const float w = i.w;
    const float h = i.h;
    b.move_to({cx - w, base_y});
    b.cubic_to({cx - 0.9f * w, base_y - h + 0.55f * h}, {cx - 0.35f * w, base_y - h},
               {cx - 0.1f * w, base_y - h});
    b.cubic_to({cx + 0.15f * w, base_y - h}, {cx + 0.45f * w, base_y - h + 0.05f * h},
               {cx + 0.55f * w, base_y - h + 0.25f * h});
    b.cubic_to({cx + 0.75f * w, base_y - h + 0.55f * h}, {cx + 0.9f * w, base_y - h + 0.8f * h},
               {cx + w, base_y});
    b.close();
  }
  return std::move(b).finish();
}

// A zigzag of six points over five steps: width 100 gives x offsets 0, 20 up to 100, even ones at
// `y_even`, odd ones at `y_odd`. A negative side starts at x = 0 and ignores `edge_x`; otherwise
// it runs leftwards from `edge_x`.
std::optional<VectorPath> roofline_path(float edge_x, float side, float width, float y_even, float y_odd,
                                        float base_y) {
  const float step = std::max(width, 1.0f) / 5.0f;
  PathBuilder b;
  if (side < 0.0f) {
    b.move_to({0.0f, base_y});
    for (int i = 0; i <= 5; ++i) b.line_to({static_cast<float>(i) * step, i % 2 == 0 ? y_even : y_odd});
    b.line_to({5.0f * step, base_y});
  } else {
    b.move_to({edge_x, base_y});
    for (int i = 0; i <= 5; ++i)
      b.line_to({edge_x - static_cast<float>(i) * step, i % 2 == 0 ? y_even : y_odd});
    b.line_to({edge_x - 5.0f * step, base_y});
  }
  b.close();
  return std::move(b).finish();
}

// The opening is 2w wide. The curve passes halfway to its control point, so the top lies below the
// nominal height: w 10 and height 28 give sides of 18 and a top at 24.5.
std::optional<VectorPath> arch_path(float cx, float base_y, float w, float height) {
  PathBuilder b;
  b.move_to({cx - w, base_y});
  b.line_to({cx - w, base_y - height + w});
  b.quad_to({cx, base_y - height - 0.3f * w}, {cx + w, base_y - height + w});
  b.line_to({cx + w, base_y});
  b.close();
  return std::move(b).finish();
}

// Each curve reaches half of its control offset, so the leaf is 2r long and 0.9r high.
std::optional<VectorPath> leaf_path(float cx, float cy, float r) {
  PathBuilder b;
  b.move_to({cx - r, cy});
  b.quad_to({cx, cy - 0.9f * r}, {cx + r, cy});
  b.quad_to({cx, cy + 0.9f * r}, {cx - r, cy});
  b.close();
  return std::move(b).finish();
}

// The petal's foot is at (cx, cy) and its tip points up at 0 degrees; larger angles turn it
// clockwise on screen, so 90 points right. The curves reach 0.75w to each side.
std::optional<VectorPath> petal_path(float cx, float cy, float w, float len, float angle_deg) {
  const float a = angle_deg * 0.017453292f;
  const float cs = std::cos(a);
  const float sn = std::sin(a);
  const auto turn = [&](float dx, float dy) -> PathPoint {
    return {cx + dx * cs - dy * sn, cy + dx * sn + dy * cs};
  };
  PathBuilder b;
  b.move_to(turn(0.0f, 0.0f));
  b.cubic_to(turn(-w, -0.75f * len), turn(-w, -0.75f * len), turn(0.0f, -len));
  b.cubic_to(turn(w, -0.75f * len), turn(w, -0.75f * len), turn(0.0f, 0.0f));
  b.close();
  return std::move(b).finish();
}

std::optional<VectorPath> oval_path(float x, float y, float width, float height) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
    return std::nullopt;
  }
  // Written as negated comparisons so that zero and negative sizes both end here.
  if (!(width > 0.0f) || !(height > 0.0f)) return std::nullopt;
  // Four quarter arcs, each one cubic.
  constexpr float kKappa = 0.5522848f;
  const float rx = width * 0.5f;
  const float ry = height * 0.5f;
  const float cx = x + rx;
  const float cy = y + ry;
  // This handle length makes a cubic follow a quarter circle closely: a radius of 10 gives handles
  // of about 5.52.
  const float kx = rx * kKappa;
  const float ky = ry * kKappa;
  PathBuilder b;
  b.move_to({cx + rx, cy});
  b.cubic_to({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  b.cubic_to({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  b.cubic_to({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  b.cubic_to({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  b.close();
  return std::move(b).finish();
}

// A zero, negative or NaN radius gives no path, through the checks in `oval_path`.
std::optional<VectorPath> circle_path(float cx, float cy, float r) {
  return oval_path(cx - r, cy - r, 2.0f * r, 2.0f * r);
}

}  // namespace dozu_du

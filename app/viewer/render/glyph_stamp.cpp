// Exact-byte arithmetic: compiled without floating-point contraction.
#include "viewer/render/glyph_stamp.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "velm_base/number.hpp"
#include "viewer/render/frame_geometry.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/render/glyph_raster.hpp"

namespace viewer::render {

using ui::painter::GlyphStamp;
using ui::painter::SpritePixels;
using ui::painter::StampKey;
using ui::painter::TextEngine;

// The bounds are half-open and start inverted (left at the width, right at 0), so the first pixel
// with alpha sets all four and an image without ink leaves them inverted for the test below. Ink
// in columns 3 to 5 gives left 3 and right 6, hence a crop 3 wide. Rows are read as tightly packed
// words with alpha in the top byte.
std::optional<InkCrop> trim_to_ink(const SpritePixels& image) {
  std::uint32_t left = image.width;
  std::uint32_t right = 0;
  std::uint32_t top = image.height;
  std::uint32_t bottom = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.words.data() + static_cast<std::size_t>(y) * image.width;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if ((row[x] >> 24) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (left >= right || top >= bottom) return std::nullopt;
  InkCrop crop;
  crop.x = left;
  crop.y = top;
  crop.pixels.width = right - left;
  crop.pixels.height = bottom - top;
  crop.pixels.words.resize(static_cast<std::size_t>(crop.pixels.width) * crop.pixels.height);
  for (std::uint32_t y = 0; y < crop.pixels.height; ++y) {
    const std::uint32_t* from = image.words.data() + static_cast<std::size_t>(top + y) * image.width + left;
    std::copy(from, from + crop.pixels.width,
              crop.pixels.words.data() + static_cast<std::size_t>(y) * crop.pixels.width);
  }
  return crop;
}

// Works in pixels, with `k` as pixels per twip and ten twips to a half point. The paddings and the
// baseline leave room for ink that reaches outside the run's advance width, and one em of rows
// lies below the baseline. With size 16, k 0.1 and a run of 1000 twips, the em is 16, the paddings
// are 10 and 13, the baseline is 29 and the image is 123 by 45.
std::optional<StampGeometry> stamp_geometry(float run_width_twips, std::uint32_t size_half_points, float k) {
  const float em = static_cast<float>(size_half_points) * 10.0f * k;
  const float pad_left = std::ceil(0.6f * em);
  const float pad_right = std::ceil(0.8f * em);
  const float baseline = std::ceil(1.8f * em);
  const float width = std::ceil(run_width_twips * k) + pad_left + pad_right;
  const float height = std::ceil(em) + baseline;
  // This comes before the size tests because a NaN makes each of their comparisons false and would
  // pass through them to the casts.
  if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
  if (height * width > static_cast<float>(kMaxStampPixels)) return std::nullopt;
  if (height < 1.0f || width < 1.0f) return std::nullopt;
  const auto w = velm_base::saturating_cast<std::uint32_t>(width);
  const auto h = velm_base::saturating_cast<std::uint32_t>(height);
  if (w == 0 || h == 0 || w > 536'870'911u) return std::nullopt;
  // The rasteriser cannot address sides beyond its limit; such a run is
  // drawn glyph by glyph instead.
  if (w > kMaxFrameSide || h > kMaxFrameSide) return std::nullopt;
  return StampGeometry{w, h, velm_base::saturating_cast<std::uint32_t>(pad_left),
                       velm_base::saturating_cast<std::uint32_t>(baseline)};
}

namespace {

Paint rgb_paint(dozu_du::Rgba rgb) { return velm_base::to_opaque_float(rgb); }

// Hands out the run's own list by reference, so adding and erasing through it change the engine.
// An index into that list holds only until the next erase.
std::vector<GlyphStamp>& stamps_of(TextEngine& engine, ui::painter::RunList list, std::size_t run) {
  return list == ui::painter::RunList::Ui ? engine.ui_runs[run].stamps : engine.doc_runs[run].stamps;
}

// Drops the oldest stamps until the engine's stamps fit its budget; the
// newest is kept even when it alone exceeds it.
void keep_stamps_within_budget(TextEngine& engine) {
  while (engine.stamp_bytes > engine.stamp_budget && engine.stamp_order.size() > 1) {
    // Taken as a copy, since `pop_front` destroys the entry while its list, run and key are still
    // needed to find the stamp. The order is that of creation: finding a stamp again does not move
    // it back in the queue.
    const ui::painter::StampRef oldest = engine.stamp_order.front();
    engine.stamp_order.pop_front();
    // The count is unsigned, so the subtraction is capped at what is left rather than wrapping
    // round to a huge total.
    engine.stamp_bytes -= std::min(engine.stamp_bytes, oldest.bytes);
    std::erase_if(stamps_of(engine, oldest.list, oldest.run),
                  [&](const GlyphStamp& stamp) { return stamp.key == oldest.key; });
  }
}

// Returns an index into the run's stamps, not a pointer, because the list can grow or shrink with
// the next request. Only `key` is compared on a hit; `rgb`, `size` and `k` matter just when a new
// stamp is drawn.
std::optional<std::size_t> run_stamp(TextEngine& engine, ui::painter::RunList list, std::size_t run,
                                     const StampKey& key, dozu_du::Rgba rgb, std::uint32_t size, float k) {
  {
    const std::vector<GlyphStamp>& stamps = stamps_of(engine, list, run);
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      if (stamps[i].key == key) return i;
    }
    // Tested after the search, so a full run still finds the stamps it has and refuses only a
    // further key.
    if (stamps.size() >= ui::painter::kMaxStampsPerRun) return std::nullopt;
  }
  const bool ui = list == ui::painter::RunList::Ui;
  const std::vector<velm_layout::PositionedGlyph>& glyphs =
      ui ? engine.ui_runs[run].glyphs : engine.doc_runs[run].glyphs;
  const float run_width = ui ? engine.ui_runs[run].width : engine.doc_runs[run].width;
  const std::optional<StampGeometry> geometry = stamp_geometry(run_width, size, k);
  if (!geometry) return std::nullopt;
  SpritePixels image;
  image.width = geometry->width;
  image.height = geometry->height;
  // Zero words are fully transparent, which is what lets the trimming below tell ink from
  // background.
  image.words.assign(static_cast<std::size_t>(image.width) * image.height, 0u);
  {
    // The surface draws into the words of `image`. The flush and the end of this block finish all
    // drawing before those words are read; the context, declared second, is released before its
    // surface.
    const CairoSurfaceHandle surface = sprite_surface(image);
    const CairoHandle cr(cairo_create(surface.get()));
    const Paint paint = rgb_paint(rgb);
    fill_glyphs(cr.get(), engine.faces, glyphs, paint, k, static_cast<float>(geometry->pad_left),
                static_cast<float>(geometry->baseline));
    cairo_surface_flush(surface.get());
  }
  GlyphStamp stamp;
  stamp.key = key;
  // A run without ink, such as one of spaces, still gets a stamp, but with null pixels. It is then
  // found like the others and draws nothing, instead of being rasterised again on each paint.
  if (std::optional<InkCrop> crop = trim_to_ink(image)) {
    stamp.pixels = std::make_shared<const SpritePixels>(std::move(crop->pixels));
    stamp.gpu = ui::painter::gpu_image_of(stamp.pixels);
    // The offset from the run's origin to the crop's corner, usable without the padding. A crop
    // starting at column 8 with a left padding of 10 gives -2. Both sides are made signed first,
    // as the unsigned difference would wrap.
    stamp.left = static_cast<std::int32_t>(crop->x) - static_cast<std::int32_t>(geometry->pad_left);
    stamp.top = static_cast<std::int32_t>(crop->y) - static_cast<std::int32_t>(geometry->baseline);
  }
  const std::size_t bytes = stamp.pixels ? stamp.pixels->byte_size() : 0;
  std::vector<GlyphStamp>& stamps = stamps_of(engine, list, run);
  stamps.push_back(std::move(stamp));
  // Stamps without pixels stay out of the queue and the byte count, so the budget does not evict
  // them, yet they take one of the run's places.
  if (bytes > 0) {
    engine.stamp_order.push_back({list, run, key, bytes});
    engine.stamp_bytes += bytes;
    keep_stamps_within_budget(engine);
  }
  // The new stamp is the newest, so it survived; find it again in case an
  // older one of the same run went before it.
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // Erasing shifts the later entries: if a run holds A and B and adding C evicts A, C sits at
    // index 1, not 2.
    if (stamps[i].key == key) return i;
  }
  return std::nullopt;
}

}  // namespace

// The key is the theme token rather than the colour, so two tokens of equal colour make two
// stamps.
std::optional<std::size_t> ui_run_stamp(TextEngine& engine, std::size_t run, dozu_du::ThemeToken token,
                                        dozu_du::Rgba rgb, std::uint32_t size, float k) {
  return run_stamp(engine, ui::painter::RunList::Ui, run, StampKey{token}, rgb, size, k);
}

// The key is the colour itself, so equal colours share a stamp however the command came by them.
std::optional<std::size_t> doc_run_stamp(TextEngine& engine, std::size_t run, dozu_du::Rgba rgb,
                                         std::uint32_t size, float k) {
  return run_stamp(engine, ui::painter::RunList::Doc, run, StampKey{rgb}, rgb, size, k);
}

namespace {

// With a stamp the origin is rounded to whole pixels and the image copied; without one the glyphs
// are filled at the exact fractional origin. A stamp without pixels returns early, since there is
// nothing to fill either.
void draw_stamp_or_glyphs(cairo_t* cr, const std::vector<GlyphStamp>& stamps,
                          std::optional<std::size_t> stamp,
                          const std::vector<velm_layout::PositionedGlyph>& glyphs, const FaceMap& faces,
                          dozu_du::Rgba rgb, float k, float x, float y) {
  if (stamp) {
    const GlyphStamp& s = stamps[*stamp];
    if (s.pixels) {
      const std::int32_t px = velm_base::round_to<std::int32_t>(x);
      const std::int32_t py = velm_base::round_to<std::int32_t>(y);
      // Added in 64 bits and then clamped, so an origin near the 32-bit limit cannot overflow when
      // the stamp's offset is applied.
      draw_sprite(cr, *s.pixels, velm_base::saturating_cast<std::int32_t>(std::int64_t{px} + s.left),
                  velm_base::saturating_cast<std::int32_t>(std::int64_t{py} + s.top));
    }
    return;
  }
  const Paint paint = rgb_paint(rgb);
  fill_glyphs(cr, faces, glyphs, paint, k, x, y);
}

}  // namespace

void paint_ui_text(const ui::painter::Painter& painter, cairo_t* cr, std::string_view text,
                   dozu_du::ThemeToken token, dozu_du::TextStyle style, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y) || text.empty()) return;
  const dozu_du::Rgba colour = painter.theme().color(token);
  // Text is drawn opaque: the token's alpha is dropped before the stamp is made, and the glyph
  // fallback gets the same colour.
  const dozu_du::Rgba rgb = velm_base::opaque(colour);
  auto engine = painter.engine().borrow_mut();
  const std::size_t run = ui::painter::shape_ui_run(*engine, text, style);
  const std::uint32_t size = ui::painter::ui_font_key(style).size;
  const std::optional<std::size_t> stamp = ui_run_stamp(*engine, run, token, rgb, size, painter.k());
  // Taken only after the stamp request, which may add to or erase from this run's stamps. The
  // engine stays borrowed until the drawing ends, as the references point into it.
  const ui::painter::UiRun& r = engine->ui_runs[run];
  draw_stamp_or_glyphs(cr, r.stamps, stamp, r.glyphs, engine->faces, rgb, painter.k(), x, y);
}

void paint_doc_text(const ui::painter::Painter& painter, cairo_t* cr, const dozu_du::cmd::DocText& command) {
  const float x = command.at.x;
  const float y = command.at.y;
  if (!std::isfinite(x) || !std::isfinite(y) || command.s.empty()) return;
  const dozu_du::Rgba colour = command.rgb.value_or(painter.theme().color(dozu_du::ThemeToken::DocumentText));
  const dozu_du::Rgba rgb = velm_base::opaque(colour);
  const std::uint32_t size = dozu_du::doc_font_half_points(command.font.size_pt);
  {
    auto engine = painter.engine().borrow_mut();
    const std::optional<std::size_t> run = ui::painter::shape_doc_run(*engine, command.s, command.font);
    // A run that cannot be shaped ends the command here, its underline included. A refused stamp
    // does not: the glyphs are drawn directly instead.
    if (!run) return;
    const std::optional<std::size_t> stamp = doc_run_stamp(*engine, *run, rgb, size, painter.k());
    const ui::painter::DocRun& r = engine->doc_runs[*run];
    draw_stamp_or_glyphs(cr, r.stamps, stamp, r.glyphs, engine->faces, rgb, painter.k(), x, y);
  }
  if (command.underline) {
    const float w = ui::painter::measure_doc_run(painter, command.s, command.font);
    // The underline is a band of thickness t that starts t below the baseline, never thinner than
    // one pixel. With k 0.1 and 280 twips, t is 2 and the band runs from y + 2 to y + 4.
    const float t = std::max(1.0f, painter.k() * ui::painter::doc_font_twips(command.font) / 14.0f);
    fill_rounded_rect(cr, {x, y + t, std::max(x + w, x), std::max(y + 2.0f * t, y + t)}, rgb_paint(rgb),
                      0.0f);
  }
}

}  // namespace viewer::render

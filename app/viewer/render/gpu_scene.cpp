/*
 * Walks a frame's draw commands once and appends what each one needs to the scene, so the order of
 * items is the order of painting. Shapes become rounded rectangles after snapping or centring;
 * text, icons and shadows become images placed by their top-left corner. Text goes through the
 * painter's borrowed engine, which shapes the run and supplies its stamp, while icons come from a
 * cache shared by the whole process behind a mutex. Text without a GPU image goes to the separate
 * fallback list and so gives up its place among the scene's items.
 */
#include "viewer/render/gpu_scene.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "dozu_du/icon.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "viewer/render/drop_shadow.hpp"
#include "viewer/render/frame_geometry.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/render/glyph_stamp.hpp"

namespace viewer::render {

namespace {

using dozu_du::Rect;
using dozu_du::ThemeToken;
using ui::painter::Painter;

// Shadow sprites reach this far left of and above their rectangle (the
// shadow falls two pixels low).
constexpr auto kShadowLeft = static_cast<std::int32_t>(kShadowMargin);
constexpr auto kShadowTop = static_cast<std::int32_t>(kShadowMargin) - 2;

// Rasterised icons kept at once; beyond this the cache starts again.
constexpr std::size_t kMaxIconImages = 512;

// Keeps the token's alpha, unlike the text commands below, which force their colour opaque.
SceneColour token_colour(const Painter& painter, ThemeToken token) {
  return velm_base::to_float(painter.theme().color(token));
}

// The item's rectangle is the middle of the line, not its outer edge, because the scene centres a
// stroke on the edge it is given. Nothing is added when no centre line exists.
void scene_stroke_rounded_rect(GpuScene& scene, const Rect& rect, SceneColour colour, float width,
                               float radius) {
  if (const std::optional<RoundedRect> line = stroke_centre_line(rect, width, radius)) {
    scene.items.emplace_back(SceneRoundedRect{line->r, line->radius, width, colour});
  }
}

// An icon is a path the scene cannot draw: it is rasterised once with cairo
// at its size, colour and sub-pixel offset, and drawn as an image after.
using IconKey = std::tuple<std::size_t, float, float, float, std::uint32_t>;

// Guards `icon_images`. Entries depend only on their key, so painters with different themes or
// scales can share them.
std::mutex icon_mutex;
std::map<IconKey, ui::painter::GpuImage> icon_images;

// `fx` and `fy` are the fractions of a pixel by which the icon is shifted inside its image. The
// lock is held while drawing, so a second thread asking for the same icon waits and then finds it
// instead of drawing it again.
std::optional<ui::painter::GpuImage> icon_image(std::size_t index, float side, float fx, float fy,
                                                SceneColour colour, std::uint32_t colour_key) {
  // `colour_key` stands for `colour` in the comparison, so a caller must derive both from the same
  // colour, or a hit returns an icon in the wrong one.
  const IconKey key{index, side, fx, fy, colour_key};
  const std::scoped_lock lock(icon_mutex);
  if (const auto hit = icon_images.find(key); hit != icon_images.end()) return hit->second;
  // One pixel more than the side leaves room for the fractional shift, which is below 1. A side of
  // 20 shifted by 0.5 ends at 20.5 and fits in 21.
  const auto extent = static_cast<std::uint32_t>(std::ceil(side + 1.0f));
  if (extent == 0 || extent > 4096) return std::nullopt;
  auto pixmap = FramePixmap::make(extent, extent);
  if (!pixmap) return std::nullopt;
  pixmap->clear(0);
  cairo_t* cr = pixmap->cairo();
  // Cairo applies the scaling to the path first and the shift after it, so the shift stays in
  // pixels. In the other order it would be multiplied by `side`.
  cairo_translate(cr, fx, fy);
  cairo_scale(cr, side, side);
  fill_path(cr, dozu_du::icon_set()[index], colour);
  auto sprite = std::make_shared<ui::painter::SpritePixels>();
  sprite->width = extent;
  sprite->height = extent;
  sprite->words = pixmap->words();
  // Emptied before the new image is added, so that one stays cached; the others are rasterised
  // again when next asked for.
  if (icon_images.size() >= kMaxIconImages) icon_images.clear();
  const ui::painter::GpuImage image = ui::painter::gpu_image_of(std::move(sprite));
  icon_images.emplace(key, image);
  return image;
}

// One overload per command type, chosen by `std::visit`, so a new alternative in `DrawCmd` needs
// one here to compile. The calls are const but still append, since the members are references.
struct SceneEncoder {
  GpuScene& scene;
  const Painter& painter;
  std::vector<dozu_du::DrawCmd>& fallback;

  void operator()(const dozu_du::cmd::Rect& c) const {
    scene_fill_rounded_rect(scene, c.r, token_colour(painter, c.fill), c.radius);
  }
  void operator()(const dozu_du::cmd::Border& c) const {
    scene_stroke_rounded_rect(scene, c.r, token_colour(painter, c.col), c.w, c.radius);
  }
  // The mark is added after the fill and so lies on top of it. A swatch without a colour can still
  // show its mark.
  void operator()(const dozu_du::cmd::Swatch& c) const {
    if (c.rgb)
      scene_fill_rounded_rect(scene, c.r, velm_base::to_opaque_float(*c.rgb),
                              kSwatchCorner * painter.scale());
    if (!c.selected) return;
    const SwatchMark mark = swatch_mark(c, painter.scale());
    scene_fill_rounded_rect(scene, mark.r, token_colour(painter, mark.token), mark.radius);
  }
  void operator()(const dozu_du::cmd::StateLayer& c) const {
    const dozu_du::Rgba rgb = painter.theme().color(c.on);
    SceneColour colour = velm_base::to_float(rgb);
    // The channels are not premultiplied, so alpha can be replaced alone without rescaling red,
    // green and blue.
    colour.a = state_layer_alpha(rgb.a, c.state);
    scene_fill_rounded_rect(scene, c.r, colour, c.radius);
  }
  void operator()(const dozu_du::cmd::Text& c) const {
    if (!std::isfinite(c.at.x) || !std::isfinite(c.at.y) || c.s.empty()) return;
    const dozu_du::Rgba colour = painter.theme().color(c.col);
    const dozu_du::Rgba rgb = velm_base::opaque(colour);
    auto engine = painter.engine().borrow_mut();
    const std::size_t run = ui::painter::shape_ui_run(*engine, c.s, c.role);
    const std::uint32_t size = ui::painter::ui_font_key(c.role).size;
    const std::optional<std::size_t> stamp = ui_run_stamp(*engine, run, c.col, rgb, size, painter.k());
    // A run already stamped in four other colours is painted on the CPU
    // layer over the scene rather than stamped once per frame here.
    if (!stamp || !engine->ui_runs[run].stamps[*stamp].gpu) {
      fallback.emplace_back(c);
      return;
    }
    const ui::painter::GlyphStamp& s = engine->ui_runs[run].stamps[*stamp];
    // The origin is rounded before the whole-pixel stamp offset is added, so the image lands
    // exactly on the pixel grid. With x 10.4 and left -2 it starts at column 8.
    scene.items.emplace_back(SceneImage{*s.gpu, std::round(c.at.x) + static_cast<float>(s.left),
                                        std::round(c.at.y) + static_cast<float>(s.top)});
  }
  void operator()(const dozu_du::cmd::DottedRule& c) const {
    const SceneColour colour = token_colour(painter, c.col);
    for (const Rect& dot : pattern_cells(c.r)) scene_fill_rounded_rect(scene, dot, colour, 0.0f);
  }
  void operator()(const dozu_du::cmd::Icon& c) const {
    const Rect& r = c.r;
    if (!finite_rect(r) || r.x0 >= r.x1 || r.y1 <= r.y0) return;
    const float side = std::min(r.x1 - r.x0, r.y1 - r.y0);
    if (!(side > 0.0f)) return;
    const std::size_t index = dozu_du::icon_index(c.icon);
    // An index outside the set would read past its end in `icon_image`, so the process stops here
    // instead.
    if (index >= dozu_du::icon_set().size()) velm_base::fatal("painter: icon index outside the icon set");
    // The icon is square and centred along the longer side: in a box 30 by 20 the side is 20 and
    // it starts 5 pixels in from the left.
    const float tx = r.x0 + (r.x1 - r.x0 - side) * 0.5f;
    const float ty = r.y0 + (r.y1 - r.y0 - side) * 0.5f;
    // Splits the position into a whole pixel for the image and a fraction drawn into it: 7.25
    // gives 7 and 0.25. Rounding down also keeps the fraction in 0 to 1 left of the origin, where
    // -0.25 gives -1 and 0.75.
    const float ix = std::floor(tx);
    const float iy = std::floor(ty);
    const dozu_du::Rgba rgba = painter.theme().color(c.col);
    const std::uint32_t colour_key =
        (std::uint32_t{rgba.r} << 24) | (std::uint32_t{rgba.g} << 16) | (std::uint32_t{rgba.b} << 8) | rgba.a;
    if (const auto image =
            icon_image(index, side, tx - ix, ty - iy, token_colour(painter, c.col), colour_key)) {
      scene.items.emplace_back(SceneImage{*image, ix, iy});
    }
  }
  void operator()(const dozu_du::cmd::Shadow& c) const {
    if (!finite_rect(c.r) || c.r.x1 <= c.r.x0 || c.r.y1 <= c.r.y0) return;
    // The size is rounded from the difference, not from the two edges, so it does not change with
    // the position. Edges 0.3 and 10.7 give 10, where rounding each edge would give 11.
    const auto width = velm_base::round_to<std::uint32_t>(c.r.x1 - c.r.x0);
    const auto height = velm_base::round_to<std::uint32_t>(c.r.y1 - c.r.y0);
    if (width == 0 || height == 0) return;
    const std::optional<ui::painter::ShadowSprite> sprite = shadow_sprite(painter, width, height, c.radius);
    if (!sprite) return;
    scene.items.emplace_back(
        SceneImage{sprite->gpu, static_cast<float>(velm_base::round_to<std::int32_t>(c.r.x0) - kShadowLeft),
                   static_cast<float>(velm_base::round_to<std::int32_t>(c.r.y0) - kShadowTop)});
  }
  void operator()(const dozu_du::cmd::FocusRing& c) const {
    const Rect s = snap_rect(c.r);
    if (!finite_rect(s) || s.x1 <= s.x0 || s.y1 <= s.y0) return;
    // The stroke is centred on a rectangle grown by half its width, so the ring lies wholly
    // outside the snapped one. At scale 1 the edge is 1 pixel out and the line covers 0 to 2
    // pixels out.
    const float w = 2.0f * painter.scale();
    if (!std::isnormal(w) || w < 0.0f) return;
    const float h = w / 2.0f;
    scene.items.emplace_back(SceneRoundedRect{
        {s.x0 - h, s.y0 - h, s.x1 + h, s.y1 + h}, 0.0f, w, token_colour(painter, ThemeToken::FocusRing)});
  }
  void operator()(const dozu_du::cmd::DocText& c) const {
    const float x = c.at.x;
    const float y = c.at.y;
    if (!std::isfinite(x) || !std::isfinite(y) || c.s.empty()) return;
    const dozu_du::Rgba colour = c.rgb.value_or(painter.theme().color(ThemeToken::DocumentText));
    const dozu_du::Rgba rgb = velm_base::opaque(colour);
    const std::uint32_t size = dozu_du::doc_font_half_points(c.font.size_pt);
    {
      auto engine = painter.engine().borrow_mut();
      const std::optional<std::size_t> run = ui::painter::shape_doc_run(*engine, c.s, c.font);
      const std::optional<std::size_t> stamp =
          run ? doc_run_stamp(*engine, *run, rgb, size, painter.k()) : std::nullopt;
      // Returning here also skips the underline below; the copied command still carries its flag,
      // so text and underline are left to the fallback together.
      if (!run || !stamp || !engine->doc_runs[*run].stamps[*stamp].gpu) {
        fallback.emplace_back(c);
        return;
      }
      const ui::painter::GlyphStamp& s = engine->doc_runs[*run].stamps[*stamp];
      scene.items.emplace_back(SceneImage{*s.gpu, std::round(x) + static_cast<float>(s.left),
                                          std::round(y) + static_cast<float>(s.top)});
    }
    if (c.underline) {
      const float w = ui::painter::measure_doc_run(painter, c.s, c.font);
      const float t = std::max(1.0f, painter.k() * ui::painter::doc_font_twips(c.font) / 14.0f);
      scene_fill_rounded_rect(scene, {x, y + t, std::max(x + w, x), std::max(y + 2.0f * t, y + t)},
                              velm_base::to_opaque_float(colour), 0.0f);
    }
  }
  void operator()(const dozu_du::cmd::DocRect& c) const {
    const dozu_du::Rgba rgb = c.rgb.value_or(painter.theme().color(ThemeToken::DocumentText));
    // The alpha of the colour is ignored, whether it comes from the command or the theme.
    scene_fill_rounded_rect(scene, c.r, velm_base::to_opaque_float(rgb), 0.0f);
  }
};

}  // namespace

// A stroke of 0 marks the item as filled. Callers need not test their rectangle first, since one
// without a fill shape adds nothing.
void scene_fill_rounded_rect(GpuScene& scene, const Rect& rect, SceneColour colour, float radius) {
  if (const std::optional<RoundedRect> shape = fill_shape(rect, radius)) {
    scene.items.emplace_back(SceneRoundedRect{shape->r, shape->radius, 0.0f, colour});
  }
}

// Appends to both lists and clears neither, so a caller that reuses them between frames must empty
// them first.
void build_gpu_scene(GpuScene& scene, std::span<const dozu_du::DrawCmd> commands, const Painter& painter,
                     std::vector<dozu_du::DrawCmd>& fallback) {
  const SceneEncoder encode{scene, painter, fallback};
  for (const dozu_du::DrawCmd& command : commands) std::visit(encode, command);
}

}  // namespace viewer::render

// Floating-area registry and the geometric and colour services of anchored
// drawings.

#include "floats.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "overloaded.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_base/number.hpp"

namespace velm_layout {
namespace {

constexpr std::int64_t kEmuPerTwip = 635;
constexpr std::int64_t kHalfTwipEmu = 318;  // the smallest remainder that rounds away

}  // namespace

// Integer division truncates towards zero and the remainder keeps the sign of `emu`, so each
// direction is rounded by its own test. For example 952 leaves 317 and stays 1 twip, 953 leaves
// 318 and becomes 2, and -953 becomes -2. As 635 is odd, no whole EMU value falls exactly on a
// half.
float emu_to_twips(std::int64_t emu) {
  std::int64_t twips = emu / kEmuPerTwip;
  const std::int64_t rest = emu % kEmuPerTwip;
  if (rest >= kHalfTwipEmu) ++twips;
  if (rest <= -kHalfTwipEmu) --twips;
  // Clamped while still an integer, so an extreme offset in a document ends at the 32-bit limits.
  return static_cast<float>(std::clamp<std::int64_t>(twips, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

float emu_distance_to_twips(std::uint32_t emu) {
  // Widened first, so that adding the rounding term cannot wrap for distances near the 32-bit
  // maximum. The term is 317: 317 EMU gives 634 / 635 = 0 twips, 318 gives 635 / 635 = 1.
  const std::uint64_t e = emu;
  return static_cast<float>((e + kHalfTwipEmu - 1) / kEmuPerTwip);
}

void upsert_float_area(std::vector<FloatArea>& registry, FloatArea area) {
  const auto same = std::ranges::find_if(
      registry, [&](const FloatArea& a) { return a.key == area.key && a.tree == area.tree; });
  // A replaced area keeps its slot and therefore its age: eviction takes the front of the vector,
  // however recently that area was updated. Replacing needs no room, so it returns before anything
  // is dropped. Eviction shifts the remaining areas, so indices and pointers into the registry do
  // not survive a call.
  if (same != registry.end()) {
    *same = std::move(area);
    return;
  }
  while (registry.size() >= kMaxFloatAreas) registry.erase(registry.begin());
  registry.push_back(std::move(area));
}

float anchor_position(const velm_wml::WmlPosition& position, float start, float end, float extent) {
  // An explicit offset wins over an alignment when both are present.
  if (position.posOffset) return start + emu_to_twips(*position.posOffset);
  if (position.align) {
    const std::string& align = *position.align;
    // With start 100, end 500 and extent 80, this gives 420 and "center" gives 260. An object
    // larger than the span begins before `start`.
    if (align == "right" || align == "bottom" || align == "outside") return end - extent;
    if (align == "center") return (start + end - extent) * 0.5f;
  }
  // Reached with neither setting, and for every alignment word not tested above.
  return start;
}

std::optional<ShapeOutline> shape_page_path(const velm_dml::geom::ShapeDef& shape, std::int64_t width_emu,
                                            std::int64_t height_emu,
                                            const std::vector<velm_dml::geom::AdjustValue>& adjust,
                                            float box_x, float box_y) {
  namespace geom = velm_dml::geom;
  const auto evaluated = geom::evaluate_shape_geometry(shape, width_emu, height_emu, adjust);
  if (!evaluated) return std::nullopt;
  const double bx = box_x;
  const double by = box_y;
  // Points come back in EMU relative to the shape's own corner; they are scaled to twips and
  // shifted to the box in double, then narrowed once.
  const auto px = [&](const geom::Point& p) { return static_cast<float>(p.x / kEmuPerTwip + bx); };
  const auto py = [&](const geom::Point& p) { return static_cast<float>(p.y / kEmuPerTwip + by); };
  ShapeOutline outline;
  for (const geom::GeomPath& path : evaluated->paths) {
    // All remaining paths are joined into one outline, which does not record which of them were
    // filled or stroked.
    if (!path.fill && !path.stroke) continue;
    for (const geom::PathElem& element : path.elements) {
      OutlineStep step;
      std::visit(
          Overloaded{
              [&](const geom::ElemMove& m) {
                step = OutlineStep{PathOp::Move, 1, {px(m.pt)}, {py(m.pt)}};
              },
              [&](const geom::ElemLine& l) {
                step = OutlineStep{PathOp::Line, 1, {px(l.pt)}, {py(l.pt)}};
              },
              [&](const geom::ElemQuad& q) {
                step = OutlineStep{PathOp::Quad, 2, {px(q.control), px(q.end)}, {py(q.control), py(q.end)}};
              },
              [&](const geom::ElemCubic& c) {
                step = OutlineStep{PathOp::Cubic,
                                   3,
                                   {px(c.control1), px(c.control2), px(c.end)},
                                   {py(c.control1), py(c.control2), py(c.end)}};
              },
              [&](const geom::ElemClose&) {
                step = OutlineStep{PathOp::Close, 0, {}, {}};
              },
          },
          element);
      outline.push_back(step);
    }
  }
  if (outline.empty()) return std::nullopt;
  return outline;
}

std::uint32_t shape_color_argb(const velm_dml::DmlColor& color,
                               const std::optional<velm_dml::ThemeColors>& theme_colors) {
  velm_dml::PackedColor base = velm_dml::pack_rgb(color.rgb);
  if (color.kind == velm_dml::DmlColor::Kind::Scheme) {
    const velm_dml::ThemeColors colors = theme_colors ? *theme_colors : default_theme_colors();
    // The scheme colour replaces the packed RGB before the transforms run, so they act on the
    // resolved theme colour.
    base = velm_dml::theme_color_by_index(colors, static_cast<std::uint32_t>(color.scheme));
  }
  return velm_dml::apply_color_transforms(base, color.transforms);
}

std::optional<FoundPicture> find_picture(const velm_dml::Drawing& drawing, const MediaMap& media) {
  const auto* picture = std::get_if<velm_dml::DmlPicture>(&drawing.content);
  if (picture == nullptr || !picture->embed) return std::nullopt;
  const auto found = media.find(*picture->embed);
  // An entry without image data counts as missing, just like an unknown id.
  if (found == media.end() || !found->second) {
    if (velm_base::env_switch_set(velm_base::EnvSwitch::ImageTrace)) {
      std::fputs(fmt::format("[img] drawing: r:embed={} không có trong bảng ảnh\n", *picture->embed).c_str(),
                 stderr);
    }
    return std::nullopt;
  }
  // `picture` points into `drawing`, so the result must not outlive it.
  return FoundPicture{found->second, picture};
}

}  // namespace velm_layout

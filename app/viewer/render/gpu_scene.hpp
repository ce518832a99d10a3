#pragma once
// The GPU path's vector scene: a frame's draw commands as filled and stroked
// rounded rectangles and translated images (glyph stamps, shadow sprites,
// icons rasterised once), in drawing order. What the scene cannot show comes
// back in a fallback list for a CPU layer over it.

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "dozu_du/frame.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::render {

// Straight (not premultiplied) colour channels in 0..1.
using SceneColour = velm_base::RgbaF;

// A rounded rectangle in device pixels; `stroke` 0 fills it, a positive
// stroke draws a line of that width centred on its edge.
struct SceneRoundedRect {
  dozu_du::Rect r;
  float radius = 0.0f;
  float stroke = 0.0f;
  SceneColour colour{};
};

// A premultiplied image drawn 1:1 with its top-left corner at (x, y).
struct SceneImage {
  ui::painter::GpuImage image;
  float x = 0.0f;
  float y = 0.0f;
};

// The document picture of the frame, at a window position.
struct SceneDocImage {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

using SceneItem = std::variant<SceneRoundedRect, SceneImage, SceneDocImage>;

struct GpuScene {
  std::vector<SceneItem> items;
};

// A filled rounded rectangle: the rectangle snapped to whole pixels, the
// radius at most half the shorter side; nothing for a degenerate rectangle.
void scene_fill_rounded_rect(GpuScene& scene, const dozu_du::Rect& rect, SceneColour colour, float radius);

// Appends the commands to the scene shape for shape as the CPU painter draws
// them; text runs the scene cannot show as images are copied to `fallback`.
void build_gpu_scene(GpuScene& scene, std::span<const dozu_du::DrawCmd> commands,
                     const ui::painter::Painter& painter, std::vector<dozu_du::DrawCmd>& fallback);

}  // namespace viewer::render

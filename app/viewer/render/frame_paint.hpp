#pragma once
// Paints a frame's draw commands onto the CPU frame, in order, each over the
// ones before. Colours come from the painter's theme unless a command
// carries its own; text and shadows are copies of the painter's cached
// images.

#include <span>

#include "dozu_du/frame.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::render {

void paint_frame_cpu(std::span<const dozu_du::DrawCmd> commands, FramePixmap& target,
                     const ui::painter::Painter& painter);
// The same onto any cairo context (the window shell's frame image).
void paint_frame_cpu(std::span<const dozu_du::DrawCmd> commands, _cairo* cr,
                     const ui::painter::Painter& painter);

}  // namespace viewer::render

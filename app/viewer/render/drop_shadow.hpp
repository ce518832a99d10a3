#pragma once
// Drop shadows: a blurred, tinted copy of a rounded rectangle, made once per
// size, radius and colour as a sprite in the painter's budgeted cache, and
// copied 2 pixels below the surface it belongs to.

#include <cstdint>
#include <optional>
#include <span>

#include "dozu_du/frame_rect.hpp"
#include "viewer/ui/painter/painter.hpp"

struct _cairo;

namespace viewer::render {

// The margin around the shape that holds the blur's spread.
inline constexpr std::uint32_t kShadowMargin = 13;

// One pass of a 9-wide box blur along the rows (horizontal) or the columns,
// in place; near the ends the window holds fewer samples but still divides
// by 9.
void box_blur_pass(std::span<std::int32_t> values, std::uint32_t width, std::uint32_t height,
                   bool horizontal);

ui::painter::ShadowKey shadow_key(const ui::painter::Painter& painter, std::uint32_t width,
                                  std::uint32_t height, float radius);

// The sprite for a shape of width × height pixels: cached, or made (and
// cached when it fits the budget). None when it would be too large to make.
std::optional<ui::painter::ShadowSprite> shadow_sprite(const ui::painter::Painter& painter,
                                                       std::uint32_t width, std::uint32_t height,
                                                       float radius);

// The shadow of the rectangle, drawn onto the frame.
void paint_drop_shadow(const ui::painter::Painter& painter, _cairo* cr, const dozu_du::Rect& rect,
                       float radius);

}  // namespace viewer::render

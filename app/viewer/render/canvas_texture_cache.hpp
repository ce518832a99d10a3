#pragma once
// The canvas texture behind the pages: the theme's texture painted for a
// frame size and page column, kept in the painter's 64 MiB cache and reused
// while nothing that changes the picture changes.

#include <cstdint>
#include <optional>

#include "viewer/ui/painter/painter.hpp"

namespace viewer::render {

// At most 4096 × 4096 pixels per texture, counted on the clamped size.
inline constexpr std::uint64_t kMaxTexturePixels = 16'777'216;

ui::painter::TextureKey texture_key(std::uint32_t width, std::uint32_t height, float page_left,
                                    float page_width, std::uint32_t base, std::string_view texture) noexcept;

// None when the theme has no texture, the size is 0 or too large, or the
// page column covers the whole width. The result is shared with the cache.
std::optional<ui::painter::SharedSprite> paint_canvas_texture(const ui::painter::Painter& painter,
                                                              std::uint32_t width, std::uint32_t height,
                                                              float page_left, float page_width);

}  // namespace viewer::render

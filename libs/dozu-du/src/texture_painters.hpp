/*
 * Gives the painters one shared signature: sides and page column in pixels, `base` packed with red
 * in the low byte and alpha in the top one.
 */
#pragma once
// The five texture painters, one per row of the texture table.

#include <cstdint>

#include "dozu_du/pixmap.hpp"

namespace dozu_du {

// Computes its pixels directly; the other four draw on a `TextureCanvas` and end with its
// `finish`.
Pixmap paint_do_paper(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                      float page_width, float scale);
Pixmap paint_ha_long_bay(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                         float page_width, float scale);
Pixmap paint_old_quarter(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                         float page_width, float scale);
Pixmap paint_hanoi_autumn(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                          float page_width, float scale);
Pixmap paint_lotus(std::uint32_t width, std::uint32_t height, std::uint32_t base, float page_left,
                   float page_width, float scale);

}  // namespace dozu_du

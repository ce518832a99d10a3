/*
 * Computes a pixmap's size at 4 bytes per pixel, so 3 by 2 gives 24, or none when a side is zero
 * or a limit is exceeded.
 */
#include "dozu_du/pixmap.hpp"

#include <limits>

namespace dozu_du {

std::optional<std::size_t> pixmap_byte_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_side,
                                            std::size_t max_bytes) noexcept {
  if (width == 0 || height == 0 || width > max_side || height > max_side) return std::nullopt;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Detects wrap-around where size_t has 32 bits.
  if (row / 4 != width) return std::nullopt;
  if (height > std::numeric_limits<std::size_t>::max() / row) return std::nullopt;
  const std::size_t total = row * height;
  if (total > max_bytes) return std::nullopt;
  return total;
}

}  // namespace dozu_du

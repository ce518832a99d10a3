#pragma once
// An owned picture of 8-bit R, G, B, A pixels with premultiplied alpha, rows
// top to bottom, four bytes per pixel, no row padding; and the size check
// every pixmap allocation goes through.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dozu_du {

struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes
};

// The byte size of a width × height pixmap of four bytes per pixel; none
// when a side is 0, a side exceeds `max_side`, or the product overflows or
// exceeds `max_bytes`. Checked before anything is allocated.
std::optional<std::size_t> pixmap_byte_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_side,
                                            std::size_t max_bytes) noexcept;

}  // namespace dozu_du

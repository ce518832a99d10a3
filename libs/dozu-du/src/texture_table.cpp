#include <array>
#include <utility>

#include "dozu_du/texture.hpp"
#include "texture_painters.hpp"

namespace dozu_du {

namespace {

struct TextureRow {
  std::string_view id;
  TexturePainter painter;
};

// The rows of `kCanvasTextureIds`, in its order. The ids are compared by
// value only; the theme keeps the list's own strings.
constexpr std::array<TextureRow, 5> kRows = {{{"do-paper", paint_do_paper},
                                              {"ha-long-bay", paint_ha_long_bay},
                                              {"old-quarter", paint_old_quarter},
                                              {"hanoi-autumn", paint_hanoi_autumn},
                                              {"lotus", paint_lotus}}};

}  // namespace

std::optional<TexturePainter> texture_painter(std::string_view id) noexcept {
  for (const TextureRow& row : kRows) {
    if (row.id == id) return row.painter;
  }
  return std::nullopt;
}

}  // namespace dozu_du

/*
 * Matches an id exactly and returns the table's view, not the caller's buffer.
 */
#include "dozu_du/texture_id.hpp"

namespace dozu_du {

std::optional<std::string_view> canonical_texture_id(std::string_view id) noexcept {
  for (const std::string_view& known : kCanvasTextureIds) {
    if (known == id) return known;
  }
  return std::nullopt;
}

}  // namespace dozu_du

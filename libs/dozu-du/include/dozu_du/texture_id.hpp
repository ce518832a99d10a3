#pragma once
// The five built-in canvas textures a theme may name, in their fixed order.

#include <array>
#include <optional>
#include <string_view>

namespace dozu_du {

inline constexpr std::array<std::string_view, 5> kCanvasTextureIds = {
    "do-paper", "ha-long-bay", "old-quarter", "hanoi-autumn", "lotus",
};

// The list's own static text for an id equal to one of the five byte for
// byte (no trimming, case-sensitive); none otherwise.
std::optional<std::string_view> canonical_texture_id(std::string_view id) noexcept;

}  // namespace dozu_du

#pragma once
// The theme families compiled into the executable, in their fixed order:
// the files of libs/dozu-du/themes/, embedded by the build.

#include <array>
#include <cstddef>
#include <string_view>

namespace dozu_du {

struct EmbeddedFamily {
  std::string_view id;
  std::string_view text;  // a complete theme file
};

inline constexpr std::size_t kEmbeddedFamilyCount = 7;

const std::array<EmbeddedFamily, kEmbeddedFamilyCount>& embedded_families();

std::string_view embedded_theme_text(std::size_t index);

}  // namespace dozu_du

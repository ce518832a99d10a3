#pragma once
// The theme families compiled into the executable, in their fixed order.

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

extern const std::string_view kVelmDefaultThemeText;
extern const std::string_view kVelmPinkThemeText;
extern const std::string_view kGiayDoThemeText;
extern const std::string_view kPhoCoThemeText;
extern const std::string_view kSenThemeText;
extern const std::string_view kVinhHaLongThemeText;
extern const std::string_view kThuHaNoiThemeText;

}  // namespace dozu_du

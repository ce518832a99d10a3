#include "theme_assets.hpp"

namespace dozu_du {

const std::array<EmbeddedFamily, kEmbeddedFamilyCount>& embedded_families() {
  static const std::array<EmbeddedFamily, kEmbeddedFamilyCount> families = {{
      {"velm-default", kVelmDefaultThemeText},
      {"velm-pink", kVelmPinkThemeText},
      {"giay-do", kGiayDoThemeText},
      {"pho-co", kPhoCoThemeText},
      {"sen", kSenThemeText},
      {"vinh-ha-long", kVinhHaLongThemeText},
      {"thu-ha-noi", kThuHaNoiThemeText},
  }};
  return families;
}

std::string_view embedded_theme_text(std::size_t index) { return embedded_families().at(index).text; }

}  // namespace dozu_du

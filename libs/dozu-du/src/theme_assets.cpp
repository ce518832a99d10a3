/*
 * Presents the embedded byte arrays of the built-in theme files as text views paired with their
 * family ids. The views point straight into the embedded data, so no theme text is copied, and the
 * table of them is built once, on the first call.
 */
#include "theme_assets.hpp"

#include <cstddef>

// Generated from the theme files by velm_embed (libs/dozu-du/CMakeLists.txt).
extern "C" const unsigned char dozu_du_theme_velm_default[];
extern "C" const std::size_t dozu_du_theme_velm_default_size;
extern "C" const unsigned char dozu_du_theme_velm_pink[];
extern "C" const std::size_t dozu_du_theme_velm_pink_size;
extern "C" const unsigned char dozu_du_theme_giay_do[];
extern "C" const std::size_t dozu_du_theme_giay_do_size;
extern "C" const unsigned char dozu_du_theme_pho_co[];
extern "C" const std::size_t dozu_du_theme_pho_co_size;
extern "C" const unsigned char dozu_du_theme_sen[];
extern "C" const std::size_t dozu_du_theme_sen_size;
extern "C" const unsigned char dozu_du_theme_vinh_ha_long[];
extern "C" const std::size_t dozu_du_theme_vinh_ha_long_size;
extern "C" const unsigned char dozu_du_theme_thu_ha_noi[];
extern "C" const std::size_t dozu_du_theme_thu_ha_noi_size;

namespace dozu_du {

namespace {

// The size is passed in because the arrays are declared without a bound. The view makes no promise
// of a closing zero byte.
std::string_view text_of(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

const std::array<EmbeddedFamily, kEmbeddedFamilyCount>& embedded_families() {
  // Position matters: `build_defaults` reads entry 0 as the default family.
  static const std::array<EmbeddedFamily, kEmbeddedFamilyCount> families = {{
      {"velm-default", text_of(dozu_du_theme_velm_default, dozu_du_theme_velm_default_size)},
      {"velm-pink", text_of(dozu_du_theme_velm_pink, dozu_du_theme_velm_pink_size)},
      {"giay-do", text_of(dozu_du_theme_giay_do, dozu_du_theme_giay_do_size)},
      {"pho-co", text_of(dozu_du_theme_pho_co, dozu_du_theme_pho_co_size)},
      {"sen", text_of(dozu_du_theme_sen, dozu_du_theme_sen_size)},
      {"vinh-ha-long", text_of(dozu_du_theme_vinh_ha_long, dozu_du_theme_vinh_ha_long_size)},
      {"thu-ha-noi", text_of(dozu_du_theme_thu_ha_noi, dozu_du_theme_thu_ha_noi_size)},
  }};
  return families;
}

// `at` throws std::out_of_range for an index of 7 or more.
std::string_view embedded_theme_text(std::size_t index) { return embedded_families().at(index).text; }

}  // namespace dozu_du

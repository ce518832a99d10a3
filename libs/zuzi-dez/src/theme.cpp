/*
 * Supplies the fallback theme palette and tints colours by packing them for velm_dml and unpacking
 * its result.
 */
#include "zuzi_dez/theme.hpp"

#include "velm_dml/theme.hpp"

namespace zuzi_dez {

const ThemeColors& default_theme_colors() noexcept {
  // Built once on first use and shared by all callers, so the returned reference stays valid.
  // Entries follow the order in the labels.
  static const ThemeColors colors{{{
      {0x00, 0x00, 0x00},  // dk1
      {0xFF, 0xFF, 0xFF},  // lt1
      {0x44, 0x54, 0x6A},  // dk2
      {0xE7, 0xE6, 0xE6},  // lt2
      {0x5B, 0x9B, 0xD5},  // accent1
      {0xED, 0x7D, 0x31},  // accent2
      {0xA5, 0xA5, 0xA5},  // accent3
      {0xFF, 0xC0, 0x00},  // accent4
      {0x44, 0x72, 0xC4},  // accent5
      {0x70, 0xAD, 0x47},  // accent6
      {0x05, 0x63, 0xC1},  // hlink
      {0x95, 0x4F, 0x72},  // folHlink
  }}};
  return colors;
}

Rgba apply_tint(Rgba color, double tint) noexcept {
  return velm_dml::unpack_rgb(velm_dml::apply_tint(velm_dml::pack_rgb(color), tint));
}

}  // namespace zuzi_dez

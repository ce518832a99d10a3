#pragma once
// Painters over font states the tests control: the embedded interface faces
// only, or no font at all.

#include "dozu_du/theme.hpp"
#include "fonts/font_db.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui::painter::testing {

inline velm_layout::LayoutFonts interface_fonts() {
  velm_layout::LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files({});
  return fonts;
}

inline Painter interface_painter(float scale = 1.0f,
                                 const dozu_du::Theme& theme = dozu_du::defaults().light) {
  return Painter(theme, scale, interface_fonts());
}

inline Painter fontless_painter(float scale = 1.0f) {
  return Painter(dozu_du::defaults().light, scale, velm_layout::LayoutFonts{});
}

}  // namespace viewer::ui::painter::testing

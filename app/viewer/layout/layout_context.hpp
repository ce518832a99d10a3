#pragma once
// What laying out one document needs besides its body: the style sheet, the
// font state, the numbering views and the settings values. Built once per
// opened document and borrowed mutably by every pass; never shared between
// threads. Only the fields the flows read so far are here; the page engine
// adds the rest (theme, media, footnote heights) where it builds the context.

#include <velm_numbering/defs.hpp>
#include <velm_numbering/state.hpp>
#include <velm_style/style_sheet.hpp>

#include "viewer/layout/font_resolution.hpp"

namespace viewer::layout {

struct LayoutContext {
  velm_style::StyleSheet styles;
  LayoutFonts fonts;
  velm_numbering::NumberingState numbering_state;
  velm_numbering::NumberingDefs numbering_defs;
  float default_tab_stop = 720.0f;
  bool compat15 = false;
};

}  // namespace viewer::layout

#pragma once
// Layout font state over the installed fonts, and installed font bytes found
// by family name, for the font resolution and run shaping tests.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fonts/font_db.hpp"
#include "fonts/font_file.hpp"
#include "viewer/layout/font_resolution.hpp"

namespace layout_test {

// The installed faces are indexed once; each test gets a fresh copy of the
// database and empty caches.
inline viewer::layout::LayoutFonts system_fonts() {
  static const fonts::FontDb db = [] {
    const auto dirs = fonts::default_font_dirs();
    return fonts::load_font_files(dirs);
  }();
  viewer::layout::LayoutFonts fonts;
  fonts.font_db = db;
  return fonts;
}

inline std::vector<std::uint8_t> installed_bytes(std::string_view family, bool bold = false) {
  viewer::layout::LayoutFonts fonts = system_fonts();
  fonts::SharedFontFace face = fonts::face_for_family(fonts.font_db, family, bold, false);
  if (!face || face->requested || !face->data) return {};
  return *face->data;
}

inline bool installed(std::string_view family) { return !installed_bytes(family).empty(); }

inline viewer::layout::RunProps request(
    std::string family, viewer::layout::ScriptClass script = viewer::layout::ScriptClass::Other,
    bool bold = false, bool italic = false) {
  viewer::layout::RunProps props;
  props.family = std::move(family);
  props.script = script;
  props.bold = bold;
  props.italic = italic;
  return props;
}

}  // namespace layout_test

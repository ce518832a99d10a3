#pragma once
// Layout font state over the installed fonts, and installed font bytes found
// by family name, for the font resolution and run shaping tests.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fonts/font_db.hpp"
#include "fonts/font_file.hpp"
#include "velm_layout/font_resolution.hpp"

namespace layout_test {

// The installed faces are indexed once; each test gets a fresh copy of the
// database and empty caches.
inline velm_layout::LayoutFonts system_fonts() {
  static const fonts::FontDb db = [] {
    const auto dirs = fonts::default_font_dirs();
    return fonts::load_font_files(dirs);
  }();
  velm_layout::LayoutFonts fonts;
  fonts.font_db = db;
  return fonts;
}

inline std::vector<std::uint8_t> installed_bytes(std::string_view family, bool bold = false) {
  velm_layout::LayoutFonts fonts = system_fonts();
  fonts::SharedFontFace face = fonts::face_for_family(fonts.font_db, family, bold, false);
  if (!face || face->requested || !face->data) return {};
  return *face->data;
}

inline bool installed(std::string_view family) { return !installed_bytes(family).empty(); }

inline velm_layout::RunProps request(std::string family,
                                     velm_layout::ScriptClass script = velm_layout::ScriptClass::Other,
                                     bool bold = false, bool italic = false) {
  velm_layout::RunProps props;
  props.family = std::move(family);
  props.script = script;
  props.bold = bold;
  props.italic = italic;
  return props;
}

}  // namespace layout_test

namespace layout_test {

inline void put_be(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A copy of a single-face font whose character map is replaced by one that
// maps only the given characters (to glyphs 1, 2, ...): a stand-in for a
// face that covers East-Asian scripts, which the test machines lack.
inline std::vector<std::uint8_t> with_character_map(std::vector<std::uint8_t> font,
                                                    const std::vector<char32_t>& chars) {
  std::vector<std::uint8_t> cmap;
  put_be(cmap, 0, 2);   // version
  put_be(cmap, 1, 2);   // one encoding record
  put_be(cmap, 3, 2);   // Windows
  put_be(cmap, 10, 2);  // full Unicode
  put_be(cmap, 12, 4);  // subtable offset
  put_be(cmap, 12, 2);  // format 12
  put_be(cmap, 0, 2);
  put_be(cmap, static_cast<std::uint32_t>(16 + 12 * chars.size()), 4);
  put_be(cmap, 0, 4);  // language
  put_be(cmap, static_cast<std::uint32_t>(chars.size()), 4);
  std::uint32_t glyph = 1;
  for (char32_t c : chars) {
    put_be(cmap, c, 4);
    put_be(cmap, c, 4);
    put_be(cmap, glyph++, 4);
  }
  while (font.size() % 4 != 0) font.push_back(0);
  const std::size_t at = font.size();
  font.insert(font.end(), cmap.begin(), cmap.end());
  const std::size_t count = (std::size_t{font[4]} << 8) | font[5];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::string_view(reinterpret_cast<const char*>(&font[rec]), 4) != "cmap") continue;
    for (int b = 0; b < 4; ++b) {
      font[rec + 8 + b] = static_cast<std::uint8_t>(at >> (24 - 8 * b));
      font[rec + 12 + b] = static_cast<std::uint8_t>(cmap.size() >> (24 - 8 * b));
    }
  }
  return font;
}

}  // namespace layout_test

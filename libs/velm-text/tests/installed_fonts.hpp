#pragma once
// The installed system fonts the shaping tests run on, indexed once for the
// whole test program.

#include <optional>
#include <string_view>

#include "fonts/font_db.hpp"
#include "velm_text/shape.hpp"

namespace velm_text_test {

inline fonts::FontDb& system_db() {
  static fonts::FontDb db = fonts::load_font_files(fonts::default_font_dirs());
  return db;
}

// None when the family is not installed (a substitute does not count).
inline std::optional<velm_text::ShapingFace> installed_face(std::string_view family) {
  fonts::SharedFontFace face = fonts::face_for_family(system_db(), family, false, false);
  if (!face || face->requested) return std::nullopt;
  return velm_text::new_shaping_face(face);
}

}  // namespace velm_text_test

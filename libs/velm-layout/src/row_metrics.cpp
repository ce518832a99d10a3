#include "row_metrics.hpp"

#include <cmath>

#include "velm_base/number.hpp"

namespace velm_layout {
namespace {

// Whole twips held as a float: rounded half away from zero, clamped to the
// signed 32-bit range, NaN as 0.
float whole_twips(double value) { return static_cast<float>(velm_base::round_to<std::int32_t>(value)); }

}  // namespace

float font_line_height(const fonts::FontFace& face, std::uint32_t size_half_points) {
  if (face.units_per_em == 0) return 0.0f;
  const double ascender = face.ascender;
  const double descender = std::fabs(face.descender);
  const double height = face.cjk_code_page ? (ascender + descender) * kEastAsianLineFactor
                                           : ascender + descender + static_cast<double>(face.line_gap);
  return whole_twips(static_cast<double>(size_half_points) * height * 10.0 / face.units_per_em);
}

float font_ascent(const fonts::FontFace& face, std::uint32_t size_half_points) {
  if (face.units_per_em == 0) return 0.0f;
  return whole_twips(static_cast<double>(size_half_points) * static_cast<double>(face.ascender) * 10.0 /
                     face.units_per_em);
}

}  // namespace velm_layout

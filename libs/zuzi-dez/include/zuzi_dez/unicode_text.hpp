#pragma once
// The Unicode questions of the workbook: character classes (formula lexing,
// text comparison, saved texts' white space) and upper-casing.

#include <string>
#include <string_view>

#include "velm_base/text_repair.hpp"

namespace zuzi_dez {

using velm_base::is_unicode_white_space;
bool is_unicode_alphabetic(char32_t c);
bool is_unicode_numeric(char32_t c);  // general categories Nd, Nl, No
// Full Unicode upper-casing (one character may become several).
std::u32string unicode_upper(std::u32string_view text);
std::u32string to_scalars(std::string_view utf8);
std::string to_utf8(std::u32string_view scalars);

}  // namespace zuzi_dez

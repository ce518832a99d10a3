#pragma once
// The diagnostic channel: one line per event on standard error, for input the
// program recovered from (a malformed part replaced by its defaults, a font
// that could not be read). Lines are written whole, so lines from several
// threads never interleave.

#include <string_view>

namespace velm_base {

void diag_line(std::string_view line);

}  // namespace velm_base

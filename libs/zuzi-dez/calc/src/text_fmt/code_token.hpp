#pragma once
// One character of a number-format code after quotes and escapes.

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "zuzi_dez/value.hpp"

namespace zuzi_dez::calc {

struct CodeToken {
  char32_t c = 0;
  bool literal = false;

  bool is(char32_t wanted) const { return !literal && c == wanted; }
};

// A date and time section: "#VALUE!" for a number outside 0 to 2958466.
std::expected<std::string, CellError> format_date_section(std::span<const CodeToken> section, double x);

}  // namespace zuzi_dez::calc

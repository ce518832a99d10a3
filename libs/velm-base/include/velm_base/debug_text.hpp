#pragma once
// The debug form of a text, as error and record debug forms show it.

#include <string>
#include <string_view>

namespace velm_base {

// The text in double quotes with '"', '\', NUL, tab, line feed and carriage
// return written as \" \\ \0 \t \n \r and other control characters (and DEL)
// as \u{hex}; every other byte as it is.
std::string debug_quoted(std::string_view text);

}  // namespace velm_base

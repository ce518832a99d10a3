#pragma once
// The C locale's white space (space, tab, line feed, vertical tab, form
// feed, carriage return), for texts our own tools and services write
// (signatures, /proc and cgroup files). XML's narrower set is
// velm_xmltree/space.hpp; text a person typed is trimmed of Unicode
// White_Space (text_repair.hpp).

#include <string_view>

namespace velm_base {

constexpr bool is_ascii_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::string_view trim_ascii_space(std::string_view text) noexcept {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace velm_base

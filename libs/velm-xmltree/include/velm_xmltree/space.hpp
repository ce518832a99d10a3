#pragma once
// XML's white space (the S of the grammar: space, tab, line feed, carriage
// return), and the trim of values whose schema type collapses it.

#include <string_view>

namespace velm_xmltree {

constexpr bool is_xml_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the text holds nothing but XML white space (the empty text does).
constexpr bool is_xml_space_only(std::string_view text) noexcept {
  for (const char c : text) {
    if (!is_xml_space(c)) return false;
  }
  return true;
}

constexpr std::string_view trim_xml_space(std::string_view text) noexcept {
  while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace velm_xmltree

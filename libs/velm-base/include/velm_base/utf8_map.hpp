#pragma once
// Rewriting a UTF-8 text one scalar value at a time.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "velm_base/utf8.hpp"

namespace velm_base {

// `text` with each scalar value passed through `map`, which gives the scalar
// to write in its place or none to drop it. A scalar mapped to itself keeps
// its bytes; bytes that are not UTF-8 are kept as they stand.
template <class Map>
requires std::invocable<Map&, char32_t> std::string map_scalars(std::string_view text, Map&& map) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = decode_utf8_at(text, at);
    if (!decoded) {
      out += text[at++];
      continue;
    }
    const std::optional<char32_t> mapped = map(decoded->value);
    if (mapped == decoded->value) {
      out.append(text.substr(at, decoded->length));
    } else if (mapped) {
      append_utf8(out, *mapped);
    }
    at += decoded->length;
  }
  return out;
}

}  // namespace velm_base

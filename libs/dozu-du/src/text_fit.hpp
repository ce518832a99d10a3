#pragma once
// Character walking and prefix fitting shared by the widgets that cut a text
// to a width (labels with a suffix, cell text with an ellipsis).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "velm_base/utf8.hpp"

namespace dozu_du::detail {

// Byte offsets at which characters begin; a broken byte counts as one.
inline std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    const auto decoded = velm_base::decode_utf8_at(text, at);
    at += decoded ? decoded->length : 1;
  }
  return starts;
}

// Byte length of the character starting at `at`; a broken byte counts as one.
inline std::size_t character_length(std::string_view text, std::size_t at) {
  const auto decoded = velm_base::decode_utf8_at(text, at);
  return decoded ? decoded->length : 1;
}

// The longest prefix (cut at a character) that, followed by the suffix, is at
// most `max_width` wide, found by halving with widths that grow with the
// prefix; the empty prefix is never measured, so the suffix alone is the
// worst answer.
template <typename Width>
std::string fit_prefix_with_suffix(std::string_view text, std::string_view suffix, float max_width,
                                   Width&& width) {
  const std::vector<std::size_t> starts = character_starts(text);
  const auto candidate = [&](std::size_t characters) {
    std::string out(text.substr(0, characters < starts.size() ? starts[characters] : text.size()));
    out += suffix;
    return out;
  };
  std::size_t lo = 0;
  std::size_t hi = starts.size();
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (width(candidate(mid)) <= max_width) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return candidate(lo);
}

}  // namespace dozu_du::detail

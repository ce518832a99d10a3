#pragma once
// Character (Unicode scalar value) counts and offsets over UTF-8 text that
// may hold ill-formed bytes: a character starts at every byte that is not a
// continuation byte, so counting and slicing agree and never split inside a
// well-formed sequence.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <velm_base/utf8_boundary.hpp>

namespace velm_doc::detail {

using velm_base::is_utf8_continuation;

inline std::uint32_t char_count(std::string_view text) noexcept {
  std::uint32_t count = 0;
  for (const char c : text) count += is_utf8_continuation(c) ? 0 : 1;
  return count;
}

// Byte offset of character `index`; the text's size when it has fewer.
inline std::size_t byte_offset_of_char(std::string_view text, std::uint32_t index) noexcept {
  std::size_t at = 0;
  for (std::uint32_t seen = 0; at < text.size(); ++at) {
    if (is_utf8_continuation(text[at])) continue;
    if (seen == index) return at;
    ++seen;
  }
  return text.size();
}

}  // namespace velm_doc::detail

#pragma once
// Character (Unicode scalar value) counts and offsets over UTF-8 text that
// may hold ill-formed bytes: a character starts at every byte that is not a
// continuation byte, so counting and slicing agree and never split inside a
// well-formed sequence.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include <velm_base/utf8.hpp>
#include <velm_base/utf8_boundary.hpp>

namespace velm_doc::detail {

using velm_base::is_utf8_continuation;

inline std::uint32_t char_count(std::string_view text) noexcept {
  return static_cast<std::uint32_t>(velm_base::count_scalars(text));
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

// One walk that stops at character `index`: its byte offset (the size when
// the text has exactly `index` characters), or none when the text has fewer,
// with their number in `count`. Runs of ASCII are stepped over 32 bytes,
// then eight, at a time, since a typed paragraph's text item grows with
// every key and each key walks it twice (to insert, then to check the
// caret).
inline std::optional<std::size_t> byte_offset_within(std::string_view text, std::uint32_t index,
                                                     std::uint32_t& count) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::uint32_t seen = 0;
  std::size_t at = 0;
  while (index - seen >= 32 && text.size() - at >= 32) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + at, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) break;
    at += 32;
    seen += 32;
  }
  while (at < text.size()) {
    if (index - seen >= 8 && text.size() - at >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, text.data() + at, 8);
      if ((chunk & kHighBits) == 0) {
        at += 8;
        seen += 8;
        continue;
      }
    }
    if (!is_utf8_continuation(text[at])) {
      if (seen == index) return at;
      ++seen;
    }
    ++at;
  }
  if (seen == index) return text.size();
  count = seen;
  return std::nullopt;
}

}  // namespace velm_doc::detail

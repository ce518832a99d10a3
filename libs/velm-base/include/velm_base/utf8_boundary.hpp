#pragma once
// Where characters start in UTF-8 text: for cutting text short or stepping
// back one character without splitting a sequence. Apart from utf8.hpp's
// decoding so that its many includers do not recompile for these.

#include <cstddef>
#include <string_view>

namespace velm_base {

// A byte that continues a multi-byte sequence (10xxxxxx).
constexpr bool is_utf8_continuation(char byte) noexcept {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The offset of the sequence holding the byte at `at`: `at` stepped back
// over continuation bytes, never before 0. A cut there never splits a
// character. `at` at or past the end is returned as it is.
constexpr std::size_t utf8_sequence_start(std::string_view bytes, std::size_t at) noexcept {
  if (at >= bytes.size()) return at;
  while (at > 0 && is_utf8_continuation(bytes[at])) --at;
  return at;
}

}  // namespace velm_base

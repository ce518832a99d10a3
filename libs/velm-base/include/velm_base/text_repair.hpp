#pragma once
// Lossy UTF-8 repair and Unicode white space, for readers that must turn
// outside bytes into text for messages and names without failing.

#include <string>
#include <string_view>
#include <vector>

namespace velm_base {

// The bytes with every ill-formed UTF-8 sequence (each maximal subpart, as
// Unicode recommends) replaced by U+FFFD; valid text comes back unchanged.
std::string to_utf8_lossy(std::string_view bytes);

// Unicode's White_Space property (U+0009-U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
constexpr bool is_unicode_white_space(char32_t c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` without Unicode white space at either end. Bytes that are not UTF-8
// are not white space and stop the trimming.
std::string_view trim_unicode_white_space(std::string_view text) noexcept;
// The same at one end only.
std::string_view trim_leading_unicode_white_space(std::string_view text) noexcept;
std::string_view trim_trailing_unicode_white_space(std::string_view text) noexcept;

// The pieces of `text` between runs of Unicode white space (texts from
// documents may use any space character), none of them empty. Bytes that are
// not UTF-8 are not white space.
std::vector<std::string_view> split_unicode_white_space(std::string_view text);

}  // namespace velm_base

// Unicode character classes, upper-casing and scalar conversion, answered by
// ICU beyond ASCII.

#include "zuzi_dez/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "velm_base/utf8.hpp"

namespace zuzi_dez {

bool is_unicode_alphabetic(char32_t c) {
  // ASCII is settled without ICU; digits and the underscore are not alphabetic.
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return u_isUAlphabetic(static_cast<UChar32>(c)) != 0;
}

// Wider than the digits 0 to 9: letter numbers such as Ⅷ and other numbers such as ½ count too.
bool is_unicode_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::u32string to_scalars(std::string_view utf8) {
  std::u32string out;
  // Each scalar takes at least one byte, so the byte count is enough room.
  out.reserve(utf8.size());
  std::size_t offset = 0;
  while (offset < utf8.size()) {
    // Formulas and most texts are ASCII: one byte, one scalar.
    const auto byte = static_cast<unsigned char>(utf8[offset]);
    if (byte < 0x80) {
      out.push_back(static_cast<char32_t>(byte));
      ++offset;
      continue;
    }
    if (const auto decoded = velm_base::decode_utf8_at(utf8, offset)) {
      out.push_back(decoded->value);
      offset += decoded->length;
    } else {
      out.push_back(U'\uFFFD');  // ill-formed input stays visible, never skipped
      // Advances a single byte, so decoding resumes at the next one: FF 41 gives U+FFFD and then
      // A.
      ++offset;
    }
  }
  return out;
}

std::string to_utf8(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (const char32_t c : scalars) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      velm_base::append_utf8(out, c);
    }
  }
  return out;
}

// The result can be longer than the input, so positions in the two need not match.
std::u32string unicode_upper(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  bool all_ascii = true;
  for (const char32_t c : text) all_ascii = all_ascii && c < 0x80;
  if (all_ascii) {
    for (const char32_t c : text) out.push_back(c >= U'a' && c <= U'z' ? c - 32 : c);
    return out;
  }
  // Full case mapping needs context-free string upper-casing (ß -> SS).
  std::u16string utf16;
  utf16.reserve(text.size());
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      // Splits a scalar beyond the BMP into a surrogate pair: U+10428 leaves 0x428, which gives
      // D801 and DC28.
      utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      utf16.push_back(static_cast<char16_t>(c));
    }
  }
  // Full upper-casing turns one UTF-16 unit into at most three, as for ΐ, so the buffer holds any
  // result.
  std::u16string upper(utf16.size() * 3 + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToUpper(
      reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
      reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()), "", &status);
  if (U_FAILURE(status)) {
    // Falls back to one-to-one mapping, where ß stays as it is.
    for (const char32_t c : text) out.push_back(static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))));
    return out;
  }
  // The buffer was sized for the worst case; this cuts it to the length ICU reports.
  upper.resize(static_cast<std::size_t>(length));
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const char16_t unit = upper[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < upper.size()) {
      // Joins a pair again: D801 DC00 gives 0x10000 + (1 << 10) + 0 = U+10400.
      out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (upper[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace zuzi_dez

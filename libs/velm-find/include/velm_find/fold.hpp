#pragma once
// Folding a text for matching: case and diacritics set aside as the find
// toggles ask, precomposed and decomposed letters made equal, every folded
// char remembering which source chars produced it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velm_find {

// One char of folded text and the span [start, end) of source chars (Unicode
// scalar indexes) it came from. A decomposed letter gives several folded
// chars sharing one span; a dropped mark gives none.
struct FoldedChar {
  char32_t ch;
  std::uint32_t start;
  std::uint32_t end;
};

// Combining marks of the five ranges the matcher treats as diacritics; no
// other combining character counts.
bool is_mark(char32_t c) noexcept;

// ASCII letters and digits, and non-ASCII chars that are alphabetic or
// numbers. Marks and the underscore are not word chars.
bool is_word_char(char32_t c) noexcept;

std::vector<FoldedChar> fold_text(std::string_view text, bool match_case, bool ignore_marks);

// Decodes UTF-8 into scalar values; an ill-formed byte becomes U+FFFD, one
// per byte, so positions stay stable for any input.
std::vector<char32_t> decode_chars(std::string_view text);

}  // namespace velm_find

#pragma once
// UTF-8 checks and scalar-value decoding shared by every reader of outside text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velm_base {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// Byte offset of the first ill-formed sequence, or none when the text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) noexcept;

struct DecodedScalar {
  char32_t value;
  std::size_t length;  // bytes consumed, 1 to 4
};

// Decodes the scalar value starting at `offset`; none when the bytes there are
// not a well-formed sequence or `offset` is at or past the end.
std::optional<DecodedScalar> decode_utf8_at(std::string_view bytes, std::size_t offset) noexcept;

// Appends the UTF-8 form of a scalar value; surrogates and values past
// U+10FFFF append U+FFFD.
void append_utf8(std::string& out, char32_t scalar);

// Number of Unicode scalar values in valid UTF-8 text. Ill-formed text
// counts one for every byte that is not a continuation byte, so counting
// agrees with slicing at those bytes.
std::size_t count_scalars(std::string_view text) noexcept;

}  // namespace velm_base

/*
 * Repairs bytes into well-formed UTF-8, and trims or splits text at Unicode white space. The
 * trimming and splitting functions copy no text: their views point into the caller's buffer, which
 * must outlive them. They also accept ill-formed text, treating a byte that does not decode as not
 * being white space.
 */
#include "velm_base/text_repair.hpp"

#include <cstdint>

#include "velm_base/utf8.hpp"

namespace velm_base {
namespace {

// Length of the maximal subpart of an ill-formed sequence at `i`, or 0 when
// a well-formed sequence starts there.
std::size_t ill_formed_length(std::string_view s, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return 0;
  std::size_t length = 0;
  // The range allowed for the second byte. Some leads narrow it: E0 and F0 to refuse overlong
  // forms, ED to refuse surrogates, F4 to refuse values above U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3, low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    length = 3;
  } else if (lead == 0xED) {
    length = 3, high = 0x9F;
  } else if (lead == 0xF0) {
    length = 4, low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4, high = 0x8F;
  } else {
    return 1;
  }
  // Only the lead is given up; the byte after it may begin a good sequence and is looked at again.
  if (i + 1 >= s.size() || byte(i + 1) < low || byte(i + 1) > high) return 1;
  std::size_t k = 2;
  while (k < length && i + k < s.size() && byte(i + k) >= 0x80 && byte(i + k) <= 0xBF) ++k;
  // E2 82 followed by "A" gives 2: the pair becomes one replacement character and the "A"
  // survives.
  return k == length ? 0 : k;
}

}  // namespace

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(bytes[i]);
      ++i;
      continue;
    }
    if (const std::size_t bad = ill_formed_length(bytes, i); bad != 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
      continue;
    }
    // The lead alone tells the length here, since the whole sequence was just found well-formed.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}

std::string_view trim_leading_unicode_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto scalar = decode_utf8_at(text, begin);
    if (!scalar || !is_unicode_white_space(scalar->value)) break;
    begin += scalar->length;
  }
  return text.substr(begin);
}

std::string_view trim_trailing_unicode_white_space(std::string_view text) noexcept {
  std::size_t end = text.size();
  while (end > 0) {
    // Step back to the start of the last sequence.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const auto scalar = decode_utf8_at(text, start);
    // The decoded character must end exactly at the end: in a space followed by a stray 80 byte,
    // the step back reaches the space, but its length of 1 falls short, so trimming stops.
    if (!scalar || start + scalar->length != end || !is_unicode_white_space(scalar->value)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  return trim_trailing_unicode_white_space(trim_leading_unicode_white_space(text));
}

std::vector<std::string_view> split_unicode_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  std::size_t piece_start = std::string_view::npos;
  while (i < text.size()) {
    const auto scalar = decode_utf8_at(text, i);
    const bool space = scalar && is_unicode_white_space(scalar->value);
    // A piece closes at the first space after it, so runs of white space give no empty pieces.
    if (space && piece_start != std::string_view::npos) {
      pieces.push_back(text.substr(piece_start, i - piece_start));
      piece_start = std::string_view::npos;
    } else if (!space && piece_start == std::string_view::npos) {
      piece_start = i;
    }
    i += scalar ? scalar->length : 1;
  }
  if (piece_start != std::string_view::npos) pieces.push_back(text.substr(piece_start));
  return pieces;
}

}  // namespace velm_base

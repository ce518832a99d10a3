#include "velm_base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace velm_base {

std::optional<DecodedScalar> decode_utf8_at(std::string_view bytes, std::size_t offset) noexcept {
  if (offset >= bytes.size()) return std::nullopt;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[offset + i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return DecodedScalar{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - offset < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = at(i);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return DecodedScalar{value, length};
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) noexcept {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Most text is ASCII: eight such bytes pass with one test. A word with a
    // high bit is walked byte by byte to its end (a sequence may run past it).
    std::size_t walk_to = bytes.size();
    if (bytes.size() - i >= kWord) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + i, kWord);
      if ((word & kHighBits) == 0) {
        i += kWord;
        continue;
      }
      walk_to = i + kWord;
    }
    while (i < walk_to) {
      if (static_cast<unsigned char>(bytes[i]) < 0x80) {
        ++i;
        continue;
      }
      const auto decoded = decode_utf8_at(bytes, i);
      if (!decoded) return i;
      i += decoded->length;
    }
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) noexcept { return !first_invalid_utf8(bytes).has_value(); }

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t count_scalars(std::string_view text) noexcept {
  const auto starts_scalar = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  // Document text is mostly ASCII, and a paragraph's length is counted
  // again at every edit: eight bytes with no top bit set are eight scalars.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t n = 0;
  std::size_t at = 0;
  // Four words tested at once: a paragraph's text is counted several times
  // a command, and most of its stretches are ASCII.
  for (; text.size() - at >= 32; at += 32) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + at, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) == 0) {
      n += 32;
      continue;
    }
    for (std::size_t k = at; k < at + 32; ++k) n += starts_scalar(text[k]) ? 1 : 0;
  }
  for (; text.size() - at >= 8; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & kHighBits) == 0) {
      n += 8;
      continue;
    }
    for (std::size_t k = at; k < at + 8; ++k) n += starts_scalar(text[k]) ? 1 : 0;
  }
  for (; at < text.size(); ++at) n += starts_scalar(text[at]) ? 1 : 0;
  return n;
}

}  // namespace velm_base

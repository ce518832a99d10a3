/*
 * Splits text into words by two separate rules. find_word_boundaries classifies each character and
 * groups runs of one kind, while count_words and has_word take whitespace-separated tokens through
 * for_each_word: "a,b" is three segments but one word. Both walks turn an undecodable byte into
 * U+FFFD and move on by one byte, so malformed text cannot stall them.
 */
#include "velm_text/word.hpp"

#include <unicode/uchar.h>

#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace velm_text {
namespace {

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (auto scalar = velm_base::decode_utf8_at(text, at)) {
      out.push_back(scalar->value);
      at += scalar->length;
    } else {
      out.push_back(U'\uFFFD');
      ++at;
    }
  }
  return out;
}

// Apostrophes and combining marks count as word characters so that "don't", or a letter with a
// separate accent, stays one segment.
bool is_word_char(char32_t c) {
  if (c == U'\'' || c == U'\u2019') return true;
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x20D0 && c <= 0x20F0) || (c >= 0xFE20 && c <= 0xFE2F)) {
    return true;
  }
  const auto uc = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(uc, UCHAR_ALPHABETIC)) return true;
  const std::int8_t category = u_charType(uc);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

WordKind classify(char32_t c) {
  if (c == U'\t') return WordKind::Tab;
  if (velm_base::is_unicode_white_space(c)) return WordKind::Space;
  if (is_word_char(c)) return WordKind::Word;
  return WordKind::Punct;
}

// A plain hyphen is not a dash here, so "a - b" counts three words, while the same text with an en
// dash counts two.
bool is_dash(char32_t c) { return c == U'\u2013' || c == U'\u2014'; }

// Calls `on_word` for each whitespace-separated token that is a word; stops
// when it returns false.
template <typename OnWord>
void for_each_word(std::string_view text, OnWord on_word) {
  bool in_token = false;
  bool only_dashes = true;
  std::size_t at = 0;
  auto close = [&]() {
    const bool is_word = in_token && !only_dashes;
    in_token = false;
    only_dashes = true;
    return !is_word || on_word();
  };
  while (at < text.size()) {
    char32_t c = U'\uFFFD';
    if (auto scalar = velm_base::decode_utf8_at(text, at)) {
      c = scalar->value;
      at += scalar->length;
    } else {
      ++at;
    }
    if (c == U'\t' || velm_base::is_unicode_white_space(c)) {
      if (!close()) return;
      continue;
    }
    in_token = true;
    if (!is_dash(c)) only_dashes = false;
  }
  // The last token may have no whitespace after it to close it.
  close();
}

}  // namespace

// Offsets count decoded characters, not bytes, and each segment starts where the one before it
// stops, trailing spaces included. "Hi, you" gives start, end and end with spaces as 0 2 2, then 2
// 3 4, then 4 7 7; leading spaces form a segment of their own.
std::vector<WordSegment> find_word_boundaries(std::string_view text) {
  const std::vector<char32_t> chars = decode(text);
  std::vector<WordKind> kinds;
  kinds.reserve(chars.size());
  for (char32_t c : chars) kinds.push_back(classify(c));

  std::vector<WordSegment> out;
  const std::size_t n = chars.size();
  std::size_t k = 0;
  while (k < n) {
    const WordKind kind = kinds[k];
    if (kind == WordKind::Tab) {
      out.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k + 1),
                     static_cast<std::uint32_t>(k + 1), WordKind::Tab});
      ++k;
      continue;
    }
    std::size_t m = k + 1;
    while (m < n && kinds[m] == kind) ++m;
    std::size_t i = m;
    if (kind == WordKind::Word || kind == WordKind::Punct) {
      while (i < n && kinds[i] == WordKind::Space) ++i;
    }
    out.push_back(
        {static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(i), kind});
    k = i;
  }
  return out;
}

std::uint64_t count_words(std::string_view text) {
  std::uint64_t count = 0;
  for_each_word(text, [&] {
    ++count;
    return true;
  });
  return count;
}

bool has_word(std::string_view text) {
  bool found = false;
  for_each_word(text, [&] {
    found = true;
    return false;
  });
  return found;
}

}  // namespace velm_text

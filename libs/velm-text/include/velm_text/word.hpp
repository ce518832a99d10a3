#pragma once
// Word segments of a text and word counts, on one notion of a word shared by
// the editor's word moves, the painter and the word statistics.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velm_text {

enum class WordKind : std::uint8_t { Word = 0, Space = 1, Tab = 2, Punct = 3 };

// Indexes count Unicode scalar values, not bytes. Ill-formed UTF-8 counts
// one character (U+FFFD, punctuation) per undecodable byte.
struct WordSegment {
  std::uint32_t start = 0;
  std::uint32_t word_end = 0;  // end of the segment's own characters
  std::uint32_t end = 0;       // end including the whitespace that follows
  WordKind kind = WordKind::Word;
  bool operator==(const WordSegment&) const = default;
};

// Segments covering the text from its first to its last character without
// gaps; empty for the empty text.
std::vector<WordSegment> find_word_boundaries(std::string_view text);

// Words among the whitespace-separated tokens: every token except those
// made only of en and em dashes.
std::uint64_t count_words(std::string_view text);
bool has_word(std::string_view text);

}  // namespace velm_text

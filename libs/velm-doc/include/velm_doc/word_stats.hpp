#pragma once
// Word and paragraph counts for the status bar, cached against the edit
// generation and kept current paragraph by paragraph after each edit.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <velm_doc/doc.hpp>

namespace velm_doc {

struct WordStats {
  std::uint64_t words = 0;
  std::uint64_t paras = 0;  // paragraphs holding a word or a check box
  friend bool operator==(const WordStats&, const WordStats&) = default;
};

WordStats word_stats(Doc& doc);
// Words between two positions given in either order.
std::uint64_t selection_word_stats(Doc& doc, TextPos a, TextPos b);

// Characters [start, end) of a text (end none: to its end), both clamped.
std::string_view char_slice(std::string_view text, std::uint32_t start, std::optional<std::uint32_t> end);

// The words a paragraph counts: its text's words, one more for a check box.
std::uint32_t paragraph_words(const velm_wml::WmlParagraph& paragraph);

}  // namespace velm_doc

// Word statistics.

#include <velm_doc/word_stats.hpp>

#include <algorithm>
#include <limits>

#include <velm_base/number.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_text/word.hpp>
#include <velm_wml/check_boxes.hpp>

#include "char_index.hpp"
#include "use_guard.hpp"

namespace velm_doc {

namespace {

// Counts words for a whole document and for a selection, treating a paragraph that holds a check
// box as having one extra word. Both entry points first try a result cached in doc.words, which
// holds only while doc.generation is unchanged. Behind the document total lies a per-paragraph
// list that outlives generations, so a new total need not read all text again.
std::uint64_t words_of(std::string_view text) { return velm_text::count_words(text); }

}  // namespace

std::uint32_t paragraph_words(const velm_wml::WmlParagraph& paragraph) {
  std::string text;
  runs_plain_text(paragraph.items, text);
  // However many check boxes the paragraph holds, they add one: three words and two boxes give 4.
  return velm_base::saturating_cast<std::uint32_t>(words_of(text) +
                                                   (velm_wml::holds_check_box(paragraph.items) ? 1 : 0));
}

WordStats word_stats(Doc& doc) {
  auto& cache = doc.words.doc_stats_cache;
  if (cache.valid && cache.generation == doc.generation) return {cache.words, cache.paras};
  WordStats result;
  {
    detail::ParaWordsUse use(doc.words);
    auto& words = doc.words.para_words;
    const std::size_t count = para_count(doc);
    // Only the length is compared here, so whatever changes a paragraph's text must also update
    // its count or drop the list. Hidden slots are skipped, to match para_count.
    if (!words || words->counts.size() != count) {
      ParaWords fresh;
      fresh.counts.reserve(count);
      for (const Slot& slot : doc.slots) {
        if (!slot_is_visible(doc, slot)) continue;
        for (const auto& para : slot.paras) {
          const std::uint32_t n = paragraph_words(para);
          fresh.counts.push_back(n);
          fresh.total_words += n;
          fresh.content_paras += n != 0 ? 1 : 0;
        }
      }
      words = std::move(fresh);
    }
    result = {words->total_words, words->content_paras};
  }
  cache = {true, doc.generation, result.words, result.paras};
  return result;
}

std::string_view char_slice(std::string_view text, std::uint32_t start, std::optional<std::uint32_t> end) {
  const std::uint32_t length = detail::char_count(text);
  // Offsets past the end are clamped: with 5 characters, start 3 and end 9 give characters 3 and
  // 4. The result points into text, which must outlive it.
  const std::uint32_t from = std::min(start, length);
  const std::uint32_t to = std::min(end.value_or(length), length);
  if (from >= to) return {};
  const std::size_t a = detail::byte_offset_of_char(text, from);
  const std::size_t b = detail::byte_offset_of_char(text, to);
  return text.substr(a, b - a);
}

std::uint64_t selection_word_stats(Doc& doc, TextPos a, TextPos b) {
  // Ordering the ends first lets a backward selection share the forward one's cache entry.
  if (b < a) std::swap(a, b);
  auto& cache = doc.words.sel_stats_cache;
  if (cache.valid && cache.generation == doc.generation && cache.start_para == a.para &&
      cache.start_offset == a.offset && cache.end_para == b.para && cache.end_offset == b.offset) {
    return cache.words;
  }
  auto flag = [&](std::size_t para) {
    const auto* paragraph = para_at(doc, para);
    return paragraph && velm_wml::holds_check_box(paragraph->items) ? 1u : 0u;
  };
  std::uint64_t count = 0;
  if (a.para == b.para) {
    const std::string text = para_text(doc, a.para).value_or(std::string());
    count = words_of(char_slice(text, a.offset, b.offset));
    if (a.offset == 0 && b.offset > 0) count += flag(a.para);
  } else {
    const auto texts = para_texts_range(doc, a.para, b.para);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::size_t para = a.para + i;
      if (i == 0) {
        count += words_of(char_slice(texts[i], a.offset, std::nullopt));
        if (a.offset == 0) count += flag(para);
      } else if (para < b.para) {
        count += words_of(texts[i]) + flag(para);
      } else {
        // A selection from the start of paragraph 2 to offset 0 of paragraph 4 counts the boxes of
        // 2 and 3, not of 4.
        count += words_of(char_slice(texts[i], 0, b.offset));
        if (b.offset > 0) count += flag(para);
      }
    }
  }
  cache = {true, a.para, a.offset, b.para, b.offset, doc.generation, count};
  return count;
}

}  // namespace velm_doc

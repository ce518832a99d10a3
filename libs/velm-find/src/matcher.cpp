/*
 * Searches folded text for a folded needle and reports the hits as spans of the original chars.
 * build_matcher folds the needle and prepares a skip table; find_matches folds each text with the
 * flags kept in the matcher, slides the needle along it and maps hits back through the spans.
 * find_in_text does both for a single text. Caret escapes are not expanded on this path, so a
 * caller that wants them must run expand_caret_escapes on the needle first.
 */
#include "velm_find/matcher.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "velm_base/utf8.hpp"
#include "velm_find/fold.hpp"

namespace velm_find {
namespace {

bool word_or_mark(char32_t c) { return is_word_char(c) || is_mark(c); }

// Full upper-case mapping in the root locale: one char may become several.
std::string upper_full(std::string_view text) {
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toUpper(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string display(const FindError& error) {
  return fmt::format("the search text has {} characters; at most {} are allowed", error.too_long.chars,
                     error.too_long.max);
}

// Pairs are consumed from the left, so "^^t" becomes "^t" and not a caret plus a tab. A caret at
// the very end has no partner and is kept.
std::string expand_caret_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '^' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[i + 1];
    if (next == 't') {
      out.push_back('\t');
      ++i;
    } else if (next == '^') {
      out.push_back('^');
      ++i;
    } else {
      // The caret and whatever follows are copied as typed; the next char is
      // copied by the loop itself, whole, even when it is multi-byte.
      out.push_back('^');
    }
  }
  return out;
}

std::expected<FindMatcher, FindError> build_matcher(const FindQuery& query) {
  const std::vector<char32_t> needle = decode_chars(query.needle);
  // The limit applies to the chars as typed; folding may make the needle longer than this.
  if (needle.size() > kMaxNeedleChars) {
    return std::unexpected(FindError{{static_cast<std::uint32_t>(needle.size()), kMaxNeedleChars}});
  }
  FindMatcher matcher;
  for (const FoldedChar& f : fold_text(query.needle, query.match_case, query.ignore_marks)) {
    matcher.needle_chars.push_back(f.ch);
  }
  const std::size_t m = matcher.needle_chars.size();
  // The last char is left out so that no shift is ever 0, and a later occurrence overwrites an
  // earlier one so that no hit is jumped over. For "abcab" the table is a = 1, b = 3, c = 2.
  for (std::size_t k = 0; k + 1 < m; ++k) {
    matcher.shift[matcher.needle_chars[k]] = static_cast<std::uint32_t>(m - 1 - k);
  }
  bool all_word = true;
  for (char32_t c : needle) all_word = all_word && word_or_mark(c);
  // A needle with a space or punctuation in it turns the whole-word test off.
  matcher.whole_word = query.whole_word && all_word;
  matcher.match_case = query.match_case;
  matcher.ignore_marks = query.ignore_marks;
  return matcher;
}

std::vector<TextMatch> find_matches(const FindMatcher& matcher, std::string_view text) {
  std::vector<TextMatch> matches;
  const std::size_t m = matcher.needle_chars.size();
  // A needle can fold to nothing, for example a lone mark when marks are ignored; it then matches
  // nowhere.
  if (m == 0) return matches;
  const std::vector<FoldedChar> folded = fold_text(text, matcher.match_case, matcher.ignore_marks);
  const std::size_t n = folded.size();
  if (n < m) return matches;
  std::vector<char32_t> source;
  if (matcher.whole_word) source = decode_chars(text);

  std::size_t pos = 0;
  while (pos + m <= n) {
    // Compares from the right; k reaches 0 on a full match.
    std::size_t k = m;
    while (k > 0 && matcher.needle_chars[k - 1] == folded[pos + k - 1].ch) --k;
    if (k > 0) {
      const auto found = matcher.shift.find(folded[pos + m - 1].ch);
      // The shift depends on the text char under the needle's last place, wherever the mismatch
      // was. A char absent from the table lets the needle jump its full length.
      pos += found == matcher.shift.end() ? m : found->second;
      continue;
    }
    const std::uint32_t s = folded[pos].start;
    const std::uint32_t e = folded[pos + m - 1].end;
    // Rejects a hit that starts or ends inside a cluster. With marks kept, "e" does not match in
    // "é", because the U+0301 after it has the same start.
    bool accept = (pos == 0 || folded[pos].start != folded[pos - 1].start) &&
                  (pos + m == n || folded[pos + m].start != folded[pos + m - 1].start);
    if (accept && matcher.whole_word) {
      // The neighbours are read from the decoded source, since s and e are source indexes. "cat"
      // in "cats" fails on the "s".
      accept = (s == 0 || !word_or_mark(source[s - 1])) && (e == source.size() || !word_or_mark(source[e]));
    }
    if (accept) {
      matches.push_back({s, e});
      // Stepping past the hit prevents overlap: "aa" is found once in "aaa". A rejected hit moves
      // by one, as a good one may begin inside it.
      pos += m;
    } else {
      pos += 1;
    }
  }
  return matches;
}

std::expected<std::vector<TextMatch>, FindError> find_in_text(std::string_view text, const FindQuery& query) {
  auto matcher = build_matcher(query);
  if (!matcher) return std::unexpected(matcher.error());
  return find_matches(*matcher, text);
}

// Chars that are not letters are ignored in the all-capitals test, so "AB-1" passes. A single
// capital counts as all capitals: "A" replaced by "dog" gives "DOG", while "Cat" gives "Dog".
std::string apply_keep_case(std::string_view matched, std::string_view replacement) {
  const std::vector<char32_t> chars = decode_chars(matched);
  bool any_letter = false;
  bool all_upper = true;
  for (char32_t c : chars) {
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) continue;
    any_letter = true;
    all_upper = all_upper && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
  }
  if (any_letter && all_upper) return upper_full(replacement);
  if (chars.empty() || !u_hasBinaryProperty(static_cast<UChar32>(chars.front()), UCHAR_UPPERCASE) ||
      replacement.empty()) {
    return std::string(replacement);
  }
  const auto first = velm_base::decode_utf8_at(replacement, 0);
  const std::size_t first_len = first ? first->length : 1;
  // Just the first char is raised and the rest stays as typed. It may grow, as "ß" becomes "SS".
  return upper_full(replacement.substr(0, first_len)) + std::string(replacement.substr(first_len));
}

}  // namespace velm_find

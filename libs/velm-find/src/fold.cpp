/*
 * Turns UTF-8 text into a sequence of folded chars that can be compared one by one, each tied to
 * the source chars it came from. The text is first decoded to scalar values, then cut into
 * clusters of one char and the marks after it. Each cluster is decomposed canonically, and its
 * pieces are case-folded and given the cluster's span. The needle and the searched text must both
 * be folded with the same flags, or equal letters will not compare equal.
 */
#include "velm_find/fold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "velm_base/ascii.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/utf8.hpp"

namespace velm_find {
namespace {

// ICU owns the instance, so it is never deleted. The static makes the lookup happen once, on first
// use.
const icu::Normalizer2& nfd() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || n == nullptr) velm_base::fatal("ICU has no canonical decomposition data");
    return n;
  }();
  return *instance;
}

// The simple lower-case mapping equals the first char of the full mapping for
// every char (the only unconditional full mapping that differs, U+0130, maps
// to "i" plus a dot mark), so no string call is needed per char.
char32_t fold_char(char32_t d, bool match_case) {
  // A no-break space matches a plain space even when case must match, so this test comes before
  // the early return.
  if (d == 0x00A0) return 0x0020;
  if (match_case) return d;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(d)));
}

constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;

// Splits a syllable by arithmetic instead of a normalizer call. For U+D55C the index is 10588:
// 10588 / 588 = 18 gives lead U+1112, the remainder 4 / 28 = 0 gives vowel U+1161, and 10588 % 28
// = 4 gives trail U+11AB. A remainder of 0 means no trailing consonant, so just two chars come
// out.
void emit_hangul(std::vector<FoldedChar>& out, char32_t syllable, std::uint32_t at) {
  constexpr char32_t lead_base = 0x1100, vowel_base = 0x1161, trail_base = 0x11A7;
  constexpr std::uint32_t trail_count = 28, per_lead = 21 * trail_count;
  const std::uint32_t index = syllable - kHangulFirst;
  out.push_back({lead_base + index / per_lead, at, at + 1});
  out.push_back({vowel_base + (index % per_lead) / trail_count, at, at + 1});
  if (index % trail_count != 0) out.push_back({trail_base + index % trail_count, at, at + 1});
}

// ICU strings are UTF-16, so the loop steps by code point to keep surrogate pairs whole. Every
// char gets the full cluster span, which lets the matcher tell when two neighbours belong
// together.
void emit_decomposed(std::vector<FoldedChar>& out, const icu::UnicodeString& chars, std::uint32_t start,
                     std::uint32_t end, bool match_case, bool ignore_marks) {
  for (int32_t k = 0; k < chars.length();) {
    const auto d = static_cast<char32_t>(chars.char32At(k));
    k = chars.moveIndex32(k, 1);
    if (ignore_marks && is_mark(d)) continue;
    out.push_back({fold_char(d, match_case), start, end});
  }
}

}  // namespace

bool is_mark(char32_t c) noexcept {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20F0) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool is_word_char(char32_t c) noexcept {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Tested before the alphabetic property because some combining marks, such as U+0345, carry that
  // property too.
  if (is_mark(c)) return false;
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const int8_t category = u_charType(u);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::vector<char32_t> decode_chars(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      chars.push_back(c);
      ++at;
      continue;
    }
    if (const auto decoded = velm_base::decode_utf8_at(text, at)) {
      chars.push_back(decoded->value);
      at += decoded->length;
    } else {
      chars.push_back(0xFFFD);
      ++at;
    }
  }
  return chars;
}

// A precomposed "é" gives "e" and U+0301, both with span [0, 1); "e" followed by U+0301 gives the
// same two chars with span [0, 2). When marks are ignored just the "e" is left, still with the
// whole span.
std::vector<FoldedChar> fold_text(std::string_view text, bool match_case, bool ignore_marks) {
  const std::vector<char32_t> c = decode_chars(text);
  const auto n = static_cast<std::uint32_t>(c.size());
  std::vector<FoldedChar> out;
  out.reserve(text.size());
  const icu::Normalizer2& decompose = nfd();
  icu::UnicodeString scratch;
  for (std::uint32_t i = 0; i < n;) {
    // The cluster always holds at least the char at i, so the loop moves on even when the text
    // starts with a mark that has no letter before it.
    std::uint32_t j = i + 1;
    while (j < n && is_mark(c[j])) ++j;
    if (j - i > 1) {
      // A letter with marks: decompose the whole cluster so that marks typed
      // in any order compare equal after canonical reordering.
      scratch.remove();
      for (std::uint32_t k = i; k < j; ++k) scratch.append(static_cast<UChar32>(c[k]));
      UErrorCode status = U_ZERO_ERROR;
      const icu::UnicodeString normal = decompose.normalize(scratch, status);
      // If normalizing fails, the cluster is folded undecomposed rather than lost.
      emit_decomposed(out, U_SUCCESS(status) ? normal : scratch, i, j, match_case, ignore_marks);
    } else {
      const char32_t ch = c[i];
      if (ch < 0x80) {
        out.push_back(
            {match_case ? ch : static_cast<char32_t>(velm_base::ascii_lower(static_cast<char>(ch))), i, j});
      } else if (ch >= kHangulFirst && ch <= kHangulLast) {
        emit_hangul(out, ch, i);
      } else if (decompose.getDecomposition(static_cast<UChar32>(ch), scratch)) {
        // This branch is for a char without marks after it. getDecomposition fills scratch only
        // when it returns true; chars with no canonical decomposition fall through to the last
        // branch, where a lone mark is dropped if marks are ignored.
        emit_decomposed(out, scratch, i, j, match_case, ignore_marks);
      } else if (!(ignore_marks && is_mark(ch))) {
        out.push_back({fold_char(ch, match_case), i, j});
      }
    }
    i = j;
  }
  return out;
}

}  // namespace velm_find

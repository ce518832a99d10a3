/*
 * Translates between char indexes, byte offsets and grapheme-cluster boundaries in UTF-8 text.
 * Counting takes eight bytes at a time, and the search for a byte offset skips ahead by the same
 * means. Cluster boundaries come from ICU as byte offsets, and counting the chars in between turns
 * them back into indexes. grapheme_clusters_into repairs ill-formed text first; the functions that
 * snap or step from one index hand the text to ICU as it is and so expect it well-formed.
 */
#include "dedi_rareravu/cluster.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "velm_base/fatal.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"

namespace dedi_rareravu {
namespace {

// Non-continuation bytes among eight, read as one word: a continuation byte
// has its top bit set and the next one clear.
int chars_in_word(const char* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // The shift brings each byte's second-highest bit up beside its top bit; bits that cross into a
  // neighbouring byte are masked away. Three-byte E1 BB 87 followed by five ASCII bytes has two
  // continuation bytes, so the result is 8 - 2 = 6. Byte order does not matter, since only the sum
  // is used.
  const std::uint64_t continuation = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
  // One bit per byte: the multiplication sums the bytes into the top one.
  return 8 - static_cast<int>((continuation * 0x0101010101010101ull) >> 56);
}

std::uint32_t count_chars(std::string_view text) noexcept {
  std::size_t count = 0;
  std::size_t at = 0;
  // A char split between two words is still counted once, by its first byte. For 11 bytes this
  // loop takes eight and the next one the remaining three.
  for (; at + 8 <= text.size(); at += 8) count += static_cast<std::size_t>(chars_in_word(text.data() + at));
  for (; at < text.size(); ++at) {
    if (!velm_base::is_utf8_continuation(text[at])) ++count;
  }
  return static_cast<std::uint32_t>(count);
}

struct BreakIteratorClose {
  void operator()(UBreakIterator* it) const noexcept { ubrk_close(it); }
};
using BreakIteratorPtr = std::unique_ptr<UBreakIterator, BreakIteratorClose>;

struct UTextClose {
  void operator()(UText* text) const noexcept { utext_close(text); }
};

[[noreturn]] void icu_failure(const char* what, UErrorCode status) {
  velm_base::fatal(std::string("grapheme clusters: ") + what + ": " + u_errorName(status));
}

// Opening a character break iterator loads its rules; cloning the one opened
// at first use is far cheaper, which matters to per-frame layout.
BreakIteratorPtr clone_cluster_iterator() {
  // The prototype is opened by one thread while others wait, and is kept for the life of the
  // process. Callers get their own clone, because an iterator holds a position and a text.
  static std::once_flag once;
  static UBreakIterator* prototype = nullptr;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    prototype = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) icu_failure("open", status);
  });
  UErrorCode status = U_ZERO_ERROR;
  BreakIteratorPtr clone(ubrk_clone(prototype, &status));
  if (U_FAILURE(status)) icu_failure("clone", status);
  return clone;
}

// A cluster iterator over well-formed UTF-8 whose positions are byte offsets.
class ClusterCursor {
 public:
  explicit ClusterCursor(std::string_view text) : iterator_(clone_cluster_iterator()) {
    UErrorCode status = U_ZERO_ERROR;
    // The bytes are not copied, so the text must outlive the cursor.
    text_.reset(utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    if (U_FAILURE(status)) icu_failure("text", status);
    ubrk_setUText(iterator_.get(), text_.get(), &status);
    if (U_FAILURE(status)) icu_failure("text", status);
  }
  UBreakIterator* get() const noexcept { return iterator_.get(); }

 private:
  BreakIteratorPtr iterator_;
  std::unique_ptr<UText, UTextClose> text_;
};

void clusters_of_valid(std::string_view text, std::vector<std::uint32_t>& out) {
  // Clearing keeps the capacity, so a caller that passes the same vector again can avoid
  // allocating.
  out.clear();
  out.push_back(0);
  if (text.empty()) return;
  const ClusterCursor cursor(text);
  // Boundaries come as byte offsets; count chars between them as we go.
  std::size_t byte = 0;
  std::uint32_t chars = 0;
  for (std::int32_t next = ubrk_next(cursor.get()); next != UBRK_DONE; next = ubrk_next(cursor.get())) {
    const auto stop = static_cast<std::size_t>(next);
    // For "e", a combining acute accent (two bytes) and "a", ICU stops at bytes 3 and 4. These
    // spans hold 2 chars and 1, so the list becomes {0, 2, 3}.
    chars += count_chars(text.substr(byte, stop - byte));
    byte = stop;
    // Keeps the list strictly ascending, which the binary searches in snap_down and snap_up depend
    // on.
    if (chars > out.back()) out.push_back(chars);
  }
}

// Where char `index` starts, clamped to the end: (byte offset, char index).
std::pair<std::size_t, std::uint32_t> locate(std::string_view text, std::uint32_t index) noexcept {
  const std::size_t byte = textline_byte_offset(text, index);
  // Inside the text the index is already right; the whole text is counted only when the index
  // reaches or passes the end.
  if (byte < text.size()) return {byte, index};
  return {text.size(), count_chars(text)};
}

std::uint32_t chars_between(std::string_view text, std::size_t from, std::size_t to) noexcept {
  return count_chars(text.substr(from, to - from));
}

}  // namespace

void grapheme_clusters_into(std::string_view text, std::vector<std::uint32_t>& out) {
  if (velm_base::is_valid_utf8(text)) {
    clusters_of_valid(text, out);
  } else {
    // The repaired string is a temporary that lives until this call returns, long enough for the
    // cursor reading it. The resulting indexes count chars of the repaired text.
    clusters_of_valid(velm_base::to_utf8_lossy(text), out);
  }
}

std::vector<std::uint32_t> grapheme_clusters(std::string_view text) {
  std::vector<std::uint32_t> out;
  grapheme_clusters_into(text, out);
  return out;
}

std::uint32_t textline_char_count(std::string_view text) noexcept { return count_chars(text); }

std::size_t textline_byte_offset(std::string_view text, std::uint32_t index) noexcept {
  std::uint32_t chars = 0;
  std::size_t at = 0;
  // Whole words that end before the wanted char are skipped at once.
  while (at + 8 <= text.size()) {
    const auto in_word = static_cast<std::uint32_t>(chars_in_word(text.data() + at));
    // A word is skipped only when the wanted char starts after it. With 12 ASCII bytes and index
    // 8, the first word brings the count to exactly 8 and is skipped, and the loop below returns
    // byte 8 at once.
    if (chars + in_word > index) break;
    chars += in_word;
    at += 8;
  }
  for (; at < text.size(); ++at) {
    if (!velm_base::is_utf8_continuation(text[at])) {
      if (chars == index) return at;
      ++chars;
    }
  }
  return text.size();
}

std::uint32_t cluster_snap_down(std::string_view text, std::uint32_t index) {
  const auto [byte, at] = locate(text, index);
  // Both ends are boundaries by definition, so no iterator is needed; this also covers empty text.
  if (byte == 0 || byte == text.size()) return at;
  const ClusterCursor cursor(text);
  if (ubrk_isBoundary(cursor.get(), static_cast<std::int32_t>(byte))) return at;
  const std::int32_t before = ubrk_preceding(cursor.get(), static_cast<std::int32_t>(byte));
  // Steps back by chars, not bytes. With "e", a combining accent and "a", index 1 lies inside the
  // first cluster; the boundary before it is byte 0, one char back, so the result is 0.
  return at - chars_between(text, static_cast<std::size_t>(before), byte);
}

std::uint32_t cluster_snap_up(std::string_view text, std::uint32_t index) {
  const auto [byte, at] = locate(text, index);
  if (byte == 0 || byte == text.size()) return at;
  const ClusterCursor cursor(text);
  if (ubrk_isBoundary(cursor.get(), static_cast<std::int32_t>(byte))) return at;
  const std::int32_t after = ubrk_following(cursor.get(), static_cast<std::int32_t>(byte));
  // In the same text, index 1 is byte 1 and the next boundary is byte 3. One char lies between
  // them, so the result is 2.
  return at + chars_between(text, byte, static_cast<std::size_t>(after));
}

std::uint32_t cluster_before(std::string_view text, std::uint32_t index) {
  const auto [byte, at] = locate(text, index);
  // Unlike cluster_snap_down, an index already on a boundary still moves to the one before it;
  // only the start stays put.
  if (byte == 0) return 0;
  const ClusterCursor cursor(text);
  const std::int32_t before = ubrk_preceding(cursor.get(), static_cast<std::int32_t>(byte));
  return at - chars_between(text, static_cast<std::size_t>(before), byte);
}

std::uint32_t cluster_after(std::string_view text, std::uint32_t index) {
  const auto [byte, at] = locate(text, index);
  // At the end there is nothing to step over. Elsewhere the result is strictly greater than the
  // index, even when that is a boundary.
  if (byte == text.size()) return at;
  const ClusterCursor cursor(text);
  const std::int32_t after = ubrk_following(cursor.get(), static_cast<std::int32_t>(byte));
  return at + chars_between(text, byte, static_cast<std::size_t>(after));
}

std::string textline_char_range(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (end < start) std::swap(start, end);
  const std::size_t from = textline_byte_offset(text, start);
  // The second search starts at the first offset instead of rescanning the text. The swap above
  // keeps end - start from wrapping around.
  const std::size_t to = from + textline_byte_offset(text.substr(from), end - start);
  return std::string(text.substr(from, to - from));
}

std::string textline_splice(std::string_view text, std::uint32_t start, std::uint32_t end,
                            std::string_view insert) {
  if (end < start) std::swap(start, end);
  const std::size_t from = textline_byte_offset(text, start);
  const std::size_t to = from + textline_byte_offset(text.substr(from), end - start);
  std::string out;
  // The exact final length, so the three appends need no further allocation. Replacing [1, 3) of
  // "abcd" by "X" gives "aXd".
  out.reserve(from + insert.size() + (text.size() - to));
  out.append(text.substr(0, from));
  out.append(insert);
  out.append(text.substr(to));
  return out;
}

std::uint32_t snap_down(const std::vector<std::uint32_t>& boundaries, std::uint32_t index) noexcept {
  // Finds the first boundary above the index, so the one before it is the answer: in {0, 2, 5},
  // index 4 finds 5 and returns 2. An empty list gives 0.
  const auto it = std::upper_bound(boundaries.begin(), boundaries.end(), index);
  return it == boundaries.begin() ? 0 : *(it - 1);
}

std::uint32_t snap_up(const std::vector<std::uint32_t>& boundaries, std::uint32_t index) noexcept {
  // Finds the first boundary not below the index: in {0, 2, 5}, index 2 stays 2, 3 becomes 5, and
  // 9 falls back to the last, 5.
  const auto it = std::lower_bound(boundaries.begin(), boundaries.end(), index);
  if (it == boundaries.end()) return boundaries.empty() ? 0 : boundaries.back();
  return *it;
}

}  // namespace dedi_rareravu

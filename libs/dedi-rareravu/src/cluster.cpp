#include "dedi_rareravu/cluster.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "velm_base/fatal.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace dedi_rareravu {
namespace {

bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct BreakIteratorClose {
  void operator()(UBreakIterator* it) const noexcept { ubrk_close(it); }
};
using BreakIteratorPtr = std::unique_ptr<UBreakIterator, BreakIteratorClose>;

struct UTextClose {
  void operator()(UText* text) const noexcept { utext_close(text); }
};

// Opening a character break iterator loads its rules; cloning the one opened
// at first use is far cheaper, which matters to per-frame layout.
BreakIteratorPtr clone_cluster_iterator() {
  static std::once_flag once;
  static UBreakIterator* prototype = nullptr;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    prototype = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) velm_base::fatal(std::string("grapheme cluster iterator: ") + u_errorName(status));
  });
  UErrorCode status = U_ZERO_ERROR;
  BreakIteratorPtr clone(ubrk_clone(prototype, &status));
  if (U_FAILURE(status))
    velm_base::fatal(std::string("grapheme cluster iterator clone: ") + u_errorName(status));
  return clone;
}

std::vector<std::uint32_t> clusters_of_valid(std::string_view text) {
  std::vector<std::uint32_t> out;
  out.push_back(0);
  if (text.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextClose> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
  if (U_FAILURE(status)) velm_base::fatal(std::string("grapheme clusters: ") + u_errorName(status));
  BreakIteratorPtr it = clone_cluster_iterator();
  ubrk_setUText(it.get(), utext.get(), &status);
  if (U_FAILURE(status)) velm_base::fatal(std::string("grapheme clusters: ") + u_errorName(status));
  // Boundaries come as byte offsets; count chars between them as we go.
  std::size_t byte = 0;
  std::uint32_t chars = 0;
  for (std::int32_t next = ubrk_next(it.get()); next != UBRK_DONE; next = ubrk_next(it.get())) {
    const auto stop = static_cast<std::size_t>(next);
    for (; byte < stop; ++byte) {
      if (!is_continuation(text[byte])) ++chars;
    }
    if (chars > out.back()) out.push_back(chars);
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> grapheme_clusters(std::string_view text) {
  if (velm_base::is_valid_utf8(text)) return clusters_of_valid(text);
  return clusters_of_valid(velm_base::to_utf8_lossy(text));
}

std::uint32_t textline_char_count(std::string_view text) noexcept {
  std::uint32_t n = 0;
  for (const char c : text) {
    if (!is_continuation(c)) ++n;
  }
  return n;
}

std::size_t textline_byte_offset(std::string_view text, std::uint32_t index) noexcept {
  std::uint32_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_continuation(text[at])) {
      if (chars == index) return at;
      ++chars;
    }
  }
  return text.size();
}

std::string textline_char_range(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (end < start) std::swap(start, end);
  const std::size_t from = textline_byte_offset(text, start);
  const std::size_t to = from + textline_byte_offset(text.substr(from), end - start);
  return std::string(text.substr(from, to - from));
}

std::string textline_splice(std::string_view text, std::uint32_t start, std::uint32_t end,
                            std::string_view insert) {
  if (end < start) std::swap(start, end);
  const std::size_t from = textline_byte_offset(text, start);
  const std::size_t to = from + textline_byte_offset(text.substr(from), end - start);
  std::string out;
  out.reserve(from + insert.size() + (text.size() - to));
  out.append(text.substr(0, from));
  out.append(insert);
  out.append(text.substr(to));
  return out;
}

std::uint32_t snap_down(const std::vector<std::uint32_t>& boundaries, std::uint32_t index) noexcept {
  const auto it = std::upper_bound(boundaries.begin(), boundaries.end(), index);
  return it == boundaries.begin() ? 0 : *(it - 1);
}

std::uint32_t snap_up(const std::vector<std::uint32_t>& boundaries, std::uint32_t index) noexcept {
  const auto it = std::lower_bound(boundaries.begin(), boundaries.end(), index);
  if (it == boundaries.end()) return boundaries.empty() ? 0 : boundaries.back();
  return *it;
}

}  // namespace dedi_rareravu

/*
 * Holds the list logic of a combo box as functions that take a state and return a new one: moving
 * the highlight, scrolling, filtering rows and gathering typed characters for type-ahead.
 * Filtering and type-ahead both lower their text through combo_lower, so they agree on case.
 * type_ahead_key decides whether the earlier typing still counts and leaves the appending to
 * type_ahead_push.
 */
#include "dozu_du/combo.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "velm_base/hex.hpp"
#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"

namespace dozu_du {
namespace {

std::uint64_t max_scroll(std::uint64_t page, std::uint64_t count) { return count > page ? count - page : 0; }

std::uint64_t add_clamped(std::uint64_t base, std::int64_t delta, std::uint64_t top) {
  if (delta < 0) {
    // Negating the lowest 64-bit value would overflow, so one is added before the negation and
    // again after the cast: -5 becomes 4, then 5.
    const auto back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    return back >= base ? 0 : std::min(base - back, top);
  }
  const auto forward = static_cast<std::uint64_t>(delta);
  // Comparing with the room left instead of adding first keeps the sum from wrapping; base >= top
  // is tested first so that top - base cannot wrap either.
  return base >= top || forward >= top - base ? top : base + forward;
}

// Removes the last scalar value of valid UTF-8 text (or its last byte when
// the text is not valid there).
void drop_last_character(std::string& text) {
  if (text.empty()) return;
  const std::size_t at = velm_base::utf8_sequence_start(text, text.size() - 1);
  const auto decoded = velm_base::decode_utf8_at(text, at);
  text.erase(decoded && at + decoded->length == text.size() ? at : text.size() - 1);
}

}  // namespace

std::string combo_lower(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

ComboListState combo_move_highlight(const ComboListState& state, std::int32_t step, std::uint64_t page,
                                    std::uint64_t count) {
  if (count == 0) return state;
  ComboListState out = state;
  // No highlight counts as row 0, so a step of 1 from nothing lands on row 1. Steps stop at the
  // first and last row and do not wrap round.
  const std::uint64_t h = add_clamped(state.highlight.value_or(0), step, count - 1);
  const std::uint64_t top = max_scroll(page, count);
  std::uint64_t s = std::min(state.scroll, top);
  if (h < s) {
    s = h;
  } else if (page > 0 && h - s >= page) {
    // Scrolls just far enough to make the highlight the last visible row: with page 5, scroll 3
    // and highlight 8 the scroll becomes 4, showing rows 4 to 8.
    s = std::min(top, h - page + 1);
  }
  out.highlight = h;
  out.scroll = s;
  return out;
}

ComboListState combo_scroll_by(const ComboListState& state, std::int32_t rows, std::uint64_t page,
                               std::uint64_t count) {
  ComboListState out = state;
  // The highlight stays where it is, even when it scrolls out of view.
  out.scroll = add_clamped(state.scroll, rows, max_scroll(page, count));
  return out;
}

std::vector<std::size_t> combo_filter(std::span<const std::string_view> rows, std::string_view query) {
  const std::string q = combo_lower(query);
  std::vector<std::size_t> out;
  if (q.empty()) {
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(i);
    return out;
  }
  // Rows that hold the query past their start wait here, so rows that begin with it come first;
  // both groups keep the row order.
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string row = combo_lower(rows[i]);
    const std::size_t found = row.find(q);
    if (found == 0) {
      out.push_back(i);
    } else if (found != std::string::npos) {
      inside.push_back(i);
    }
  }
  out.insert(out.end(), inside.begin(), inside.end());
  return out;
}

TypeAhead type_ahead_new(std::string_view text, std::uint64_t now_ms) {
  return {combo_lower(text), std::string(text), now_ms};
}

TypeAhead type_ahead_key(const TypeAhead& state, char32_t character, std::uint64_t now_ms) {
  // A clock that went backwards counts as no time passed.
  const std::uint64_t elapsed = now_ms >= state.last_key_ms ? now_ms - state.last_key_ms : 0;
  // A key exactly at the timeout still extends the text; a later one starts from empty strings.
  TypeAhead base = elapsed <= kTypeAheadTimeoutMs ? state : TypeAhead{{}, {}, state.last_key_ms};
  return type_ahead_push(base, character, now_ms);
}

TypeAhead type_ahead_push(const TypeAhead& state, char32_t character, std::uint64_t now_ms) {
  TypeAhead out = state;
  std::string typed;
  velm_base::append_utf8(typed, character);
  // Only the new character is lowered, so case rules that depend on neighbouring letters do not
  // see what was typed before it.
  out.lowered += combo_lower(typed);
  out.typed += typed;
  out.last_key_ms = now_ms;
  return out;
}

TypeAhead type_ahead_backspace(const TypeAhead& state) {
  TypeAhead out = state;
  drop_last_character(out.lowered);
  drop_last_character(out.typed);
  return out;
}

std::optional<std::string> type_ahead_hex(const TypeAhead& state) {
  // The size counts bytes, which is enough because hex digits are ASCII. "ff8800" gives "FF8800";
  // five digits or a leading # give nothing.
  if (state.lowered.size() != 6 || !std::ranges::all_of(state.lowered, velm_base::is_hex_digit))
    return std::nullopt;
  std::string out = state.lowered;
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace dozu_du

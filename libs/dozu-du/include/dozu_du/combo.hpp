#pragma once
// The list arithmetic of an open combo: moving the highlight with scrolling
// that keeps a page filled, filtering rows by a search text, and the
// type-ahead buffer with which typing jumps to a row. The host owns the
// state, builds the rows and paints them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dozu_du {

struct ComboListState {
  std::optional<std::uint64_t> highlight;
  std::uint64_t scroll = 0;            // first row shown
  std::array<std::uint8_t, 2> kind{};  // which list is open; the host's
  bool operator==(const ComboListState&) const = default;
};

// Moves the highlight by `step` rows (kept in the list) and scrolls as
// little as shows it while the last page stays full.
ComboListState combo_move_highlight(const ComboListState& state, std::int32_t step, std::uint64_t page,
                                    std::uint64_t count);
ComboListState combo_scroll_by(const ComboListState& state, std::int32_t rows, std::uint64_t page,
                               std::uint64_t count);
// Indexes of the rows that start with the query, then of those that contain
// it elsewhere, both in row order; letter case ignored. An empty query keeps
// every row.
std::vector<std::size_t> combo_filter(std::span<const std::string_view> rows, std::string_view query);

struct TypeAhead {
  std::string lowered;  // what was typed, lower-cased
  std::string typed;    // what was typed, as typed
  std::uint64_t last_key_ms = 0;
  bool operator==(const TypeAhead&) const = default;
};

// Keys more than this far apart start a new prefix.
inline constexpr std::uint64_t kTypeAheadTimeoutMs = 1000;

TypeAhead type_ahead_new(std::string_view text, std::uint64_t now_ms);
// Appends the key, first emptying the buffer when the previous key is more
// than a second old.
TypeAhead type_ahead_key(const TypeAhead& state, char32_t character, std::uint64_t now_ms);
TypeAhead type_ahead_push(const TypeAhead& state, char32_t character, std::uint64_t now_ms);
TypeAhead type_ahead_backspace(const TypeAhead& state);
// The typed text as a six-digit colour code in upper case, when it is one.
std::optional<std::string> type_ahead_hex(const TypeAhead& state);

// Full Unicode lower-casing (one character may become several).
std::string combo_lower(std::string_view text);

}  // namespace dozu_du

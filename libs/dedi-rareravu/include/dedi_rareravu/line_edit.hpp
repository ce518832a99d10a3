#pragma once
// The one-line edit value behind every text input: text, selection and caret
// on grapheme-cluster boundaries, input-method composition, undo and redo
// with typing groups, a length limit and an input filter. Operations take the
// value and leave the new one in its place; none fails. The value is plain
// owned data: copying it copies its history.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedi_rareravu/input_filter.hpp"

namespace dedi_rareravu {

// No field holds more chars than this, whatever its own limit.
inline constexpr std::uint32_t kLineEditMaxChars = 100000;

// The undo and redo lists together keep at most this many bytes of snapshot
// text; older entries (never the constructed state) give way first.
inline constexpr std::size_t kLineEditHistoryBytes = 8u << 20;

// Typed edits within this long of the previous one, and of the group's
// first, join one undo step.
inline constexpr std::uint64_t kTypingPauseMs = 1000;
inline constexpr std::uint64_t kTypingGroupMs = 30000;

enum class SelectMode : std::uint8_t { Char = 0, Word = 1, All = 2 };

enum class CaretMove : std::uint8_t { Left = 0, Right = 1, WordLeft = 2, WordRight = 3, Home = 4, End = 5 };

// A pair of char indexes [start, end).
struct CharSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const CharSpan&) const = default;
};

struct EditSnapshot {
  std::string text;
  std::uint32_t caret = 0;
  bool operator==(const EditSnapshot&) const = default;
};

// Which run of deletions the latest recorded edit belongs to: holding a delete
// key makes one undo step, not one per character.
enum class DeleteRun : std::uint8_t { None = 0, Backward = 1, Forward = 2 };

struct LineEdit {
  std::string text;  // always well-formed UTF-8
  std::uint32_t anchor = 0;
  std::uint32_t caret = 0;
  std::optional<CharSpan> preedit;
  // What a composition that began over a selection replaced; given back when
  // the composition is cancelled.
  std::string preedit_replaced;
  SelectMode select_mode = SelectMode::Char;
  CharSpan anchor_word;
  std::uint64_t revision = 0;
  std::vector<EditSnapshot> undo;  // never empty; the first entry is the constructed state
  std::vector<EditSnapshot> redo;  // most recently undone last
  bool group_open = false;
  std::uint64_t group_start_ms = 0;
  std::uint64_t last_edit_ms = 0;
  DeleteRun delete_run = DeleteRun::None;
  std::optional<std::uint32_t> max_chars;
  InputFilter filter = PlainFilter{};
  bool truncated = false;

  bool has_selection() const noexcept { return anchor != caret; }
  CharSpan selection() const noexcept {
    return anchor < caret ? CharSpan{anchor, caret} : CharSpan{caret, anchor};
  }
};

// A new value holding `text` (ill-formed UTF-8 repaired, cut to the ceiling),
// caret at its end, one history entry.
LineEdit textline_new(std::string_view text);

// min(max_chars, ceiling).
std::uint32_t textline_effective_limit(const LineEdit& edit) noexcept;

// The one operation that records history: replaces chars [a, b) by the
// filtered, limited insert. Keyboard text passes the time so that quick
// typing becomes one undo step; every other edit passes none.
void textline_replace_range(LineEdit& edit, std::uint32_t a, std::uint32_t b, std::string_view insert,
                            std::optional<std::uint64_t> time_ms = std::nullopt);

// Typed or committed text over the composition or else the selection.
void textline_insert_text(LineEdit& edit, std::string_view insert);

// Shows or updates the input-method composition; `cursor` counts chars into
// the composition. An empty composition cancels it.
void textline_set_preedit(LineEdit& edit, std::string_view composition, std::uint32_t cursor);

// Keeps the composition as typed text.
void textline_end_preedit(LineEdit& edit);

void textline_delete_backward(LineEdit& edit, bool by_word);
void textline_delete_forward(LineEdit& edit, bool by_word);

void textline_move_caret(LineEdit& edit, CaretMove unit, bool extend);
void textline_move_caret_to(LineEdit& edit, std::uint32_t index, bool extend);
void textline_set_caret(LineEdit& edit, std::uint32_t index);
void textline_select_all(LineEdit& edit);
void textline_select_all_or_end(LineEdit& edit, bool at_end);

// Pointer press: clicks 0 single, 1 double (word), 2 or more triple (all).
void textline_click_at(LineEdit& edit, std::uint32_t index, std::uint8_t clicks);
void textline_drag_to(LineEdit& edit, std::uint32_t index);

void textline_undo(LineEdit& edit);
void textline_redo(LineEdit& edit);

// The word or whitespace run at an index, widened to cluster boundaries.
CharSpan textline_word_range_at(std::string_view text, std::uint32_t index);

// (the kept part of the insert, whether it was cut) so that replacing
// [start, end) of `text` by it stays within `max_chars` (and the ceiling).
std::pair<std::string, bool> textline_limit_insert(std::optional<std::uint32_t> max_chars,
                                                   std::string_view text, std::uint32_t start,
                                                   std::uint32_t end, std::string_view insert);

// The selected chars (empty without a selection).
std::string textline_selected_text(const LineEdit& edit);

}  // namespace dedi_rareravu

// Caret movement, pointer selection, word ranges and deletion.
#include <algorithm>
#include <optional>

#include "dedi_rareravu/cluster.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "line_edit_internal.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"
#include "velm_text/word.hpp"

namespace dedi_rareravu {
namespace {

using velm_text::WordKind;
using velm_text::WordSegment;

// Segment starts depend only on the two chars either side, so they can be
// read from a window of the text around the caret: a start inside a window
// (not at its first char) is a start of the whole text. Windows grow until
// they find one or reach the text's edge.
constexpr std::uint32_t kWordWindow = 64;

// Start of the last segment starting before the caret (0 if none).
std::uint32_t word_start_before(std::string_view text, std::uint32_t caret) {
  for (std::uint32_t window = kWordWindow;; window *= 2) {
    const std::uint32_t from = caret > window ? caret - window : 0;
    const std::string part = textline_char_range(text, from, caret);
    std::optional<std::uint32_t> found;
    for (const WordSegment& segment : velm_text::find_word_boundaries(part)) {
      if (segment.start > 0 || from == 0) found = from + segment.start;
    }
    if (found) return *found;
    if (from == 0) return 0;
  }
}

// End, trailing whitespace included, of the first segment ending after the
// caret: the first segment start after it (the char count if none).
std::uint32_t word_end_after(std::string_view text, std::uint32_t caret) {
  const std::uint32_t from = caret > 0 ? caret - 1 : 0;
  for (std::uint32_t window = kWordWindow;; window *= 2) {
    const std::string part = textline_char_range(text, from, caret + window);
    const std::uint32_t part_count = textline_char_count(part);
    for (const WordSegment& segment : velm_text::find_word_boundaries(part)) {
      if (segment.start > 0 && from + segment.start > caret) return from + segment.start;
    }
    if (part_count < caret + window - from) return from + part_count;
  }
}

bool white_at(std::string_view text, std::size_t byte) {
  const auto scalar = velm_base::decode_utf8_at(text, byte);
  return scalar && velm_base::is_unicode_white_space(scalar->value);
}

std::size_t previous_char(std::string_view text, std::size_t byte) {
  return velm_base::utf8_sequence_start(text, byte - 1);
}

std::size_t next_char(std::string_view text, std::size_t byte) {
  const auto scalar = velm_base::decode_utf8_at(text, byte);
  return byte + (scalar ? scalar->length : 1);
}

// The run of white space around char `i` (or the one ending just before
// it); (i, i) when neither char is white space.
CharSpan white_run_at(std::string_view text, std::uint32_t i) {
  std::size_t byte = textline_byte_offset(text, i);
  std::uint32_t at = i;
  if (!white_at(text, byte)) {
    if (i == 0 || !white_at(text, previous_char(text, byte))) return {i, i};
    byte = previous_char(text, byte);
    at = i - 1;
  }
  std::size_t start_byte = byte;
  std::uint32_t start = at;
  while (start > 0 && white_at(text, previous_char(text, start_byte))) {
    start_byte = previous_char(text, start_byte);
    --start;
  }
  std::size_t end_byte = next_char(text, byte);
  std::uint32_t end = at + 1;
  while (end_byte < text.size() && white_at(text, end_byte)) {
    end_byte = next_char(text, end_byte);
    ++end;
  }
  return {start, end};
}

// The segment holding char `i` (the last one when `i` is the end), read from
// a window around it that grows until the segment lies inside, away from the
// window's edges where a segment could be cut.
std::optional<WordSegment> segment_at(std::string_view text, std::uint32_t i, std::uint32_t count) {
  for (std::uint32_t window = kWordWindow;; window *= 2) {
    const std::uint32_t from = i > window ? i - window : 0;
    const std::uint32_t to = count - i > window ? i + window : count;
    const std::vector<WordSegment> segments =
        velm_text::find_word_boundaries(textline_char_range(text, from, to));
    if (segments.empty()) return std::nullopt;
    const std::uint32_t at = i - from;
    const auto holder = std::find_if(segments.begin(), segments.end(),
                                     [&](const WordSegment& s) { return s.start <= at && at < s.end; });
    const WordSegment& segment = holder == segments.end() ? segments.back() : *holder;
    const bool whole_start = segment.start > 0 || from == 0;
    const bool whole_end = segment.end < to - from || to == count;
    if (whole_start && whole_end) {
      return WordSegment{from + segment.start, from + segment.word_end, from + segment.end, segment.kind};
    }
  }
}

CharSpan word_segment_at(std::string_view text, std::uint32_t index) {
  const std::uint32_t count = textline_char_count(text);
  const std::uint32_t i = std::min(index, count);
  const std::optional<WordSegment> segment = segment_at(text, i, count);
  if (!segment) return {0, 0};
  if ((segment->kind == WordKind::Word || segment->kind == WordKind::Punct) && i <= segment->word_end &&
      segment->word_end > segment->start) {
    return {segment->start, segment->word_end};
  }
  return white_run_at(text, i);
}

void move_to(LineEdit& edit, std::uint32_t position, bool extend) {
  detail::set_selection(edit, extend ? edit.anchor : position, position);
  edit.select_mode = SelectMode::Char;
}

}  // namespace

CharSpan textline_word_range_at(std::string_view text, std::uint32_t index) {
  const std::string valid = detail::well_formed(text);
  const CharSpan word = word_segment_at(valid, index);
  // Word segments can end inside a cluster (a letter before a variation
  // selector); the selection keeps to whole clusters.
  return {cluster_snap_down(valid, word.start), cluster_snap_up(valid, word.end)};
}

void textline_move_caret(LineEdit& edit, CaretMove unit, bool extend) {
  const std::string_view text = edit.text;
  const std::uint32_t count = textline_char_count(text);
  const std::uint32_t caret = std::min(edit.caret, count);
  const CharSpan selection = edit.selection();
  const bool collapse = edit.has_selection() && !extend;
  std::uint32_t position = 0;
  switch (unit) {
    case CaretMove::Left:
      position = collapse ? cluster_snap_down(text, selection.start) : cluster_before(text, caret);
      break;
    case CaretMove::Right:
      position = collapse ? cluster_snap_up(text, selection.end) : cluster_after(text, caret);
      break;
    case CaretMove::WordLeft:
      position = cluster_snap_down(text, word_start_before(text, caret));
      break;
    case CaretMove::WordRight:
      // Rightward targets round up so that a word ending inside a cluster
      // still moves the caret.
      position = cluster_snap_up(text, word_end_after(text, caret));
      break;
    case CaretMove::Home:
      position = 0;
      break;
    case CaretMove::End:
      position = count;
      break;
  }
  move_to(edit, position, extend);
}

void textline_move_caret_to(LineEdit& edit, std::uint32_t index, bool extend) {
  move_to(edit, cluster_snap_down(edit.text, index), extend);
}

void textline_set_caret(LineEdit& edit, std::uint32_t index) { textline_move_caret_to(edit, index, false); }

void textline_select_all(LineEdit& edit) {
  detail::set_selection(edit, 0, textline_char_count(edit.text));
  edit.select_mode = SelectMode::All;
}

void textline_select_all_or_end(LineEdit& edit, bool at_end) {
  if (!at_end) {
    textline_select_all(edit);
    return;
  }
  const std::uint32_t end = textline_char_count(edit.text);
  detail::set_selection(edit, end, end);
  edit.select_mode = SelectMode::Char;
}

void textline_click_at(LineEdit& edit, std::uint32_t index, std::uint8_t clicks) {
  if (clicks >= 2) {
    textline_select_all(edit);
    return;
  }
  if (clicks == 1) {
    const CharSpan word = textline_word_range_at(edit.text, index);
    detail::set_selection(edit, word.start, word.end);
    edit.select_mode = SelectMode::Word;
    edit.anchor_word = word;
    return;
  }
  textline_move_caret_to(edit, index, false);
}

void textline_drag_to(LineEdit& edit, std::uint32_t index) {
  if (edit.select_mode == SelectMode::All) return;
  const std::uint32_t p = cluster_snap_down(edit.text, index);
  if (edit.select_mode == SelectMode::Char) {
    detail::set_selection(edit, edit.anchor, p);
    return;
  }
  // A cancelled composition keeps the mode but may have shortened the text
  // under the word the double click chose.
  const CharSpan anchor_word{cluster_snap_down(edit.text, edit.anchor_word.start),
                             cluster_snap_down(edit.text, edit.anchor_word.end)};
  const CharSpan word = textline_word_range_at(edit.text, p);
  if (p < anchor_word.start) {
    detail::set_selection(edit, anchor_word.end, word.start);
  } else {
    detail::set_selection(edit, anchor_word.start, std::max(word.end, anchor_word.end));
  }
}

namespace {

// The selection, else one cluster or one word on the given side of the caret.
void delete_at_caret(LineEdit& edit, bool by_word, bool forward) {
  if (edit.preedit) textline_end_preedit(edit);
  if (edit.has_selection()) {
    const CharSpan selection = edit.selection();
    textline_replace_range(edit, selection.start, selection.end, "");
    return;
  }
  const std::string_view text = edit.text;
  const std::uint32_t caret = std::min(edit.caret, textline_char_count(text));
  if (forward) {
    const std::uint32_t to =
        by_word ? cluster_snap_up(text, word_end_after(text, caret)) : cluster_after(text, caret);
    detail::record_replace(edit, caret, to, "", std::nullopt, DeleteRun::Forward);
  } else {
    const std::uint32_t from =
        by_word ? cluster_snap_down(text, word_start_before(text, caret)) : cluster_before(text, caret);
    detail::record_replace(edit, from, caret, "", std::nullopt, DeleteRun::Backward);
  }
}

}  // namespace

void textline_delete_backward(LineEdit& edit, bool by_word) { delete_at_caret(edit, by_word, false); }

void textline_delete_forward(LineEdit& edit, bool by_word) { delete_at_caret(edit, by_word, true); }

}  // namespace dedi_rareravu

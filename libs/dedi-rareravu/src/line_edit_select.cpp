// Caret movement, pointer selection, word ranges and deletion.
#include <algorithm>

#include "dedi_rareravu/cluster.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "line_edit_internal.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "velm_text/word.hpp"

namespace dedi_rareravu {
namespace {

using velm_text::WordKind;
using velm_text::WordSegment;

std::uint32_t boundary_before(const std::vector<std::uint32_t>& bounds, std::uint32_t caret) {
  const auto it = std::lower_bound(bounds.begin(), bounds.end(), caret);
  return it == bounds.begin() ? 0 : *(it - 1);
}

std::uint32_t boundary_after(const std::vector<std::uint32_t>& bounds, std::uint32_t caret) {
  const auto it = std::upper_bound(bounds.begin(), bounds.end(), caret);
  return it == bounds.end() ? bounds.back() : *it;
}

// Start of the last segment starting before the caret (0 if none).
std::uint32_t word_start_before(std::string_view text, std::uint32_t caret) {
  std::uint32_t target = 0;
  for (const WordSegment& segment : velm_text::find_word_boundaries(text)) {
    if (segment.start >= caret) break;
    target = segment.start;
  }
  return target;
}

// End, trailing whitespace included, of the first segment ending after the
// caret (the char count if none).
std::uint32_t word_end_after(std::string_view text, std::uint32_t caret, std::uint32_t count) {
  for (const WordSegment& segment : velm_text::find_word_boundaries(text)) {
    if (segment.end > caret) return segment.end;
  }
  return count;
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const auto scalar = velm_base::decode_utf8_at(text, at)) {
      out.push_back(scalar->value);
      at += scalar->length;
    } else {
      out.push_back(U'\uFFFD');
      ++at;
    }
  }
  return out;
}

CharSpan word_segment_at(std::string_view text, std::uint32_t index) {
  const std::vector<WordSegment> segments = velm_text::find_word_boundaries(text);
  if (segments.empty()) return {0, 0};
  const std::uint32_t i = std::min(index, segments.back().end);
  const auto holder = std::find_if(segments.begin(), segments.end(),
                                   [&](const WordSegment& s) { return s.start <= i && i < s.end; });
  const WordSegment& segment = holder == segments.end() ? segments.back() : *holder;
  if ((segment.kind == WordKind::Word || segment.kind == WordKind::Punct) && i <= segment.word_end &&
      segment.word_end > segment.start) {
    return {segment.start, segment.word_end};
  }
  const std::vector<char32_t> chars = decode(text);
  const auto n = static_cast<std::uint32_t>(chars.size());
  auto white = [&](std::uint32_t at) { return at < n && velm_base::is_unicode_white_space(chars[at]); };
  std::uint32_t at = 0;
  if (white(i)) {
    at = i;
  } else if (i > 0 && white(i - 1)) {
    at = i - 1;
  } else {
    return {i, i};
  }
  std::uint32_t start = at;
  while (start > 0 && white(start - 1)) --start;
  std::uint32_t end = at + 1;
  while (white(end)) ++end;
  return {start, end};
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
  const std::vector<std::uint32_t> bounds = grapheme_clusters(valid);
  return {snap_down(bounds, word.start), snap_up(bounds, word.end)};
}

void textline_move_caret(LineEdit& edit, CaretMove unit, bool extend) {
  const std::vector<std::uint32_t> bounds = grapheme_clusters(edit.text);
  const std::uint32_t count = bounds.back();
  const std::uint32_t caret = std::min(edit.caret, count);
  const CharSpan selection = edit.selection();
  std::uint32_t position = 0;
  switch (unit) {
    case CaretMove::Left:
      position = edit.has_selection() && !extend ? snap_down(bounds, selection.start)
                                                 : boundary_before(bounds, caret);
      break;
    case CaretMove::Right:
      position =
          edit.has_selection() && !extend ? snap_up(bounds, selection.end) : boundary_after(bounds, caret);
      break;
    case CaretMove::WordLeft:
      position = snap_down(bounds, word_start_before(edit.text, caret));
      break;
    case CaretMove::WordRight:
      // Rightward targets round up so that a word ending inside a cluster
      // still moves the caret.
      position = snap_up(bounds, word_end_after(edit.text, caret, count));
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
  const std::vector<std::uint32_t> bounds = grapheme_clusters(edit.text);
  move_to(edit, snap_down(bounds, index), extend);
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
  const std::vector<std::uint32_t> bounds = grapheme_clusters(edit.text);
  const std::uint32_t p = snap_down(bounds, index);
  if (edit.select_mode == SelectMode::Char) {
    detail::set_selection(edit, edit.anchor, p);
    return;
  }
  const CharSpan word = textline_word_range_at(edit.text, p);
  if (p < edit.anchor_word.start) {
    detail::set_selection(edit, edit.anchor_word.end, word.start);
  } else {
    detail::set_selection(edit, edit.anchor_word.start, std::max(word.end, edit.anchor_word.end));
  }
}

void textline_delete_backward(LineEdit& edit, bool by_word) {
  if (edit.preedit) textline_end_preedit(edit);
  if (edit.has_selection()) {
    const CharSpan selection = edit.selection();
    textline_replace_range(edit, selection.start, selection.end, "");
    return;
  }
  const std::vector<std::uint32_t> bounds = grapheme_clusters(edit.text);
  const std::uint32_t caret = std::min(edit.caret, bounds.back());
  const std::uint32_t from =
      by_word ? snap_down(bounds, word_start_before(edit.text, caret)) : boundary_before(bounds, caret);
  detail::record_replace(edit, from, caret, "", std::nullopt, DeleteRun::Backward);
}

void textline_delete_forward(LineEdit& edit, bool by_word) {
  if (edit.preedit) textline_end_preedit(edit);
  if (edit.has_selection()) {
    const CharSpan selection = edit.selection();
    textline_replace_range(edit, selection.start, selection.end, "");
    return;
  }
  const std::vector<std::uint32_t> bounds = grapheme_clusters(edit.text);
  const std::uint32_t count = bounds.back();
  const std::uint32_t caret = std::min(edit.caret, count);
  const std::uint32_t to =
      by_word ? snap_up(bounds, word_end_after(edit.text, caret, count)) : boundary_after(bounds, caret);
  detail::record_replace(edit, caret, to, "", std::nullopt, DeleteRun::Forward);
}

}  // namespace dedi_rareravu

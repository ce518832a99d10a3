// The value, its recording path, composition and history.
#include <algorithm>

#include "dedi_rareravu/cluster.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "line_edit_internal.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace dedi_rareravu {
namespace detail {

std::string well_formed(std::string_view text) {
  if (velm_base::is_valid_utf8(text)) return std::string(text);
  return velm_base::to_utf8_lossy(text);
}

void set_selection(LineEdit& edit, std::uint32_t anchor, std::uint32_t caret) {
  if (edit.anchor != anchor || edit.caret != caret) ++edit.revision;
  edit.anchor = anchor;
  edit.caret = caret;
}

}  // namespace detail

namespace {

// Later entries count their snapshot's bookkeeping too, so a long history of
// tiny texts is bounded as well as a short one of large texts.
constexpr std::size_t kHistoryEntries = 1000;

// Saturates at 0, so a time stamp that runs backwards counts as no pause instead of wrapping to a
// huge one.
std::uint64_t elapsed(std::uint64_t later, std::uint64_t earlier) noexcept {
  return later > earlier ? later - earlier : 0;
}

// Keeps the history within its byte and entry budget by dropping the oldest
// recorded states after the constructed one: undoing everything still
// reaches the text the field started with.
void trim_history(LineEdit& edit) {
  std::size_t bytes = 0;
  for (const EditSnapshot& entry : edit.undo) bytes += entry.text.size() + sizeof(EditSnapshot);
  for (const EditSnapshot& entry : edit.redo) bytes += entry.text.size() + sizeof(EditSnapshot);
  std::size_t drop = 0;
  const std::size_t entries = edit.undo.size() + edit.redo.size();
  // Entry 0 is the constructed state and the last one is the current state; stopping at two keeps
  // both, even when a large text alone exceeds the byte budget. Redo entries count towards the
  // budget but are not dropped. With 1003 small undo entries and no redo, three are dropped,
  // starting at index 1.
  while (edit.undo.size() - drop > 2 && (bytes > kLineEditHistoryBytes || entries - drop > kHistoryEntries)) {
    bytes -= edit.undo[1 + drop].text.size() + sizeof(EditSnapshot);
    ++drop;
  }
  if (drop > 0)
    edit.undo.erase(edit.undo.begin() + 1, edit.undo.begin() + 1 + static_cast<std::ptrdiff_t>(drop));
}

// Cuts a text to at most `room` chars at a cluster boundary of its own.
std::string cut_to_chars(std::string_view text, std::uint32_t room) {
  const std::vector<std::uint32_t> bounds = grapheme_clusters(text);
  return std::string(text.substr(0, textline_byte_offset(text, snap_down(bounds, room))));
}

// Drops the composition, giving back what it replaced when it began over a
// selection, which is then selected again.
void cancel_preedit(LineEdit& edit) {
  // The caller must have checked that a composition exists. History needs no change, since a
  // running composition is never recorded.
  const CharSpan span = *edit.preedit;
  const std::uint32_t restored = textline_char_count(edit.preedit_replaced);
  edit.text = textline_splice(edit.text, span.start, span.end, edit.preedit_replaced);
  edit.preedit.reset();
  edit.preedit_replaced.clear();
  ++edit.revision;
  edit.anchor = span.start;
  edit.caret = span.start + restored;
}

}  // namespace

LineEdit textline_new(std::string_view text) {
  LineEdit edit;
  edit.text = detail::well_formed(text);
  if (textline_char_count(edit.text) > kLineEditMaxChars)
    edit.text = cut_to_chars(edit.text, kLineEditMaxChars);
  const std::uint32_t count = textline_char_count(edit.text);
  edit.anchor = count;
  edit.caret = count;
  // The history starts with the initial state and never becomes empty, which lets the other
  // functions read `undo.back()` unchecked.
  edit.undo.push_back(EditSnapshot{edit.text, count});
  return edit;
}

std::uint32_t textline_effective_limit(const LineEdit& edit) noexcept {
  return edit.max_chars ? std::min(*edit.max_chars, kLineEditMaxChars) : kLineEditMaxChars;
}

// The ends may come in either order or lie past the text. Room is what the limit leaves once the
// replaced chars are gone: with limit 10 and 9 chars, replacing 2 to 4 keeps 7, so a 5-char insert
// is cut to at most 3 and the flag is true.
std::pair<std::string, bool> textline_limit_insert(std::optional<std::uint32_t> max_chars,
                                                   std::string_view text, std::uint32_t start,
                                                   std::uint32_t end, std::string_view insert) {
  const std::uint32_t limit = max_chars ? std::min(*max_chars, kLineEditMaxChars) : kLineEditMaxChars;
  const std::uint32_t count = textline_char_count(text);
  const std::uint32_t lo = std::min({start, end, count});
  const std::uint32_t hi = std::min(std::max(start, end), count);
  const std::uint32_t kept = count - (hi - lo);
  // A text already over a lowered limit gets no room; a plain unsigned subtraction would wrap.
  const std::uint32_t room = limit > kept ? limit - kept : 0;
  if (textline_char_count(insert) <= room) return {std::string(insert), false};
  return {cut_to_chars(insert, room), true};
}

namespace detail {

// Repairs, filters and then limits the insert, so chars the filter refuses use up no room. The
// result either becomes a new history entry or overwrites the newest one.
void record_replace(LineEdit& edit, std::uint32_t a, std::uint32_t b, std::string_view insert,
                    std::optional<std::uint64_t> time_ms, DeleteRun run) {
  // This comes back into this function through textline_replace_range, but with the composition
  // already reset, so it recurses only once.
  if (edit.preedit) textline_end_preedit(edit);
  const std::uint32_t count = textline_char_count(edit.text);
  const std::uint32_t lo = std::min({a, b, count});
  const std::uint32_t hi = std::min(std::max(a, b), count);

  std::string admitted = well_formed(insert);
  if (!std::holds_alternative<PlainFilter>(edit.filter)) {
    admitted = textline_filter_input(edit.filter, textline_splice(edit.text, lo, hi, ""), admitted);
  }
  auto [kept, cut] = textline_limit_insert(edit.max_chars, edit.text, lo, hi, admitted);
  edit.truncated = cut;

  std::string next = textline_splice(edit.text, lo, hi, kept);
  const std::vector<std::uint32_t> bounds = grapheme_clusters(next);
  // Inserted chars can merge with the text after them into one cluster, so the caret is snapped
  // against the new text, not the old.
  const std::uint32_t caret = snap_down(bounds, lo + textline_char_count(kept));

  // The recorded state is compared too: a composition kept as typed text
  // leaves text and caret where they were but still has to reach history.
  const bool recorded = edit.undo.back().text == edit.text;
  // An edit that changes nothing keeps the redo entries and the revision. `truncated` is already
  // set by then, so an insert refused for lack of room is still reported.
  if (next == edit.text && caret == edit.caret && edit.anchor == edit.caret && recorded) return;

  // Worked out before text and caret are overwritten below. The caret must still be where the last
  // entry left it, so moving it between two deletions starts a new undo step, as does a change of
  // direction.
  const bool joins_deletion = run != DeleteRun::None && edit.delete_run == run && edit.undo.size() >= 2 &&
                              recorded && !edit.has_selection() && edit.undo.back().caret == edit.caret;
  edit.text = std::move(next);
  edit.anchor = caret;
  edit.caret = caret;
  edit.preedit.reset();
  edit.preedit_replaced.clear();
  edit.select_mode = SelectMode::Char;
  ++edit.revision;
  edit.redo.clear();

  // Two limits apply: the pause since the last edit and the age of the whole group, so steady
  // typing is still split into several undo steps. An edit without a time never joins.
  const bool joins_typing = time_ms && edit.group_open &&
                            elapsed(*time_ms, edit.last_edit_ms) <= kTypingPauseMs &&
                            elapsed(*time_ms, edit.group_start_ms) <= kTypingGroupMs && edit.undo.size() >= 2;
  if (joins_typing || joins_deletion) {
    // Overwriting the newest entry makes the group one step: typing "a", "b", "c" quickly into an
    // empty field leaves "" and "abc", and one undo returns to "". The size checks above keep the
    // constructed state from being overwritten.
    edit.undo.back() = EditSnapshot{edit.text, caret};
  } else {
    edit.undo.push_back(EditSnapshot{edit.text, caret});
    edit.group_open = time_ms.has_value();
    edit.group_start_ms = time_ms.value_or(0);
    trim_history(edit);
  }
  if (!joins_typing && !time_ms) edit.group_open = false;
  edit.last_edit_ms = time_ms.value_or(0);
  edit.delete_run = run;
}

}  // namespace detail

void textline_replace_range(LineEdit& edit, std::uint32_t a, std::uint32_t b, std::string_view insert,
                            std::optional<std::uint64_t> time_ms) {
  detail::record_replace(edit, a, b, insert, time_ms, DeleteRun::None);
}

void textline_insert_text(LineEdit& edit, std::string_view insert) {
  // An empty insert cancels a running composition; without one it does nothing, and a selection
  // stays undeleted.
  if (insert.empty()) {
    if (edit.preedit) cancel_preedit(edit);
    return;
  }
  if (edit.preedit) {
    // The composition's chars are replaced without being recorded first.
    const CharSpan span = *edit.preedit;
    // Cleared before the call, or record_replace would commit the composition as a step of its
    // own. The newest entry still predates the composition, so undo also brings back a selection
    // it replaced.
    edit.preedit.reset();
    edit.preedit_replaced.clear();
    textline_replace_range(edit, span.start, span.end, insert);
    return;
  }
  const CharSpan selection = edit.selection();
  textline_replace_range(edit, selection.start, selection.end, insert);
}

// Puts the composition into the text itself without touching the history; `preedit` marks which
// chars are provisional.
void textline_set_preedit(LineEdit& edit, std::string_view composition, std::uint32_t cursor) {
  if (composition.empty()) {
    if (edit.preedit) cancel_preedit(edit);
    return;
  }
  const std::uint32_t count = textline_char_count(edit.text);
  // The first call replaces the selection, later calls replace the previous composition.
  const CharSpan range = edit.preedit ? *edit.preedit : edit.selection();
  const std::uint32_t lo = std::min(range.start, count);
  const std::uint32_t hi = std::min(range.end, count);
  std::string admitted = detail::well_formed(composition);
  if (!std::holds_alternative<PlainFilter>(edit.filter)) {
    admitted = textline_filter_input(edit.filter, textline_splice(edit.text, lo, hi, ""), admitted);
  }
  auto [kept, cut] = textline_limit_insert(edit.max_chars, edit.text, lo, hi, admitted);
  edit.truncated = cut;
  if (kept.empty()) {
    if (edit.preedit) cancel_preedit(edit);
    return;
  }
  // Saved on the first call only; later the range holds the earlier composition, not the user's
  // text.
  if (!edit.preedit) edit.preedit_replaced = textline_char_range(edit.text, lo, hi);
  edit.text = textline_splice(edit.text, lo, hi, kept);
  const std::uint32_t n = textline_char_count(kept);
  edit.preedit = CharSpan{lo, lo + n};
  // `cursor` counts chars within the composition and is clamped to its length: at start 4 with 3
  // chars kept, a cursor of 9 gives 7, then snapped to a cluster.
  const std::uint32_t at = snap_down(grapheme_clusters(edit.text), lo + std::min(n, cursor));
  edit.anchor = at;
  edit.caret = at;
  edit.select_mode = SelectMode::Char;
  ++edit.revision;
}

void textline_end_preedit(LineEdit& edit) {
  if (!edit.preedit) return;
  const CharSpan span = *edit.preedit;
  const std::string composed = textline_char_range(edit.text, span.start, span.end);
  edit.preedit.reset();
  edit.preedit_replaced.clear();
  // The text is replaced by itself. It still reaches history because the newest entry lacks the
  // composed chars, and with no time given it becomes its own undo step.
  textline_replace_range(edit, span.start, span.end, composed);
}

namespace {

void restore(LineEdit& edit, const EditSnapshot& snapshot) {
  edit.text = snapshot.text;
  edit.anchor = snapshot.caret;
  edit.caret = snapshot.caret;
  edit.preedit.reset();
  edit.preedit_replaced.clear();
  edit.select_mode = SelectMode::Char;
  // Closing the group and the deletion run makes the next edit add an entry instead of overwriting
  // the restored one.
  edit.group_open = false;
  edit.delete_run = DeleteRun::None;
  edit.truncated = false;
  ++edit.revision;
}

}  // namespace

// The newest entry mirrors the current state, so it moves to redo and the one beneath is restored:
// undo A, B, C becomes A, B with C in redo. An unrecorded composition is dropped on the way.
void textline_undo(LineEdit& edit) {
  if (edit.undo.size() <= 1) return;
  edit.redo.push_back(std::move(edit.undo.back()));
  edit.undo.pop_back();
  restore(edit, edit.undo.back());
}

void textline_redo(LineEdit& edit) {
  if (edit.redo.empty()) return;
  edit.undo.push_back(std::move(edit.redo.back()));
  edit.redo.pop_back();
  restore(edit, edit.undo.back());
}

std::string textline_selected_text(const LineEdit& edit) {
  const CharSpan selection = edit.selection();
  return textline_char_range(edit.text, selection.start, selection.end);
}

}  // namespace dedi_rareravu

/*
 * Shows text still being composed as a temporary insertion and swaps it for the final text. Each
 * pre-edit update first takes back the previous insertion, then inserts the new text over the
 * original selection and notes the document generation that results. Commit and cancel start with
 * the same retraction, which needs the saved selection and start, so both clear those only
 * afterwards. Caret and anchor belong to the caller and are rewritten in place.
 */
#include "viewer/doc_state/composition.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>
#include <velm_doc/history.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/doc_state/editing.hpp"

namespace viewer::doc_state {

namespace {

// While it lives, edits keep the redo stack: a provisional insertion must
// not take away what the user could still redo.
class KeepRedoScope {
 public:
  explicit KeepRedoScope(velm_doc::Doc& doc) : doc_(doc), before_(doc.keep_redo) { doc_.keep_redo = true; }
  // Puts back the earlier value rather than false, so a scope opened while the flag was already
  // set leaves it set.
  ~KeepRedoScope() { doc_.keep_redo = before_; }
  KeepRedoScope(const KeepRedoScope&) = delete;
  KeepRedoScope& operator=(const KeepRedoScope&) = delete;

 private:
  velm_doc::Doc& doc_;
  bool before_;
};

// Read at each event, so a running program can be traced by setting it.
bool trace_on() { return velm_base::env_switch_set(velm_base::EnvSwitch::ImeTrace); }

std::string para_for_trace(const velm_doc::Doc& doc, std::size_t para) {
  const std::optional<std::string> text = velm_doc::para_text(doc, para);
  return text ? fmt::format("Some({})", velm_base::debug_quoted(*text)) : "None";
}

std::string optional_for_trace(const std::optional<std::uint64_t>& value) {
  return value ? fmt::format("Some({})", *value) : "None";
}

}  // namespace

void ime_retract(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret) {
  const std::optional<std::uint64_t> taken = std::exchange(ime.provisional_rev, std::nullopt);
  bool dropped = false;
  // The discard runs only if the newest edit is still ours: with 12 recorded and the generation
  // now 13, the text stays, since discarding would hit the other edit. The record is cleared
  // either way, so a second call discards nothing.
  if (taken && *taken == doc.generation) dropped = velm_doc::doc_undo_discard(doc);
  if (trace_on()) {
    if (taken) {
      fmt::print(stderr, "IME-RETRACT provisional_rev={} live={} discard={} para={}\n", *taken,
                 doc.generation, dropped, para_for_trace(doc, caret.para));
    } else {
      fmt::print(stderr, "IME-RETRACT no-provisional live={} para={}\n", doc.generation,
                 para_for_trace(doc, caret.para));
    }
  }
  if (ime.saved_selection) {
    caret = ime.saved_selection->second;
  } else if (ime.provisional) {
    caret = ime.start;
  }
}

bool ime_place(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor,
               std::string_view preedit, const std::optional<velm_doc::RunMarks>& marks) {
  if (preedit.empty()) return ime_cancel(ime, doc, caret, anchor);
  // Taken only on the first update; later the caret has been moved by the provisional text. For a
  // backward selection with anchor at offset 8 and caret at 3, the pair keeps that direction while
  // the start is 3.
  if (!ime.composing()) {
    if (anchor && *anchor != caret) {
      ime.saved_selection = std::pair{*anchor, caret};
      ime.start = std::min(*anchor, caret);
    } else {
      ime.saved_selection.reset();
      ime.start = caret;
    }
    ime.provisional = std::string();
  }
  ime_retract(ime, doc, caret);
  ime.provisional = std::string(preedit);
  // A copy, because the insertion clears the anchor it is given and the saved one is needed again
  // for the next update.
  std::optional<TextPos> range_anchor;
  if (ime.saved_selection) range_anchor = ime.saved_selection->first;
  bool inserted = false;
  {
    const KeepRedoScope keep(doc);
    inserted = insert_text_nfc(doc, caret, range_anchor, preedit, marks);
  }
  anchor.reset();
  // Without an insertion the record stays empty, so the next retraction leaves the history alone.
  if (inserted) ime.provisional_rev = doc.generation;
  if (trace_on()) {
    fmt::print(stderr, "IME-PLACE {} rev={} provisional={} cursor=({}, {}) para={}\n",
               velm_base::debug_quoted(preedit), doc.generation, optional_for_trace(ime.provisional_rev),
               caret.para, caret.offset, para_for_trace(doc, caret.para));
  }
  return true;
}

bool ime_commit(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor,
                std::string_view text, const std::optional<velm_doc::RunMarks>& marks) {
  ime_retract(ime, doc, caret);
  const std::optional<std::pair<TextPos, TextPos>> saved = std::exchange(ime.saved_selection, std::nullopt);
  const std::optional<std::string> provisional = std::exchange(ime.provisional, std::nullopt);
  // The restored anchor makes the insertion replace the original selection; with no composition in
  // progress, the caller's own caret and anchor apply.
  if (saved) {
    anchor = saved->first;
  } else if (provisional) {
    caret = ime.start;
  }
  const bool changed = insert_text_nfc(doc, caret, anchor, text, marks);
  if (trace_on()) {
    fmt::print(stderr, "IME-COMMIT {} changed={} rev={} cursor=({}, {}) para={}\n",
               velm_base::debug_quoted(text), changed, doc.generation, caret.para, caret.offset,
               para_for_trace(doc, caret.para));
  }
  return changed;
}

bool ime_cancel(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor) {
  const bool was_composing = ime.composing();
  ime_retract(ime, doc, caret);
  ime.provisional.reset();
  if (const std::optional<std::pair<TextPos, TextPos>> saved =
          std::exchange(ime.saved_selection, std::nullopt)) {
    anchor = saved->first;
  }
  return was_composing;
}

// Provisional text still in a document stays there, as its generation is forgotten too.
void ime_reset(ImeComposition& ime) { ime = ImeComposition{}; }

}  // namespace viewer::doc_state

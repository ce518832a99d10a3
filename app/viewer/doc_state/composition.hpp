#pragma once
// Input-method composition in the document: the pre-edit text stands in the
// document as a provisional insertion that is taken back, without a trace in
// the history, before the next pre-edit, on cancel and before the commit;
// only the committed text becomes an ordinary undoable insertion.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <velm_doc/doc.hpp>
#include <velm_doc/marks.hpp>

namespace viewer::doc_state {

using velm_doc::TextPos;

struct ImeComposition {
  // The document's edit generation right after the provisional insertion.
  std::optional<std::uint64_t> provisional_rev;
  // Anchor and caret of the selection the composition began over.
  std::optional<std::pair<TextPos, TextPos>> saved_selection;
  // Present exactly while a composition is in progress.
  std::optional<std::string> provisional;
  TextPos start;

  bool composing() const noexcept { return provisional.has_value(); }
};

// A pre-edit update; an empty text ends the composition as a cancel does.
bool ime_place(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor,
               std::string_view preedit, const std::optional<velm_doc::RunMarks>& marks);

// Takes the provisional text back out of the document, unless another edit
// came in after it.
void ime_retract(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret);

// Ends the composition with `text` inserted as one undoable edit; true when
// it was inserted.
bool ime_commit(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor,
                std::string_view text, const std::optional<velm_doc::RunMarks>& marks);

// Ends the composition leaving the document and selection as before it;
// true when one was in progress.
bool ime_cancel(ImeComposition& ime, velm_doc::Doc& doc, TextPos& caret, std::optional<TextPos>& anchor);

// Forgets the composition without touching any document.
void ime_reset(ImeComposition& ime);

}  // namespace viewer::doc_state

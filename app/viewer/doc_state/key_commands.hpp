#pragma once
// One key press or one command on the open document: the command runs
// against the document state, or the key types its text, and the result
// says what the application still has to do (refresh after an edit, bring
// the caret into view, save, zoom, touch the clipboard, show a notice).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <velm_doc/list_types.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/keys/command.hpp"
#include "viewer/keys/key_table.hpp"

namespace viewer::doc_state {

enum class OutcomeCode : std::uint8_t {
  Unchanged,
  Edited,
  CaretMoved,
  Quit,
  OpenFile,
  FindOpen,
  InstallThemeFile,
  InstallUpdate,
  Save,
  SaveAs,
  NewDocument,
  CloseDocument,
  ZoomBy,
  ZoomTo,
  ZoomAuto,
  ScrollPages,
  ScrollToTop,
  ScrollToBottom,
  Copy,  // flag: cut
  Paste,
  ApplyDocDefaults,
  Refused,  // flag: the typed character, else the selection
  NotHandled,
};

struct EditOutcome {
  OutcomeCode code = OutcomeCode::Unchanged;
  bool flag = false;
  float value = 0;
  static constexpr EditOutcome of(OutcomeCode code) noexcept { return {code, false, 0}; }
  bool operator==(const EditOutcome&) const = default;
};

struct KeyOptions {
  // Read when a space may start a list, each time: the setting can change
  // while the program runs.
  std::function<bool()> autoformat_lists = [] { return true; };
};

// `state` is none when no document is open. `text` is what the key produced.
EditOutcome handle_doc_key(DocState* state, const keys::LogicalKey& key, std::optional<std::string_view> text,
                           const keys::Mods& mods, const KeyOptions& options = {});
EditOutcome run_key_command(DocState* state, const keys::Command& command, const KeyOptions& options = {});

// Typed text at the caret, the way a key with text types it.
EditOutcome type_into_document(DocState* state, std::string_view text);

// The value every paragraph from `a` to `b` (either order) gives, or none
// when two differ; `a` equal to `b` asks the one paragraph there.
std::optional<std::int32_t> selection_uniform_value(const velm_doc::Doc& doc, TextPos a, TextPos b,
                                                    const std::function<std::int32_t(std::size_t)>& value);

// What the paragraph dialog opens with over the selection (or the caret's
// paragraph): the effective line value (240 without one), spacing before and
// after, first-line indent less hanging indent, each rounded to whole twips
// and the fallback when the paragraphs differ; and the line rule every
// paragraph shares, if they share one.
struct ParaDialogValues {
  std::int32_t line = 240;
  std::int32_t before = 0;
  std::int32_t after = 0;
  std::int32_t indent = 0;
  std::optional<std::string> line_rule;
  bool operator==(const ParaDialogValues&) const = default;
};
std::optional<ParaDialogValues> para_dialog_values(const DocState& state);

// The list a typed prefix ("1.", "-", "a)", "iv." ...) asks for, or none.
std::optional<velm_doc::ListChoice> list_prefix_choice(std::string_view prefix);

// The font-size ladder in half-points, one step up or down; none past its ends.
std::optional<std::uint32_t> size_ladder_step(std::uint32_t half_points, bool grow);

}  // namespace viewer::doc_state

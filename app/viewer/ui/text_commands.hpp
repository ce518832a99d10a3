#pragma once
// Editing commands and input-method events on any one-line text field (the
// number fields, the find fields, the cell editor, the colour picker's hex
// field). Each returns the edited field, says nothing changed, or says the
// command is not one of the field's; the caller stores the field back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <dedi_rareravu/line_edit.hpp>

#include "viewer/keys/command.hpp"

namespace viewer::ui {

struct TextEdited {
  dedi_rareravu::LineEdit field;
};
struct TextUnchanged {};
struct TextNotHandled {};
using TextEditResult = std::variant<TextEdited, TextUnchanged, TextNotHandled>;

// The system clipboard as the window shell provides it. A failed write is
// ignored by the callers; a failed or empty read gives none.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool set_text(std::string_view text) = 0;
  virtual std::optional<std::string> get_text() = 0;
  // Why the last write or read failed; empty when it did not fail (an
  // empty clipboard reads as none too).
  virtual std::string last_error() const { return {}; }
};

// A character key held with the command modifier: a select-all, copy,
// paste, cut, undo or (with Shift) redo.
std::optional<keys::Command> text_field_shortcut(std::string_view key_text, bool shift);

// Undo, Redo, Copy, Cut, Paste and SelectAll on the field. With
// `paste_cleanup` pasted text is cut at control characters and its pieces
// joined with single spaces.
TextEditResult text_line_key(const dedi_rareravu::LineEdit& field, const keys::Command& command,
                             bool paste_cleanup, Clipboard& clipboard);

// One input-method event.
struct ImeEnabled {};
struct ImeComposition {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // a byte range in `text`
};
struct ImeCommit {
  std::string text;
};
struct ImeDisabled {};
using ImeEvent = std::variant<ImeEnabled, ImeComposition, ImeCommit, ImeDisabled>;

TextEditResult apply_text_edit(const dedi_rareravu::LineEdit& field, const ImeEvent& event);

// The pasted text of a one-line field: cut at every C0 and C1 control
// character and DEL, empty pieces dropped, the rest joined with one space.
std::string paste_line_text(std::string_view text);

}  // namespace viewer::ui

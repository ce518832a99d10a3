/*
 * Turns key commands and input-method events into edits of a one-line field. Both entry points
 * copy the field they are given, work on the copy and return it inside TextEdited, so the caller's
 * field changes only when the caller stores the result. A key press goes first through
 * text_field_shortcut, which names the command, and then through text_line_key, which carries it
 * out; Paste may pass its text through paste_line_text on the way.
 */
#include "viewer/ui/text_commands.hpp"

#include <dedi_rareravu/cluster.hpp>
#include <velm_base/utf8.hpp>
#include <velm_base/utf8_boundary.hpp>

namespace viewer::ui {

namespace dr = dedi_rareravu;
using keys::CommandKind;

namespace {}  // namespace

std::optional<keys::Command> text_field_shortcut(std::string_view key_text, bool shift) {
  // One byte means one ASCII character. This also turns away an empty key, so key_text[0] is valid
  // below.
  if (key_text.size() != 1) return std::nullopt;
  char c = key_text[0];
  // Shift or Caps Lock can deliver a capital, so letters are folded first; Redo depends on the
  // shift argument, not on the case.
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  switch (c) {
    case 'a':
      return keys::cmd::plain(CommandKind::SelectAll);
    case 'c':
      return keys::cmd::plain(CommandKind::Copy);
    case 'v':
      return keys::cmd::plain(CommandKind::Paste);
    case 'x':
      return keys::cmd::plain(CommandKind::Cut);
    case 'z':
      return keys::cmd::plain(shift ? CommandKind::Redo : CommandKind::Undo);
    default:
      return std::nullopt;
  }
}

std::string paste_line_text(std::string_view text) {
  std::string out;
  std::string piece;
  // Closes the current piece. The space is added only between two non-empty pieces, so runs of
  // control characters give one space and those at either end give none: "\ta\n\nb\t" becomes "a
  // b".
  const auto flush = [&] {
    if (piece.empty()) return;
    if (!out.empty()) out += ' ';
    out += piece;
    piece.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    // An ill-formed byte passes as it is; the field repairs it.
    const auto decoded = velm_base::decode_utf8_at(text, at);
    const std::size_t length = decoded ? decoded->length : 1;
    const char32_t c = decoded ? decoded->value : U'\uFFFD';
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      flush();
    } else {
      piece.append(text.substr(at, length));
    }
    at += length;
  }
  flush();
  return out;
}

TextEditResult text_line_key(const dr::LineEdit& original, const keys::Command& command, bool paste_cleanup,
                             Clipboard& clipboard) {
  // Commands of no concern to the field leave here, before the copy is made and its composition
  // ended.
  switch (command.kind) {
    case CommandKind::Undo:
    case CommandKind::Redo:
    case CommandKind::Copy:
    case CommandKind::Cut:
    case CommandKind::Paste:
    case CommandKind::SelectAll:
      break;
    default:
      return TextNotHandled{};
  }
  dr::LineEdit field = original;
  // Ending the composition first lets its text count for the selection, the paste position and the
  // undo steps below. Copy returns TextUnchanged, so there the caller's field keeps its
  // composition.
  dr::textline_end_preedit(field);
  switch (command.kind) {
    case CommandKind::Undo:
      dr::textline_undo(field);
      return TextEdited{std::move(field)};
    case CommandKind::Redo:
      dr::textline_redo(field);
      return TextEdited{std::move(field)};
    case CommandKind::Copy:
      if (field.has_selection()) clipboard.set_text(dr::textline_selected_text(field));
      return TextUnchanged{};
    case CommandKind::Cut:
      if (!field.has_selection()) return TextUnchanged{};
      clipboard.set_text(dr::textline_selected_text(field));
      dr::textline_delete_backward(field, false);
      return TextEdited{std::move(field)};
    case CommandKind::Paste: {
      const auto text = clipboard.get_text();
      if (!text || text->empty()) return TextUnchanged{};
      const std::string insert = paste_cleanup ? paste_line_text(*text) : *text;
      const auto span = field.selection();
      dr::textline_replace_range(field, span.start, span.end, insert);
      return TextEdited{std::move(field)};
    }
    case CommandKind::SelectAll: {
      const std::uint32_t length = dr::textline_char_count(field.text);
      // The revision moves only when the selection really changes, so a repeated SelectAll does
      // not look like a new state.
      if (field.anchor != 0 || field.caret != length) ++field.revision;
      field.anchor = 0;
      field.caret = length;
      field.select_mode = dr::SelectMode::All;
      return TextEdited{std::move(field)};
    }
    default:
      return TextNotHandled{};
  }
}

TextEditResult apply_text_edit(const dr::LineEdit& original, const ImeEvent& event) {
  dr::LineEdit field = original;
  if (std::holds_alternative<ImeEnabled>(event)) return TextUnchanged{};
  if (const auto* composition = std::get_if<ImeComposition>(&event)) {
    const std::uint32_t count = dr::textline_char_count(composition->text);
    std::uint32_t caret = count;
    // The cursor is a byte offset and the caret a character count, so the characters before the
    // offset are counted. An offset at or past the end, or inside a multi-byte character, leaves
    // the caret at the end of the composition. Only the start of the range is used.
    if (composition->cursor) {
      const std::size_t start = composition->cursor->first;
      if (start == 0) {
        caret = 0;
      } else if (start < composition->text.size() &&
                 !velm_base::is_utf8_continuation(composition->text[start])) {
        caret = dr::textline_char_count(std::string_view(composition->text).substr(0, start));
      }
    }
    dr::textline_set_preedit(field, composition->text, caret);
  } else if (const auto* commit = std::get_if<ImeCommit>(&event)) {
    dr::textline_insert_text(field, commit->text);
  } else {
    // ImeDisabled is the one event left here: it closes the open composition.
    dr::textline_end_preedit(field);
  }
  return TextEdited{std::move(field)};
}

}  // namespace viewer::ui

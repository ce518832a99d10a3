/*
 * Routes keys, editing commands and typed text into whichever modal dialog is open. The paragraph
 * and custom page dialogs each keep their fields in a `ui::TextGroup`, and an edit builds a new
 * group from the old one and puts it back; the Tabs dialog is driven here by its row selection and
 * buttons alone. `dialog_key` tries the Tabs dialog first, then the group with a focused field. A
 * result of true tells the caller that the input is used up.
 */
#include "viewer/shell/dialog_keys.hpp"

#include <algorithm>

#include <velm_base/utf8.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/doc_session.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

namespace {

using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// The group of the dialog whose fields take the keyboard, if one is open.
std::optional<ui::TextGroup>* open_field_group(Chrome& chrome) {
  // Indexes 0 to 3 are the paragraph dialog's text fields and 0 to 5 the page dialog's. A higher
  // index gives null even though a dialog is open, so callers test for null and then decide
  // separately whether a dialog holds the key. The pointer leads into the chrome, so writing
  // through it changes the live dialog.
  if (chrome.ui.para_dialog && chrome.ui.para_dialog->focused < 4) return &chrome.ui.para_dialog;
  if (chrome.ui.page_dialog && chrome.ui.page_dialog->focused < 6) return &chrome.ui.page_dialog;
  return nullptr;
}

bool input_held_by_dialog(const Chrome& chrome) { return chrome.ui.para_dialog || chrome.ui.page_dialog; }

bool focus_on_dialog_button(const Chrome& chrome) {
  const std::optional<WidgetId> focus = ui::focused_element(chrome.ui);
  return focus && ui::is_dialog_button(focus->kind());
}

void step_focus(AppState& app, bool backward) { step_keyboard_focus(app, backward); }

void apply_dialog(AppState& app) {
  // The last branch takes the Tabs dialog for granted; the callers get here only after finding one
  // of the three open.
  if (app.chrome.ui.para_dialog) {
    confirm_dialog(app, WidgetId::plain(WidgetKind::ParaDialogOk));
  } else if (app.chrome.ui.page_dialog) {
    confirm_dialog(app, WidgetId::plain(WidgetKind::PageCustomOk));
  } else {
    confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogOk));
  }
}

void close_dialog(AppState& app) {
  if (app.chrome.ui.para_dialog) {
    confirm_dialog(app, WidgetId::plain(WidgetKind::ParaDialogCancel));
  } else if (app.chrome.ui.page_dialog) {
    confirm_dialog(app, WidgetId::plain(WidgetKind::PageCustomCancel));
  } else {
    // State, open flag and keyboard focus are cleared together, so the interface does not go on
    // showing or focusing a dialog whose state is gone.
    chrome_session(app.chrome, app.prefs).tabs_dialog.reset();
    app.chrome.ui.tabs_dialog_open = false;
    clear_keyboard_focus(app);
  }
}

std::optional<ui::FieldKey> field_key_of(Key key) {
  switch (key) {
    case Key::ArrowLeft:
      return ui::FieldKey::Left;
    case Key::ArrowRight:
      return ui::FieldKey::Right;
    case Key::Home:
      return ui::FieldKey::Home;
    case Key::End:
      return ui::FieldKey::End;
    case Key::Backspace:
      return ui::FieldKey::Backspace;
    case Key::Delete:
      return ui::FieldKey::Delete;
    // Up, Down and other keys without a meaning in a one-line field map to nothing; the dialog
    // still takes them.
    default:
      return std::nullopt;
  }
}

// One character, not a control character: what a dialog field inserts.
bool one_printable_char(std::string_view text) {
  const std::optional<velm_base::DecodedScalar> first = velm_base::decode_utf8_at(text, 0);
  // The first code point must span the whole text: a two-byte "é" passes, while "ab" or a letter
  // followed by a combining mark does not.
  if (!first || first->length != text.size()) return false;
  const char32_t c = first->value;
  // Space (0x20) is the lowest value let through; 0x7f to 0x9f are delete and the second block of
  // control characters.
  return c >= 0x20 && !(c >= 0x7f && c <= 0x9f);
}

bool tabs_dialog_key(AppState& app, const KeyPressed& key) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  if (!session.tabs_dialog) return false;
  // Applying or closing the dialog can destroy the state this refers to, so nothing after the
  // switch may use it.
  ui::TabsDialogState& dialog = *session.tabs_dialog;
  switch (key.key) {
    case Key::Enter:
      apply_dialog(app);
      break;
    case Key::Tab:
      step_focus(app, (app.frame.modifiers & kModShift) != 0);
      break;
    case Key::Space:
      if (focus_on_dialog_button(app.chrome)) confirm_dialog(app, *ui::focused_element(app.chrome.ui));
      break;
    case Key::ArrowDown:
    case Key::ArrowUp:
      if (!dialog.rows.empty()) {
        const std::size_t last = dialog.rows.size() - 1;
        // The selection may be unset or past the end, so it is clamped first. With three rows,
        // Down goes from none to 0 and from 2 stays at 2; Up from 0 or none gives 0.
        const std::size_t at = std::min(dialog.selected.value_or(0), last);
        if (key.key == Key::ArrowDown) dialog.selected = dialog.selected ? std::min(at + 1, last) : 0;
        if (key.key == Key::ArrowUp) dialog.selected = at > 0 ? at - 1 : 0;
      }
      break;
    case Key::Escape:
      close_dialog(app);
      break;
    default:
      break;
  }
  request_redraw(app.frame);
  return true;
}

}  // namespace

bool dialog_field_edit_key(WindowFrame& frame, Chrome& chrome, const keys::Command& command) {
  std::optional<ui::TextGroup>* group = open_field_group(chrome);
  if (group == nullptr || !frame.clipboard) return false;
  // Refers into the group, so the result has to be complete before the group is moved from.
  const dedi_rareravu::LineEdit& field = (*group)->fields[(*group)->focused];
  ui::TextEditResult result = ui::text_line_key(field, command, true, *frame.clipboard);
  // A result that is neither an edit nor unhandled leaves the field as it is but still counts as
  // taken.
  if (auto* edited = std::get_if<ui::TextEdited>(&result)) {
    **group = ui::text_group_with_field(std::move(**group), std::move(edited->field));
  } else if (std::holds_alternative<ui::TextNotHandled>(result)) {
    return false;
  }
  request_redraw(frame);
  return true;
}

bool dialog_key(AppState& app, const KeyPressed& key) {
  // A shortcut goes on: the dispatch drops it (and logs it) while a dialog
  // holds the input.
  if (key.key == Key::Character && (app.frame.modifiers & kModCtrl) != 0 && input_held_by_dialog(app.chrome))
    return false;
  if (tabs_dialog_key(app, key)) return true;
  std::optional<ui::TextGroup>* group = open_field_group(app.chrome);
  if (group == nullptr) return app.chrome.ui.para_dialog || app.chrome.ui.page_dialog;
  const bool shift = (app.frame.modifiers & kModShift) != 0;
  // The group can still name a field while a button has the focus, so the editing keys below check
  // this first.
  const bool on_button = focus_on_dialog_button(app.chrome);
  switch (key.key) {
    case Key::Enter:
      apply_dialog(app);
      break;
    case Key::Tab:
      step_focus(app, shift);
      break;
    case Key::Escape:
      close_dialog(app);
      break;
    case Key::Space:
      if (on_button) confirm_dialog(app, *ui::focused_element(app.chrome.ui));
      break;
    case Key::Character:
      if (!on_button && (app.frame.modifiers & kModSuper) != 0) {
        std::string text;
        velm_base::append_utf8(text, key.character);
        if (const std::optional<keys::Command> command = ui::text_field_shortcut(text, shift))
          dialog_field_edit_key(app.frame, app.chrome, *command);
      }
      // Without Super its text arrives as typed text.
      break;
    default:
      if (const std::optional<ui::FieldKey> field_key = field_key_of(key.key); field_key && !on_button)
        **group = ui::text_group_key(std::move(**group), *field_key, shift);
      break;
  }
  request_redraw(app.frame);
  return true;
}

bool dialog_text(AppState& app, std::string_view text) {
  if (chrome_session(app.chrome, app.prefs).tabs_dialog) return true;
  std::optional<ui::TextGroup>* group = open_field_group(app.chrome);
  if (group == nullptr) return app.chrome.ui.para_dialog || app.chrome.ui.page_dialog;
  // Shortcut text and text typed on a button are swallowed: true keeps them out of the document.
  if ((app.frame.modifiers & (kModCtrl | kModSuper)) != 0 || focus_on_dialog_button(app.chrome)) return true;
  if (!one_printable_char(text)) return true;
  // Edited as a copy that then replaces the group's field. The character takes the place of the
  // selection, so typing 0 over the "2.5" of "12.5" leaves "10"; an empty span simply inserts.
  dedi_rareravu::LineEdit field = (*group)->fields[(*group)->focused];
  const dedi_rareravu::CharSpan span = field.selection();
  dedi_rareravu::textline_replace_range(field, span.start, span.end, text, 0);
  **group = ui::text_group_with_field(std::move(**group), std::move(field));
  request_redraw(app.frame);
  return true;
}

}  // namespace viewer::shell

#pragma once
// The colour picker that the text-colour and highlight lists open for more
// colours: its state while open, opening it from a list, its presses, its
// hex field and keys, and applying the chosen colour to the selection.

#include <optional>
#include <string>
#include <string_view>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/colour.hpp>
#include <dozu_du/palette_picker.hpp>

#include "viewer/keys/key_table.hpp"
#include "viewer/keys/panel_action.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"

namespace viewer::shell {

struct ColourPicker {
  dedi_rareravu::LineEdit hex;  // "RRGGBB" as filled; whatever the user typed after
  dozu_du::Hsv hsv;
  keys::ComboKind combo = keys::ComboKind::of(keys::Combo::TextColor);  // reopened when closed unapplied
  bool highlight = false;                                               // the highlight, not the text colour
};

// Hue in degrees, saturation and value 0 to 1.
dozu_du::Hsv colour_to_hsv(dozu_du::Rgba colour);

// The picker's colour as six upper-case hex digits.
std::string picker_color_hex(const ColourPicker& picker);

// Opens the picker from the text-colour or highlight list; other lists do
// nothing.
void open_color_picker(AppState& app, const keys::ComboKind& kind);

// Applies a colour to the selection, puts it first among the recent colours
// and closes the picker.
void apply_picker_color(AppState& app, std::string_view colour);

// Stores an edited hex field; a readable colour replaces the picker's.
void store_picker_hex(WindowFrame& frame, Chrome& chrome, dedi_rareravu::LineEdit field);

// A left press; true when the picker was open (it takes every press then).
bool picker_press(AppState& app, float x, float y);

// A key while the picker is open; true when the picker was open.
bool picker_key(AppState& app, const keys::LogicalKey& key, bool shift);

// The window's key and text events while the picker is open: true when the
// picker took them (it takes every key while open).
bool picker_key_press(AppState& app, const KeyPressed& key);
bool picker_text(AppState& app, std::string_view text);

}  // namespace viewer::shell

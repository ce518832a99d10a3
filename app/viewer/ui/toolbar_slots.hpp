#pragma once
// What each toolbar slot does and what it is called, and the key-chord text
// of a command for menus and tooltips.

#include <optional>
#include <string>

#include "viewer/i18n/strings.hpp"
#include "viewer/keys/panel_action.hpp"

namespace viewer::ui {

using keys::ToolbarSlot;

keys::MenuAction toolbar_slot_command(ToolbarSlot slot);

// The tooltip and overflow-row text: the label, with the command's chord in
// parentheses where the slot shows one.
std::optional<std::string> toolbar_slot_label(ToolbarSlot slot, const i18n::Strings& strings, bool use_words);

// The text of the first chord the key table maps to `command`: "Ctrl+S"
// with `use_words`, else symbols run together ("⌘S").
std::optional<std::string> shortcut_label(const keys::Command& command, bool use_words);

}  // namespace viewer::ui

#pragma once
// The chrome's part of the application state: the open menus, combo,
// context menu, pickers, dialogs and notices, and the keyboard focus. The
// shell owns one and hands it to the operations below and of focus.hpp.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <dozu_du/frame_ids.hpp>

#include "viewer/keys/command.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/number_field.hpp"

namespace viewer::ui {

struct Notice {
  std::string text;
  bool error = false;
  bool operator==(const Notice&) const = default;
};

// Which confirmation is pending: a recent file, a recovered draft or a user
// theme, with the name it shows.
// What a pending confirmation would delete: 1 a recent file, 2 a recovered
// draft, 3 a user theme.
struct Confirmation {
  static constexpr std::uint8_t kUserTheme = 3;
  std::uint8_t kind = 1;
  std::string name;
  std::filesystem::path path;  // the file a user theme's deletion removes
  bool operator==(const Confirmation&) const = default;
};

struct ChromeState {
  // Whether the home screen shows (no document and no workbook open). Its
  // own overlays, the recent-row menu and the confirmation, count as open
  // only while it shows.
  bool home_screen = true;

  MenuState menu;
  bool context_menu_open = false;
  ComboState combo;
  std::string combo_search;
  SizeBox size_box;
  bool color_picker_open = false;
  std::optional<std::uint16_t> recent_menu;  // the row whose menu is open
  std::optional<Confirmation> confirmation;

  std::optional<TextGroup> para_dialog;
  std::optional<std::string> para_line_rule;  // the dialog's remembered line rule
  std::optional<TextGroup> page_dialog;
  bool tabs_dialog_open = false;
  bool update_panel_open = false;
  bool ruler_drag = false;

  // A command waiting for the idle turn.
  std::optional<keys::Command> idle_command;
  std::vector<Notice> notices;

  std::optional<dozu_du::WidgetId> focus;
  std::optional<dozu_du::WidgetId> focus_resume;
  // The find panel's conditions on its elements holding the keyboard.
  bool find_tab_shown = false;
  bool find_replace_open = false;
  bool find_advanced_open = false;
};

}  // namespace viewer::ui

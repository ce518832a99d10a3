#pragma once
// The window's chrome as the shell keeps it: the menus, combos, dialogs and
// focus, the context menu and hover, notices and toasts, the combo panels,
// the colour picker and the find panel, the start screen's rows, the
// commands waiting for a painted frame and the update offer.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/keys/command.hpp"
#include "viewer/shell/instant.hpp"
#include "viewer/ui/state.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::ui {
struct HomeScreenState;
}

namespace viewer::shell {

using HomeScreenState = ui::HomeScreenState;
struct ChromeSession;
struct ColourPicker;
struct FindPanel;

struct Toast {
  std::string text;
  Instant shown;
};

// Menu and toolbar commands wait here until a frame has shown the action
// that queued them. Several may wait: none replaces another.
struct QueuedCommand {
  keys::Command command;
  bool painted = false;
};

struct Chrome {
  // Menus, combos, dialogs and focus.
  ui::ChromeState ui;
  std::shared_ptr<ChromeSession> session;  // the context menu, hover, painter, last chrome frame

  // Notices and toasts.
  std::vector<std::string> notices;
  std::optional<Toast> info_toast;
  std::optional<Toast> error_toast;

  std::shared_ptr<const HomeScreenState> home;  // the start screen's rows, replaced whole
  // The path the pending delete confirmation (`ui.confirmation`) names.
  std::string confirm_path;
  std::deque<QueuedCommand> queued_commands;

  // Combo panels and the colour picker.
  bool combo_has_current = false;
  std::shared_ptr<const std::vector<std::string>> font_names;  // filled when a font list first opens
  std::shared_ptr<ColourPicker> colour_picker;                 // none while the picker is closed
  std::vector<std::string> recent_colours;                     // most recent first
  std::shared_ptr<FindPanel> find;

  // The update offer; while an update is being installed commands wait.
  update::UpdateState update;
  std::shared_ptr<update::UpdateHost> update_host;  // made on first use; the windowed run gives it threads
  bool update_installing = false;
};

}  // namespace viewer::shell

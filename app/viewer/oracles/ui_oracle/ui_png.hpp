#pragma once
// One state of the application's interface built from command-line flags
// (a screen, a menu, a combo, a panel, a dialog, a toast, a context menu,
// a find panel, a spreadsheet screen, a document page with selected cells),
// painted with the window's chrome painter and CPU rasteriser and written
// as a PNG, with one summary line. Opens no window and touches no settings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dozu_du/frame_ids.hpp"
#include "dozu_du/theme.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::ui_oracle {

// One field per flag; the entry fills it, absent flags left at these values.
struct UiPngOptions {
  std::string out;
  std::string mode = "light";
  std::optional<std::string> lang;
  std::optional<std::string> menu;
  std::optional<std::string> cell_doc;
  std::optional<std::string> dialog;
  std::optional<std::string> scroller;
  std::optional<std::string> sidebar;
  std::optional<std::string> screen;
  std::optional<std::string> tooltip;
  std::optional<std::string> combo;
  std::optional<std::string> theme;
  std::optional<std::string> panel;
  std::optional<std::string> drag;
  std::optional<std::string> toast;
  std::optional<std::string> context_menu;
  std::optional<std::string> find_panel;
  std::optional<std::string> find_doc;
  std::optional<std::string> sheet;
  std::optional<std::string> file;
  std::string app = "document";
  std::optional<std::uint64_t> recent_n;
  std::optional<std::uint64_t> recovered_n;
  std::optional<std::uint16_t> recent_menu;
  std::uint32_t width = 1280;
  std::uint32_t height = 800;
  bool paper = false;
  bool dark_paper = false;
  bool ruler = false;
  // The menu drawn inside the window's own area rather than as a popup.
  bool menu_in_window = false;
};

// The state the flags describe, before anything is painted.
struct UiPngScene {
  ui::UiState ui;
  dozu_du::Theme theme;
  bool english = false;
};

// The scene, or none when a flag stops the run (its message printed).
std::optional<UiPngScene> ui_png_scene(const UiPngOptions& options, float scale);

// Builds, paints and writes the picture: 0 when written, 1 otherwise.
std::uint8_t ui_png_run(const UiPngOptions& options, float scale);

// A toolbar item's name as typed ("text-color", "TextColor", "text_color"),
// or "renderer-cpu"/"renderer-gpu"; none for any other name.
std::optional<dozu_du::WidgetId> tooltip_target(std::string_view name);

}  // namespace viewer::ui_oracle

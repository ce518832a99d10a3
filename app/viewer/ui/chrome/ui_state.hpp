#pragma once
// One redraw's snapshot of everything the chrome shows: the chrome's own
// state (menus, combo, dialogs, notices, focus), the facts behind command
// availability, the selection's formatting for the toolbar, the status
// bar's values and the view settings. The shell fills one per redraw; the
// painters only read it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/frame_ids.hpp>
#include <dozu_du/palette_picker.hpp>
#include <dozu_du/widget_scroll.hpp>
#include <velm_wml/props.hpp>

#include "viewer/i18n/strings.hpp"
#include "viewer/keys/panel_action.hpp"
#include "viewer/settings/doc_defaults.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/ui/app_profile.hpp"
#include "viewer/ui/chrome/find_panel_state.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"
#include "viewer/ui/chrome/ruler.hpp"
#include "viewer/ui/combo_rows.hpp"
#include "viewer/ui/menu_tree.hpp"
#include "viewer/ui/start_lists.hpp"
#include "viewer/ui/state.hpp"

namespace viewer::sheet {
struct SheetGridModel;
}

namespace viewer::ui {

// The formatting facts of the selection the toolbar shows.
struct ToolbarState {
  std::optional<std::string> font;
  std::optional<std::string> style_name;
  bool heading = false;
  std::uint8_t heading_level = 0;
  bool mixed_styles = false;
  std::optional<std::uint32_t> size_half_points;
  std::optional<std::string> line_spacing;
  std::optional<std::string> text_color;
  std::optional<std::string> highlight;
  // Bold, italic, underline, strike, superscript, subscript: 0 the whole
  // selection has the mark, 1 none of it, 2 mixed.
  std::array<std::uint8_t, 6> marks{1, 1, 1, 1, 1, 1};
  std::optional<velm_wml::Justify> align;  // none: no paragraph alignment to show
  std::uint8_t list_kind = 0xFF;           // 0 numbered, 1 bulleted
  bool checkbox = false;
};

struct PageInfo {
  std::uint64_t page = 0;
  std::uint64_t total = 0;
};

struct DocName {
  std::string name;
  bool unsaved = false;
};

struct WordCounts {
  std::uint64_t words = 0;
  std::optional<std::uint64_t> paragraphs;
  std::optional<std::uint64_t> selected;
};

struct CaretTablePos {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::optional<std::uint64_t> rows;
  std::optional<std::uint64_t> cols;
};

struct SidebarRecord {
  float width = 280.0f;
  bool visible = false;
};

// In pixels.
struct ScrollExtents {
  float content_height = 0.0f;
  float content_width = 0.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};

struct ContextMenuState {
  bool open = false;
  float x = 0.0f;
  float y = 0.0f;
  bool text_field = false;  // opened over a one-line text field
  std::optional<std::size_t> highlight;
};

struct ColourPickerState {
  dozu_du::Hsv hsv;
  dedi_rareravu::LineEdit hex;
  std::vector<std::string> recent;
  dozu_du::WidgetId anchor = dozu_du::WidgetId::tool(dozu_du::ToolId::TextColor);
};

struct UiState {
  bool document_open = false;
  bool workbook_open = false;
  ChromeState chrome;
  std::optional<dozu_du::WidgetId> hovered;
  std::optional<dozu_du::WidgetId> tooltip_target;
  bool menu_bar_hidden = false;
  i18n::Lang lang = i18n::Lang::En;
  Availability facts;

  bool ruler_visible = false;
  SidebarRecord left;
  SidebarRecord right;
  dozu_du::ScrollerStyle scroller = dozu_du::ScrollerStyle::Overlay;
  bool recently_scrolled = false;
  std::optional<ScrollExtents> scroll;

  std::optional<ToolbarState> toolbar;
  std::optional<PageInfo> page;
  std::optional<DocName> doc_name;
  bool read_only = false;
  std::optional<WordCounts> words;
  std::optional<CaretTablePos> table_pos;
  std::uint32_t zoom_percent = 0;

  ContextMenuState context_menu;
  std::optional<ColourPickerState> colour_picker;
  bool caret_shown = false;
  // What the combo rows read (fonts, prefs, themes, the selection summary).
  ComboContext combo;

  // What the menus tick.
  keys::Appearance appearance = keys::Appearance::System;
  settings::RulerUnit ruler_unit = settings::RulerUnit::Cm;
  bool canvas_texture = false;
  bool dark_paper = false;
  settings::RendererPref renderer = settings::RendererPref::Cpu;

  // Editor kind, start screen and the large lists, shared with the shell by
  // reference count and never changed through the snapshot.
  const AppProfile* profile = nullptr;  // none until the shell names the editor kind
  bool modified = false;                // saved to a file, editable, and edited since
  bool first_frame_done = false;
  std::uint64_t recent_scroll = 0;
  std::uint64_t recovered_scroll = 0;
  std::shared_ptr<const std::vector<std::string>> font_families;
  std::shared_ptr<const HomeScreenState> start_lists;
  std::shared_ptr<const settings::DocDefaultsPrefs> doc_defaults;
  std::shared_ptr<const std::string> gpu_info;
  std::shared_ptr<const std::vector<std::string>> theme_names;  // the registry's families, in order

  // home screen, preferences page, recent-row menu and update panel
  HomeView home;

  // find panel
  std::optional<FindPanelState> find_panel;  // present while the panel is shown
  // Rulers, the tabs dialog and the sidebars.
  std::optional<RulerGeometry> ruler;
  TabKind ruler_tab_kind = TabKind::Left;
  std::optional<RulerDragView> ruler_drag;
  std::optional<TabsDialogState> tabs_dialog;
  std::uint8_t left_tab = 2;  // 0 outline, 1 pages, anything else find
  std::optional<dozu_du::Side> splitter_drag;

  // Caret and theme facts: the line spacing preset of the selection's
  // paragraphs (0 single .. 4 double, 5 none or mixed), the caret
  // paragraph's list (instance, level and library style; none outside
  // lists) and every theme family's story in the UI language, in registry
  // order (none where a family tells none).
  std::uint8_t line_preset = 5;
  std::optional<std::uint32_t> list_num_id;
  std::optional<std::uint8_t> list_level;
  std::optional<keys::ListKind> list_lib;
  std::shared_ptr<const std::vector<std::optional<std::string>>> theme_stories;
  // The spreadsheet screen shown instead of the document chrome, for the
  // headless pictures and the interface sweep (the window paints its open
  // workbook through the sheet host instead).
  std::shared_ptr<const sheet::SheetGridModel> sheet_screen;
};

const i18n::Strings& strings_of(const UiState& state);

}  // namespace viewer::ui

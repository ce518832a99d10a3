#pragma once
// The rulers: the geometry measured for the caret's paragraph and the pages
// in view (filled by the shell), the items built from it, where each handle
// lies, the value a dragged handle sets, the editable tab stop list, and
// the painting of both ruler bands, the drag guide and the Tabs dialog.
// Document lengths are twips; window positions are pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dozu_du/frame.hpp>
#include <dozu_du/frame_ids.hpp>
#include <velm_wml/props.hpp>

#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::ui {

using dozu_du::RulerHandleKind;

// Tab kinds, in the order the tab-kind box steps through: the document's own.
using velm_wml::kTabKindCount;
using velm_wml::TabKind;

// The page box of a section or of one visible page, in twips.
struct RulerPageBox {
  float width = 11906.0f;
  float height = 16838.0f;
  float top = 1440.0f;
  float right = 1440.0f;
  float bottom = 1440.0f;
  float left = 1440.0f;
  float header = 720.0f;
  float footer = 720.0f;
  bool operator==(const RulerPageBox&) const = default;
};

struct RulerPage {
  RulerPageBox box;
  std::size_t index = 0;
  float y = 0.0f;  // window y of the page's top edge
  bool operator==(const RulerPage&) const = default;
};

struct RulerTabMark {
  float position = 0.0f;
  TabKind kind = TabKind::Left;
  std::optional<std::string> leader;
  bool operator==(const RulerTabMark&) const = default;
};

// The caret paragraph's marks, in twips from the ruler origin.
struct RulerParaMarks {
  std::vector<RulerTabMark> tabs;
  float left = 0.0f;
  float right = 0.0f;
  float first_line = 0.0f;
  bool operator==(const RulerParaMarks&) const = default;
};

struct RulerEdge {
  std::size_t index = 0;
  float from = 0.0f;  // left or top edge
  float to = 0.0f;    // right or bottom edge
  bool operator==(const RulerEdge&) const = default;
};

struct RulerTable {
  std::vector<RulerEdge> columns;
  std::vector<RulerEdge> rows;
  float cell_x = 0.0f;
  float cell_width = 0.0f;
  bool operator==(const RulerTable&) const = default;
};

struct RulerGeometry {
  std::optional<std::size_t> caret_slot;
  std::vector<RulerPage> pages;
  std::optional<RulerParaMarks> marks;
  std::optional<RulerTable> table;
  std::size_t caret_page = 0;
  RulerPageBox section;
  float zoom = 1.0f;  // pixels per twip
  float page_left = 0.0f;
  settings::RulerUnit unit = settings::RulerUnit::Cm;
  bool operator==(const RulerGeometry&) const = default;
};

// Where the ruler counts from, and the width its text spans.
float ruler_origin(const RulerGeometry& g);
float ruler_text_width(const RulerGeometry& g);

// The minor tick step of a unit, in twips.
float ruler_tick_step(settings::RulerUnit unit);
// Twips in one unit and the unit's suffix.
float twips_per_unit(settings::RulerUnit unit);
std::string_view unit_suffix(settings::RulerUnit unit);

enum class TickClass : std::uint8_t { Minor, Medium, Major };
std::vector<std::pair<float, TickClass>> ruler_ticks(settings::RulerUnit unit, float from, float to);

enum class RulerItemKind : std::uint8_t { HTick, HBand, Handle, TabMarker, Column, VTick, VBand, Row };
struct RulerItem {
  RulerItemKind kind = RulerItemKind::HTick;
  TickClass tick = TickClass::Minor;  // ticks
  bool margin = false;                // bands: a margin band, else the text band
  TabKind tab = TabKind::Left;        // tab markers
  float at = 0.0f;                    // ticks and tab markers: the x or y
  dozu_du::Rect rect{};               // bands, handles and markers
  RulerHandleKind handle = RulerHandleKind::MarginL;
  std::size_t index = 0;  // tab, column, row or page index
  std::string number;     // major horizontal ticks
};

std::vector<RulerItem> ruler_items(const RulerGeometry& g, const dozu_du::Rect& horizontal,
                                   const dozu_du::Rect& vertical, i18n::Lang lang);
std::optional<float> ruler_handle_exists(const RulerGeometry& g, RulerHandleKind kind, std::size_t index);
float ruler_drag_value(RulerHandleKind kind, std::size_t index, const RulerGeometry& g, float position);
// The guide label: the drag value in the ruler unit with its suffix.
std::string ruler_drag_label(RulerHandleKind kind, std::size_t index, const RulerGeometry& g, float position,
                             i18n::Lang lang);

// The editable tab stop list.
struct TabStopEntry {
  std::optional<std::string> leader;
  std::int32_t position = 0;
  TabKind kind = TabKind::Left;
  bool operator==(const TabStopEntry&) const = default;
};
std::int32_t whole_twips(float position);
std::vector<TabStopEntry> copy_tab_stops(const std::vector<RulerTabMark>& marks);
// `leader` none keeps an existing stop's leader (and gives a new one none).
void upsert_tab_stop(std::vector<TabStopEntry>& list, TabKind kind,
                     const std::optional<std::optional<std::string>>& leader, float position);

TabKind next_tab_kind(TabKind kind);
std::string_view tab_kind_name(TabKind kind);
TabKind tab_kind_from_name(std::string_view name);  // anything else: left

// The Tabs dialog's state: rows of (position, kind, leader code 0 none,
// 1 dot, 2 hyphen, 3 underscore) and the selected row.
struct TabsDialogRow {
  float position = 0.0f;
  TabKind kind = TabKind::Left;
  std::uint8_t leader = 0;
  bool operator==(const TabsDialogRow&) const = default;
};
struct TabsDialogState {
  std::vector<TabsDialogRow> rows;
  std::optional<std::size_t> selected;
  bool operator==(const TabsDialogState&) const = default;
};
std::uint8_t leader_code(const std::optional<std::string>& leader);
std::optional<std::string> leader_name(std::uint8_t code);
// The dialog's rows for a paragraph's tab stops, by position.
TabsDialogState tabs_dialog_for(const RulerParaMarks& marks);

// How many rows the list shows in a window of that height, and how many
// are hidden.
struct TabsListWindow {
  std::size_t visible = 0;
  std::size_t hidden = 0;
  std::size_t first = 0;
};
TabsListWindow tabs_list_window(const TabsDialogState& dialog, float window_height, float title_font,
                                float row_font, float scale);

// The ruler's drag in progress, as the painter shows it.
struct RulerDragView {
  dozu_du::RulerHandleId handle;
  float position = 0.0f;  // current, in twips like the marks
  bool operator==(const RulerDragView&) const = default;
};

}  // namespace viewer::ui

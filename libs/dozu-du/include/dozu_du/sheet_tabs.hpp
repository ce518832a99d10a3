#pragma once
// The sheet-tab strip along the bottom of the spreadsheet window: four
// buttons (add, list, scroll back, scroll forward), then one tab per visible
// sheet with its name, an optional colour dot and, on the active tab, an
// underline and a menu button. The state is the host's plain value, changed
// only by `sheet_tabs_update`; layout and painting keep nothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/frame.hpp"

namespace dozu_du {

struct TabEntry {
  std::string name;
  std::uint64_t id = 0;  // stable identity
  bool hidden = false;   // a hidden sheet has no tab
  std::optional<ThemeToken> color;
};

namespace tabs_mode {
struct Idle {};
struct Renaming {
  dedi_rareravu::LineEdit edit;
  std::uint16_t index = 0;
};
struct Dragging {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  bool moved = false;
};
}  // namespace tabs_mode
using TabsMode = std::variant<tabs_mode::Idle, tabs_mode::Renaming, tabs_mode::Dragging>;

struct SheetTabsState {
  TabsMode mode;
  std::vector<TabEntry> tabs;  // workbook order
  std::uint16_t active = 0;
  std::uint16_t scroll = 0;   // first tab scrolling brings to the left edge
  std::uint16_t visible = 1;  // tabs the last frame showed
};

// The most tabs a strip holds: every index fits its 16-bit field.
inline constexpr std::size_t kMaxSheetTabs = 65535;
// SpreadsheetML's longest sheet name, in characters.
inline constexpr std::size_t kMaxSheetNameChars = 31;

enum class TabsRejection : std::uint8_t {
  LastSheet = 0,  // the last visible sheet cannot go
  EmptyName = 1,
  DuplicateName = 2,
  NameTooLong = 3,         // more than 31 characters
  ForbiddenCharacter = 4,  // one of : \ / ? * [ ]
  EdgeApostrophe = 5,      // a name cannot begin or end with an apostrophe
  TooManySheets = 6,       // beyond 65535 tabs
};

// The one-sentence text of a rejection (for logs; the host words what users see).
std::string_view tabs_rejection_text(TabsRejection rejection) noexcept;

namespace tabs_event {
struct Select {
  std::uint16_t index = 0;
};
struct StartRename {
  std::uint16_t index = 0;
};
struct CommitRename {};
struct CancelRename {};
struct BeginDrag {
  std::uint16_t index = 0;
};
struct DragOver {
  std::uint16_t index = 0;
};
struct Drop {};
struct CancelDrag {};
struct AddSheet {};
struct DeleteSheet {
  std::uint16_t index = 0;
};
struct EndRename {};
struct ScrollPrev {};
struct ScrollNext {};
}  // namespace tabs_event
using SheetTabsEvent =
    std::variant<tabs_event::Select, tabs_event::StartRename, tabs_event::CommitRename,
                 tabs_event::CancelRename, tabs_event::BeginDrag, tabs_event::DragOver, tabs_event::Drop,
                 tabs_event::CancelDrag, tabs_event::AddSheet, tabs_event::DeleteSheet, tabs_event::EndRename,
                 tabs_event::ScrollPrev, tabs_event::ScrollNext>;

namespace tabs_outcome {
struct Unchanged {
  bool operator==(const Unchanged&) const = default;
};
struct NameChanged {
  std::string name;
  std::uint64_t id = 0;
  bool operator==(const NameChanged&) const = default;
};
struct Moved {
  std::uint64_t id = 0;
  std::uint16_t to = 0;
  bool operator==(const Moved&) const = default;
};
struct Added {
  std::uint64_t id = 0;
  bool operator==(const Added&) const = default;
};
struct Deleted {
  std::uint64_t id = 0;
  bool operator==(const Deleted&) const = default;
};
struct Rejected {
  TabsRejection why = TabsRejection::EmptyName;
  bool operator==(const Rejected&) const = default;
};
}  // namespace tabs_outcome
using SheetTabsOutcome = std::variant<tabs_outcome::Unchanged, tabs_outcome::NameChanged, tabs_outcome::Moved,
                                      tabs_outcome::Added, tabs_outcome::Deleted, tabs_outcome::Rejected>;

// A state over the host's sheets: idle, `active` moved to the nearest visible
// tab, `visible` at least 1. More than 65535 tabs are refused.
std::expected<SheetTabsState, TabsRejection> sheet_tabs_new(std::vector<TabEntry> tabs, std::uint16_t active,
                                                            std::uint16_t visible);

// Why a name cannot be a sheet name, checked after trimming; none when it can
// (duplicates are the state's business).
std::optional<TabsRejection> sheet_name_problem(std::string_view trimmed);

std::pair<SheetTabsState, SheetTabsOutcome> sheet_tabs_update(SheetTabsState state,
                                                              const SheetTabsEvent& event);
std::pair<SheetTabsState, SheetTabsOutcome> commit_rename(SheetTabsState state);

// What painting needs.
struct SheetTabsView {
  std::optional<WidgetId> hover;
  const SheetTabsState& state;
  LabelAccessor add_sheet = nullptr;
  LabelAccessor all_sheets = nullptr;
  LabelAccessor tab_menu = nullptr;
  LabelAccessor tabs_scroll_prev = nullptr;
  LabelAccessor tabs_scroll_next = nullptr;
  bool caret_on = false;
};

struct TabSlot {
  std::string label;  // the name as fitted; empty for the tab under rename
  Rect rect;          // the whole tab
  Rect content;       // the tab less its menu button
  std::optional<Rect> menu;
  std::optional<Rect> dot;
  std::uint16_t index = 0;
};

struct SheetTabsLayout {
  std::vector<TabSlot> slots;
  Rect tab_area;
  Rect rest;
  std::optional<Rect> add;
  std::optional<Rect> list;
  std::optional<Rect> prev;
  std::optional<Rect> next;
  std::optional<Rect> rename_field;
};

SheetTabsLayout sheet_tabs_layout(const SheetTabsView& view, const Rect& strip, const TextMeasure& measure);
// Draws the strip and registers its regions; returns the part right of the
// tabs, where the host draws its own content.
Rect sheet_tabs_paint(const SheetTabsView& view, Frame& frame, const Rect& strip, const TextMeasure& measure);

}  // namespace dozu_du

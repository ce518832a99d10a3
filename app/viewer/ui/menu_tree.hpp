#pragma once
// The two static menu trees (the word processor's seven menus and the
// spreadsheet's eight), the facts that decide whether an action may run now,
// and the pure functions over them: finding a row by path, moving the
// keyboard highlight, and finding the label of the row carrying an action.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <dedi_rareravu/line_edit.hpp>
#include <dozu_du/frame_ids.hpp>
#include <dozu_du/icon.hpp>

#include "viewer/i18n/labels.hpp"
#include "viewer/keys/panel_action.hpp"

namespace viewer::ui {

using MenuPath = dozu_du::MenuPath;

enum class MenuRowKind : std::uint8_t { Item, Submenu, Separator };

struct MenuRow {
  MenuRowKind kind = MenuRowKind::Separator;
  std::optional<dozu_du::IconId> icon;
  i18n::LabelFn label = nullptr;           // none for a separator
  std::vector<MenuRow> rows;               // Submenu only
  std::optional<keys::MenuAction> action;  // Item only
};

// The word processor's menus: File, Edit, Insert, Format, Table, View, Help.
std::span<const MenuRow> menu_bar();
// The spreadsheet's: File, Edit, View, Insert, Format, Data, Tools, Help.
std::span<const MenuRow> sheet_menu_bar();

// The shell's menu navigation: the submenu whose rows form the keyboard's
// level (none: the menu bar) and the highlighted row.
struct MenuState {
  std::optional<MenuPath> open;
  std::optional<MenuPath> highlight;
  bool operator==(const MenuState&) const = default;
};

// What decides whether an action may run, copied from the open document,
// the focused field and the open workbook at every redraw.
enum class DocumentState : std::uint8_t { None, ReadOnly, Editable };

struct FieldFacts {
  bool has_selection = false;
  bool has_text = false;
  bool can_undo = false;  // its undo history holds at least two entries
  bool can_redo = false;
  bool operator==(const FieldFacts&) const = default;
};

// The facts of the field that has the keyboard.
FieldFacts field_facts_of(const dedi_rareravu::LineEdit& field);

struct WorkbookFacts {
  bool can_undo = false;
  bool can_redo = false;
  bool operator==(const WorkbookFacts&) const = default;
};

struct Availability {
  DocumentState document = DocumentState::None;
  bool selection = false;  // the document's anchor differs from its caret
  bool has_styles = false;
  std::optional<FieldFacts> field;  // none: no one-line field has the keyboard
  bool caret_in_table = false;
  bool table_insertable = false;
  bool cells_mergeable = false;
  bool cell_splittable = false;
  std::optional<WorkbookFacts> workbook;
  bool update_installing = false;
  bool operator==(const Availability&) const = default;
};

// The row a path points at; none when it does not resolve.
const MenuRow* menu_item_at_path(std::span<const MenuRow> top, const MenuPath& path);

bool command_enabled(const keys::MenuAction& action, const Availability& facts);

// Moves the highlight `step` rows within the open level of the word
// processor's tree, skipping separators and disabled items.
MenuState menu_move_highlight(const MenuState& state, std::int32_t step, const Availability& facts);
// The same within another tree (the spreadsheet's, while a workbook is open).
MenuState menu_move_highlight(std::span<const MenuRow> top, const MenuState& state, std::int32_t step,
                              const Availability& facts);

// The label of the first item carrying the action: the row itself, then its
// rows depth first.
i18n::LabelFn row_label_for_action(const MenuRow& row, const keys::MenuAction& action);
// The same over the word processor's seven menus in order.
i18n::LabelFn menu_label_for_action(const keys::MenuAction& action);

}  // namespace viewer::ui

#pragma once
// The actions of menus, toolbar slots, combo and library rows and preference
// rows that are not editor commands, and `MenuAction`, the value every menu
// row, context-menu row and toolbar slot carries. Like `Command`, each action
// is a kind with the payload that kind carries, every unused payload left at
// its default so plain equality is the action's equality.

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>

#include <dozu_du/frame_ids.hpp>
#include <dozu_du/palette.hpp>
#include <velm_doc/list_types.hpp>
#include <velm_doc/table_cmd.hpp>

#include "viewer/keys/command.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::keys {

// One element of the two toolbars: 0 to 29 the word processor's, 30 to 59
// the spreadsheet's; the toolkit's tool ids are the slots.
using ToolbarSlot = dozu_du::ToolId;
inline constexpr std::size_t kToolbarSlotCount = dozu_du::kToolIdCount;

// Which new-document default a preference picker edits, with the heading
// level the level-carrying kinds name.
using PrefKind = dozu_du::DocDefaultsPick;

// Which drop-down is open.
enum class Combo : std::uint8_t {
  Font,
  Size,
  TextColor,
  Highlight,
  ParaStyle,
  LineSpacing,
  Overflow,
  Pref,
  ColorTheme,
  StatusLang,
  StatusZoom,
  NumberingLib,
  BulletLib,
  TableSize,
};

struct ComboKind {
  Combo combo = Combo::Font;
  PrefKind pref;  // Pref only
  static constexpr ComboKind of(Combo combo) noexcept { return {combo, {}}; }
  static constexpr ComboKind pref_picker(PrefKind pref) noexcept { return {Combo::Pref, pref}; }
  bool operator==(const ComboKind&) const = default;
};

// A list library style: the family and its built-in template number. The
// list templates' own choice type, so a style needs no translation to apply.
using ListKind = velm_doc::TemplateChoice;

enum class TableActionKind : std::uint8_t { InsertNew, Cmd, MergeCells, SplitCell };
struct TableAction {
  TableActionKind kind = TableActionKind::InsertNew;
  std::uint8_t rows = 0;   // InsertNew
  std::uint8_t cols = 0;   // InsertNew
  velm_doc::TableCmd cmd;  // Cmd
  static TableAction insert_new(std::uint8_t rows, std::uint8_t cols) {
    return {TableActionKind::InsertNew, rows, cols, {}};
  }
  static TableAction command(velm_doc::TableCmd cmd) { return {TableActionKind::Cmd, 0, 0, std::move(cmd)}; }
  static TableAction merge_cells() { return {TableActionKind::MergeCells, 0, 0, {}}; }
  static TableAction split_cell() { return {TableActionKind::SplitCell, 0, 0, {}}; }
  bool operator==(const TableAction&) const = default;
};

enum class NumberFormatKind : std::uint8_t {
  Auto,
  Plain,
  Number,
  Percent,
  Scientific,
  Currency,
  CurrencyRounded,
  Date,
  Time,
  DateTime,
};
enum class HAlign : std::uint8_t { Left, Center, Right };

enum class SheetCommandKind : std::uint8_t {
  New,
  Open,
  Save,
  SaveAs,
  Print,
  Close,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  FindReplace,
  ToggleFreeze,
  ToggleToolbar,
  ZoomIn,
  ZoomOut,
  Zoom100,
  InsertRowAbove,
  InsertRowBelow,
  InsertColLeft,
  InsertColRight,
  InsertSheet,
  InsertChart,
  InsertLink,
  InsertComment,
  NumberFormat,
  MoreCurrencies,
  CustomFormat,
  Bold,
  Italic,
  Strike,
  Align,
  Wrap,
  Merge,
  ClearFormat,
  SortAsc,
  SortDesc,
  CreateFilter,
  Options,
  About,
  Tool,
};
inline constexpr std::size_t kSheetCommandKindCount = 41;

struct SheetCommand {
  SheetCommandKind kind = SheetCommandKind::New;
  NumberFormatKind number_format = NumberFormatKind::Auto;  // NumberFormat
  HAlign align = HAlign::Left;                              // Align
  ToolbarSlot tool = ToolbarSlot::Undo;                     // Tool
  static constexpr SheetCommand plain(SheetCommandKind kind) noexcept { return {kind, {}, {}, {}}; }
  static constexpr SheetCommand number(NumberFormatKind format) noexcept {
    return {SheetCommandKind::NumberFormat, format, {}, {}};
  }
  static constexpr SheetCommand aligned(HAlign align) noexcept {
    return {SheetCommandKind::Align, {}, align, {}};
  }
  static constexpr SheetCommand of_tool(ToolbarSlot slot) noexcept {
    return {SheetCommandKind::Tool, {}, {}, slot};
  }
  bool operator==(const SheetCommand&) const = default;
};

enum class Appearance : std::uint8_t { Light, Dark, System };

enum class PanelKind : std::uint8_t {
  SetAppearance,
  SetLang,
  ToggleSidebar,
  ToggleRuler,
  SetUnit,
  OpenCombo,
  OpenParaDialog,
  InstallTheme,
  ApplyDerivePreset,
  DeleteTheme,
  ToggleCanvasTexture,
  ToggleDarkPaper,
  SetRenderer,
  ShowAbout,
  ShowWhatsNew,
  CheckForUpdates,
  ToggleNumbering,
  ToggleBullets,
  ToggleCheckbox,
  ApplyList,
  ChangeLevel,
  MultilevelNotYet,
  Table,
  Sheet,
};
inline constexpr std::size_t kPanelKindCount = 24;

struct PanelAction {
  PanelKind kind = PanelKind::ToggleRuler;
  Appearance appearance = Appearance::Light;                      // SetAppearance
  dozu_du::UiLang lang = dozu_du::UiLang::Vi;                     // SetLang
  dozu_du::Side side = dozu_du::Side::Left;                       // ToggleSidebar
  settings::RulerUnit unit = settings::RulerUnit::Cm;             // SetUnit
  ComboKind combo;                                                // OpenCombo
  std::uint8_t preset = 0;                                        // ApplyDerivePreset
  settings::RendererPref renderer = settings::RendererPref::Cpu;  // SetRenderer
  ListKind list;                                                  // ApplyList
  std::int8_t level_step = 0;                                     // ChangeLevel
  TableAction table;                                              // Table
  SheetCommand sheet;                                             // Sheet

  bool operator==(const PanelAction&) const = default;
};

namespace panel {
inline PanelAction plain(PanelKind kind) { return PanelAction{.kind = kind}; }
inline PanelAction set_appearance(Appearance appearance) {
  return PanelAction{.kind = PanelKind::SetAppearance, .appearance = appearance};
}
inline PanelAction set_lang(dozu_du::UiLang lang) {
  return PanelAction{.kind = PanelKind::SetLang, .lang = lang};
}
inline PanelAction toggle_sidebar(dozu_du::Side side) {
  return PanelAction{.kind = PanelKind::ToggleSidebar, .side = side};
}
inline PanelAction set_unit(settings::RulerUnit unit) {
  return PanelAction{.kind = PanelKind::SetUnit, .unit = unit};
}
inline PanelAction open_combo(ComboKind combo) {
  return PanelAction{.kind = PanelKind::OpenCombo, .combo = combo};
}
inline PanelAction open_combo(Combo combo) { return open_combo(ComboKind::of(combo)); }
inline PanelAction apply_derive_preset(std::uint8_t preset) {
  return PanelAction{.kind = PanelKind::ApplyDerivePreset, .preset = preset};
}
inline PanelAction set_renderer(settings::RendererPref renderer) {
  return PanelAction{.kind = PanelKind::SetRenderer, .renderer = renderer};
}
inline PanelAction apply_list(ListKind list) {
  return PanelAction{.kind = PanelKind::ApplyList, .list = list};
}
inline PanelAction change_level(std::int8_t step) {
  return PanelAction{.kind = PanelKind::ChangeLevel, .level_step = step};
}
inline PanelAction table(TableAction action) {
  return PanelAction{.kind = PanelKind::Table, .table = std::move(action)};
}
inline PanelAction sheet(SheetCommand command) {
  return PanelAction{.kind = PanelKind::Sheet, .sheet = command};
}
inline PanelAction sheet(SheetCommandKind kind) { return sheet(SheetCommand::plain(kind)); }
}  // namespace panel

// What a menu row, context-menu row, toolbar slot or library row does.
using MenuAction = std::variant<PanelAction, Command>;

std::string_view panel_kind_name(PanelKind kind) noexcept;
std::string_view sheet_command_kind_name(SheetCommandKind kind) noexcept;
// The command's text form: its name, with the payload's name in parentheses
// for the kinds that carry one ("NumberFormat(Percent)", "Save").
std::string sheet_command_text(const SheetCommand& command);

}  // namespace viewer::keys

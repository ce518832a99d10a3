#include <array>

#include <fmt/format.h>

#include "viewer/keys/command.hpp"
#include "viewer/keys/panel_action.hpp"

namespace viewer::keys {

namespace {

constexpr std::array<std::string_view, 39> kCommandNames = {
    "Quit",
    "OpenFile",
    "InstallThemeFile",
    "InstallUpdate",
    "Save",
    "SaveAs",
    "NewDocument",
    "CloseDocument",
    "FindOpen",
    "ZoomBy",
    "ZoomTo",
    "ZoomAuto",
    "ScrollPages",
    "Undo",
    "Redo",
    "Copy",
    "Cut",
    "Paste",
    "SelectAll",
    "ClearSelection",
    "DeleteBack",
    "DeleteForward",
    "SplitPara",
    "InsertFixed",
    "ToggleMark",
    "Align",
    "SetParaStyle",
    "SetLineSpacing",
    "IndentStep",
    "Outdent",
    "ToggleParaSpace",
    "SizeStep",
    "ApplyDocDefaults",
    "SetColor",
    "Move",
    "InsertPageBreak",
    "InsertLineBreak",
    "InsertHorizontalRule",
    "MoveParagraph",
};

constexpr std::array<std::string_view, 24> kPanelNames = {
    "SetAppearance",
    "SetLang",
    "ToggleSidebar",
    "ToggleRuler",
    "SetUnit",
    "OpenCombo",
    "OpenParaDialog",
    "InstallTheme",
    "ApplyDerivePreset",
    "DeleteTheme",
    "ToggleCanvasTexture",
    "ToggleDarkPaper",
    "SetRenderer",
    "ShowAbout",
    "ShowWhatsNew",
    "CheckForUpdates",
    "ToggleNumbering",
    "ToggleBullets",
    "ToggleCheckbox",
    "ApplyList",
    "ChangeLevel",
    "MultilevelNotYet",
    "Table",
    "Sheet",
};

constexpr std::array<std::string_view, 41> kSheetNames = {
    "New",
    "Open",
    "Save",
    "SaveAs",
    "Print",
    "Close",
    "Undo",
    "Redo",
    "Cut",
    "Copy",
    "Paste",
    "FindReplace",
    "ToggleFreeze",
    "ToggleToolbar",
    "ZoomIn",
    "ZoomOut",
    "Zoom100",
    "InsertRowAbove",
    "InsertRowBelow",
    "InsertColLeft",
    "InsertColRight",
    "InsertSheet",
    "InsertChart",
    "InsertLink",
    "InsertComment",
    "NumberFormat",
    "MoreCurrencies",
    "CustomFormat",
    "Bold",
    "Italic",
    "Strike",
    "Align",
    "Wrap",
    "Merge",
    "ClearFormat",
    "SortAsc",
    "SortDesc",
    "CreateFilter",
    "Options",
    "About",
    "Tool",
};

}  // namespace

std::string_view command_kind_name(CommandKind kind) noexcept {
  return kCommandNames[static_cast<std::size_t>(kind)];
}
std::string_view panel_kind_name(PanelKind kind) noexcept {
  return kPanelNames[static_cast<std::size_t>(kind)];
}
std::string_view sheet_command_kind_name(SheetCommandKind kind) noexcept {
  return kSheetNames[static_cast<std::size_t>(kind)];
}

std::string sheet_command_text(const SheetCommand& command) {
  static constexpr std::array<std::string_view, 10> kFormats{
      "Auto",     "Plain",           "Number", "Percent", "Scientific",
      "Currency", "CurrencyRounded", "Date",   "Time",    "DateTime"};
  static constexpr std::array<std::string_view, 3> kAligns{"Left", "Center", "Right"};
  const std::string_view name = sheet_command_kind_name(command.kind);
  switch (command.kind) {
    case SheetCommandKind::NumberFormat:
      return fmt::format("{}({})", name, kFormats[static_cast<std::size_t>(command.number_format)]);
    case SheetCommandKind::Align:
      return fmt::format("{}({})", name, kAligns[static_cast<std::size_t>(command.align)]);
    case SheetCommandKind::Tool:
      return fmt::format("{}({})", name, dozu_du::tool_id_name(command.tool));
    default:
      return std::string(name);
  }
}

}  // namespace viewer::keys

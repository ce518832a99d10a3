/*
 * Turns the kinds of editor, panel and spreadsheet actions into names, and whole editor and sheet
 * commands into one line of text with their payload. Three constexpr tables hold the names, and
 * each lookup casts the enumerator to an index, so a table and its enum must keep the same order.
 * The two text builders start from that name, switch on the kind and read just the payload field
 * that kind carries. Panel actions get a name but no payload text. There is no mutable state, so
 * the functions can be called in any order.
 */
#include <array>

#include <fmt/format.h>
#include <velm_base/debug_text.hpp>

#include "viewer/keys/command.hpp"
#include "viewer/keys/panel_action.hpp"

namespace viewer::keys {

namespace {

// Must follow the order of CommandKind. The explicit size makes a surplus name a compile error,
// but a forgotten one leaves an empty view at the end and a swapped pair compiles unnoticed.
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

// Must follow PanelKind, whose count is kPanelKindCount: SetUnit has the value 4, so index 4 has
// to read "SetUnit".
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

// Must follow SheetCommandKind, whose count is kSheetCommandKindCount. Names such as "Save",
// "Undo" and "Align" are also in kCommandNames, so a name alone does not tell the two families
// apart.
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

// The view points at a string literal, so it stays valid for the whole run. The index is not
// range-checked: the kind must be a declared enumerator.
std::string_view command_kind_name(CommandKind kind) noexcept {
  return kCommandNames[static_cast<std::size_t>(kind)];
}
std::string_view panel_kind_name(PanelKind kind) noexcept {
  return kPanelNames[static_cast<std::size_t>(kind)];
}
std::string_view sheet_command_kind_name(SheetCommandKind kind) noexcept {
  return kSheetNames[static_cast<std::size_t>(kind)];
}

namespace {

// The shortest text that reads back as the same float, always with a
// decimal point or an exponent.
std::string float_text(float value) {
  std::string text = fmt::format("{}", value);
  // 1.0f formats as "1" and becomes "1.0", while 1.15f is left as "1.15". The 'n' in the set
  // catches "inf" and "nan", which would otherwise get a ".0" too.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string_view mark_name(MarkKind mark) {
  constexpr std::array<std::string_view, 6> kNames{"Bold",   "Italic",      "Underline",
                                                   "Strike", "Superscript", "Subscript"};
  // The array is local, but the returned view refers to a literal, so it outlives the call.
  return kNames[static_cast<std::size_t>(mark)];
}

std::string motion_text(const Motion& motion) {
  constexpr std::array<std::string_view, 6> kKinds{"Char", "Word", "LineEdge", "ParaEdge", "DocEdge", "Line"};
  return fmt::format("{}({})", kKinds[static_cast<std::size_t>(motion.kind)],
                     motion.dir == Dir::Prev ? "Prev" : "Next");
}

}  // namespace

std::string command_text(const Command& command) {
  constexpr std::array<std::string_view, 4> kAligns{"Left", "Center", "Right", "Both"};
  constexpr std::array<std::string_view, 5> kSpacings{"Single", "OnePointOneFive", "OnePointTwoFive",
                                                      "OnePointFive", "Double"};
  const std::string_view name = command_kind_name(command.kind);
  // Copies the payload into a new string at once, so a caller may pass a temporary such as the
  // result of float_text.
  const auto with = [&](std::string_view payload) { return fmt::format("{}({})", name, payload); };
  switch (command.kind) {
    case CommandKind::ZoomBy:
    case CommandKind::ZoomTo:
    case CommandKind::ScrollPages:
      return with(float_text(command.amount));
    case CommandKind::InsertFixed:
      return with(velm_base::debug_quoted(command.text));
    case CommandKind::ToggleMark:
      return with(mark_name(command.mark));
    case CommandKind::Align:
      return with(kAligns[static_cast<std::size_t>(command.align)]);
    case CommandKind::SetParaStyle:
      // The first arm makes the whole conditional a std::string. The level is read for headings
      // only: level 2 gives "SetParaStyle(Heading(HeadingLevel(2)))".
      return with(command.role.heading ? fmt::format("Heading(HeadingLevel({}))", command.role.level)
                                       : "Body");
    case CommandKind::SetLineSpacing:
      return with(kSpacings[static_cast<std::size_t>(command.spacing)]);
    case CommandKind::IndentStep:
    case CommandKind::SizeStep:
      // One flag field serves several kinds; Move below reads it as `extend`.
      return with(command.flag ? "true" : "false");
    case CommandKind::ToggleParaSpace:
      return with(command.space_side == ParaSpaceSide::Before ? "Before" : "After");
    case CommandKind::MoveParagraph:
      return with(command.move_dir == ParaMoveDir::Up ? "Up" : "Down");
    case CommandKind::SetColor:
      // Doubled braces print as single ones. The hex is dereferenced only when present, so a
      // colour without one prints "hex: None".
      return fmt::format(
          "{} {{ target: {}, hex: {} }}", name, command.target == ColorTarget::Text ? "Text" : "Highlight",
          command.hex ? fmt::format("Some({})", velm_base::debug_quoted(*command.hex)) : "None");
    case CommandKind::Move:
      return fmt::format("{} {{ motion: {}, extend: {} }}", name, motion_text(command.motion),
                         command.flag ? "true" : "false");
    // Kinds with no payload text end here. A new kind that carries a payload needs its own case,
    // or it prints as a bare name with no compiler warning about the switch.
    default:
      return std::string(name);
  }
}

// Follows the same pattern as command_text, but with its own alignment names, since HAlign has no
// "Both". Percent gives "NumberFormat(Percent)".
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
      // The tool's name comes from the toolkit, which owns the slot ids, so no table of them is
      // kept here.
      return fmt::format("{}({})", name, dozu_du::tool_id_name(command.tool));
    default:
      return std::string(name);
  }
}

}  // namespace viewer::keys

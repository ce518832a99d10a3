/*
 * Renders widget ids as readable text, such as "Find(Hit(3))" or plain "ConfirmOk". widget_id_text
 * asks payload_text for the part in parentheses and puts the kind name in front of it.
 * payload_text picks the accessor that suits the kind, looks the value up in one of the constant
 * name tables and, for variants that carry a number, has variant_text append it. The tables are
 * indexed by the numeric enum value, so their order has to follow the enums; adding or moving an
 * enumerator means changing the matching table too.
 */
#include "dozu_du/frame_ids.hpp"

#include <fmt/format.h>

#include <string_view>

namespace dozu_du {
namespace {

// An index past the table yields "?" instead of reading out of bounds, so an unexpected enum value
// still produces text.
template <std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, std::size_t index) noexcept {
  return index < N ? names[index] : std::string_view("?");
}

// The position in the list is the WidgetKind value. The array size comes from kWidgetKindCount:
// too many names fail to compile, but too few leave empty names at the end without an error, so a
// missing entry does not show up at build time.
constexpr std::array<std::string_view, kWidgetKindCount> kKindNames = {
    "MenuTop",
    "MenuItem",
    "Tool",
    "Splitter",
    "SidebarToggle",
    "Status",
    "Nav",
    "Search",
    "Template",
    "Recent",
    "RecentMenuIcon",
    "RecentMenuItem",
    "RecoveredDelete",
    "ConfirmOk",
    "ConfirmCancel",
    "Recovered",
    "Pref",
    "ComboItem",
    "ComboSearch",
    "ComboNumberField",
    "ComboNumberDec",
    "ComboNumberInc",
    "ComboMoreColors",
    "PickerStandard",
    "PickerRecent",
    "PickerSv",
    "PickerHue",
    "PickerHex",
    "PickerApply",
    "ContextMenuItem",
    "ParaDialogField",
    "ParaDialogOk",
    "ParaDialogCancel",
    "PageCustomField",
    "PageCustomOk",
    "PageCustomCancel",
    "TabsDialogRow",
    "TabsDialogKind",
    "TabsDialogLeader",
    "TabsDialogRemove",
    "TabsDialogOk",
    "UpdatePrimary",
    "UpdateSecondary",
    "RulerH",
    "RulerV",
    "RulerTabBox",
    "RulerHandle",
    "Toast",
    "ToastClose",
    "SidebarTab",
    "Find",
    "SheetTab",
    "Grid",
    "Formula",
    "Inspector",
    "Floating",
};

// Same rule as kKindNames, with ToolId values as positions. A name left out in the middle shifts
// all the names after it by one.
constexpr std::array<std::string_view, kToolIdCount> kToolNames = {
    "Undo",
    "Redo",
    "ParaStyleCombo",
    "FontCombo",
    "SizeDown",
    "SizeCombo",
    "SizeUp",
    "Bold",
    "Italic",
    "Underline",
    "Strike",
    "Superscript",
    "Subscript",
    "TextColor",
    "Highlight",
    "AlignLeft",
    "AlignCenter",
    "AlignRight",
    "AlignJustify",
    "LineSpacingCombo",
    "IndentDec",
    "IndentInc",
    "Numbering",
    "NumberingArrow",
    "Bullets",
    "BulletsArrow",
    "Checkbox",
    "Table",
    "Multilevel",
    "Overflow",
    "SheetUndo",
    "SheetRedo",
    "SheetPrint",
    "SheetZoomCombo",
    "SheetCurrency",
    "SheetPercent",
    "SheetDecimalDec",
    "SheetDecimalInc",
    "SheetNumberFormat",
    "SheetFontCombo",
    "SheetSizeDown",
    "SheetSizeField",
    "SheetSizeUp",
    "SheetBold",
    "SheetItalic",
    "SheetStrike",
    "SheetTextColor",
    "SheetFillColor",
    "SheetBorders",
    "SheetMerge",
    "SheetHAlign",
    "SheetVAlign",
    "SheetWrap",
    "SheetRotate",
    "SheetLink",
    "SheetComment",
    "SheetChart",
    "SheetFilter",
    "SheetFunctions",
    "SheetHideToolbar",
};

// From here on the table sizes are written by hand. If an enum grows and its table does not, the
// new values print as "?".
constexpr std::array<std::string_view, 2> kSideNames = {"Left", "Right"};
constexpr std::array<std::string_view, 11> kStatusNames = {"PageNumber", "FileName", "ReadOnly", "WordCount",
                                                           "Language",   "Zoom",     "ZoomOut",  "ZoomIn",
                                                           "ZoomSlider", "TablePos", "StatsPick"};
constexpr std::array<std::string_view, 6> kNavNames = {"Home", "New", "Open", "Prefs", "Account", "Feedback"};
// Used only inside a Pick preference, where it names the document default being picked.
constexpr std::array<std::string_view, 12> kDocDefaultsNames = {
    "Paper",       "Orientation",  "Margins",          "Font",
    "Size",        "LineSpacing",  "FirstLine",        "HeadingFont",
    "HeadingSize", "HeadingColor", "HeadingFontLevel", "HeadingColorLevel"};
constexpr std::array<std::string_view, 13> kPrefNames = {
    "LangVi",       "LangEn",      "ThemeLight",   "ThemeDark",     "ThemeSystem", "Pick",       "ColorTheme",
    "ThemeInstall", "ThemeDelete", "DeriveSwatch", "CanvasTexture", "RendererCpu", "RendererGpu"};
constexpr std::array<std::string_view, 11> kRulerHandleNames = {
    "MarginL",    "MarginR",     "MarginT", "MarginB", "FirstLine", "Hanging",
    "LeftIndent", "RightIndent", "Tab",     "Col",     "Row"};
constexpr std::array<std::string_view, 3> kSidebarTabNames = {"Outline", "Pages", "Find"};
// This order differs from the focus order in find_key: the two text fields come last here, so
// neither list can be used as a guide to the other.
constexpr std::array<std::string_view, 16> kFindNames = {
    "Expand",         "ToggleCase", "ToggleWord", "ToggleMarks", "ToggleKeepCase", "ReplaceAll",
    "More",           "Group",      "Hit",        "ReplaceHit",  "ExcludeHit",     "ScopeAll",
    "ScopeSelection", "ScopeNoHf",  "FindField",  "ReplaceField"};
constexpr std::array<std::string_view, 7> kSheetTabNames = {"Tab",  "Menu", "Add",     "List",
                                                            "Prev", "Next", "ListItem"};
constexpr std::array<std::string_view, 7> kGridHitNames = {"Cell",    "ColHeader", "RowHeader", "Corner",
                                                           "ColEdge", "RowEdge",   "FillHandle"};
constexpr std::array<std::string_view, 3> kFormulaNames = {"NameBox", "Field", "Expand"};
constexpr std::array<std::string_view, 7> kInspectorNames = {"Close", "Tab",       "TypeCombo", "Field",
                                                             "Check", "AddSeries", "Swatch"};

// Turns a scoped enum into a table position. It does no range check; name_in does that.
template <typename Enum>
std::size_t at(Enum value) {
  return static_cast<std::size_t>(value);
}

// "Name" or "Name(value)" for a payload variant that carries a value.
std::string variant_text(std::string_view name, bool carries, std::uint64_t value) {
  return carries ? fmt::format("{}({})", name, value) : std::string(name);
}

// Returns an empty string for kinds without a payload, which widget_id_text takes as the sign to
// leave out the parentheses. A new kind that carries data needs a case here, or its data silently
// goes missing from the text.
std::string payload_text(const WidgetId& id) {
  switch (id.kind()) {
    // These kinds are told apart by a plain number, printed in decimal: the toast with index 2
    // becomes "Toast(2)".
    case WidgetKind::MenuTop:
    case WidgetKind::Template:
    case WidgetKind::RecentMenuItem:
    case WidgetKind::PickerStandard:
    case WidgetKind::PickerRecent:
    case WidgetKind::ContextMenuItem:
    case WidgetKind::ParaDialogField:
    case WidgetKind::PageCustomField:
    case WidgetKind::Toast:
    case WidgetKind::ToastClose:
    case WidgetKind::Recent:
    case WidgetKind::RecentMenuIcon:
    case WidgetKind::RecoveredDelete:
    case WidgetKind::Recovered:
    case WidgetKind::ComboItem:
    case WidgetKind::TabsDialogRow:
    case WidgetKind::Floating:
      return fmt::format("{}", id.index());
    case WidgetKind::MenuItem: {
      const MenuPath p = id.menu_path();
      // All four slots are printed whatever the depth, so unused ones show too: "MenuPath { depth:
      // 2, idx: [1, 3, 0, 0] }". The doubled braces in the format string stand for single literal
      // ones.
      return fmt::format("MenuPath {{ depth: {}, idx: [{}, {}, {}, {}] }}", p.depth, p.idx[0], p.idx[1],
                         p.idx[2], p.idx[3]);
    }
    case WidgetKind::Tool:
      return std::string(tool_id_name(id.tool_id()));
    case WidgetKind::Splitter:
    case WidgetKind::SidebarToggle:
      return std::string(name_in(kSideNames, at(id.side())));
    case WidgetKind::Status:
      return std::string(name_in(kStatusNames, at(id.status_id())));
    case WidgetKind::Nav:
      return std::string(name_in(kNavNames, at(id.nav_id())));
    // A preference can nest two levels deep. A heading size pick at level 2 gives
    // "Pick(HeadingSize(2))", and the full id reads "Pref(Pick(HeadingSize(2)))".
    case WidgetKind::Pref: {
      const PrefId pref = id.pref_id();
      const std::string_view name = name_in(kPrefNames, at(pref.kind));
      if (pref.kind == PrefKind::Pick) {
        const DocDefaultsKind k = pref.pick.kind;
        // Only these three defaults exist per heading level; for the others the level is left out,
        // as in "Pick(Paper)".
        const bool carries = k == DocDefaultsKind::HeadingSize || k == DocDefaultsKind::HeadingFontLevel ||
                             k == DocDefaultsKind::HeadingColorLevel;
        return fmt::format("{}({})", name,
                           variant_text(name_in(kDocDefaultsNames, at(k)), carries, pref.pick.level));
      }
      // Outside Pick, only DeriveSwatch has a number to show, taken from swatch and not from the
      // pick member.
      return variant_text(name, pref.kind == PrefKind::DeriveSwatch, pref.swatch);
    }
    case WidgetKind::RulerHandle: {
      const RulerHandleId h = id.ruler_handle_id();
      // Handles that can occur more than once show their index, as in "Tab(2)"; side margins and
      // indents print the bare name and drop whatever index holds.
      const bool carries = h.kind == RulerHandleKind::MarginT || h.kind == RulerHandleKind::MarginB ||
                           h.kind == RulerHandleKind::Tab || h.kind == RulerHandleKind::Col ||
                           h.kind == RulerHandleKind::Row;
      return variant_text(name_in(kRulerHandleNames, at(h.kind)), carries, h.index);
    }
    case WidgetKind::SidebarTab:
      return std::string(name_in(kSidebarTabNames, at(id.sidebar_tab_id())));
    case WidgetKind::Find: {
      const FindId f = id.find_id();
      // The four kinds that carry an index are the same four that find_key gives no focus key.
      const bool carries = f.kind == FindKind::Group || f.kind == FindKind::Hit ||
                           f.kind == FindKind::ReplaceHit || f.kind == FindKind::ExcludeHit;
      return variant_text(name_in(kFindNames, at(f.kind)), carries, f.index);
    }
    case WidgetKind::SheetTab: {
      const SheetTabId t = id.sheet_tab_id();
      // Add, List, Prev and Next are single buttons, so their index is not printed.
      const bool carries =
          t.kind == SheetTabKind::Tab || t.kind == SheetTabKind::Menu || t.kind == SheetTabKind::ListItem;
      return variant_text(name_in(kSheetTabNames, at(t.kind)), carries, t.index);
    }
    case WidgetKind::Grid: {
      const GridHit g = id.grid_hit();
      // A cell hit prints just "Cell", without its position, so two different cells give the same
      // text. Corner and FillHandle are bare names as well.
      const bool carries = g.kind == GridHitKind::ColHeader || g.kind == GridHitKind::RowHeader ||
                           g.kind == GridHitKind::ColEdge || g.kind == GridHitKind::RowEdge;
      return variant_text(name_in(kGridHitNames, at(g.kind)), carries, g.index);
    }
    case WidgetKind::Formula:
      return std::string(name_in(kFormulaNames, at(id.formula_id())));
    case WidgetKind::Inspector: {
      const InspectorId i = id.inspector_id();
      // Close, TypeCombo and AddSeries print without a number.
      const bool carries = i.kind == InspectorKind::Tab || i.kind == InspectorKind::Field ||
                           i.kind == InspectorKind::Check || i.kind == InspectorKind::Swatch;
      return variant_text(name_in(kInspectorNames, at(i.kind)), carries, i.index);
    }
    // Kinds such as Search, RulerH or ConfirmOk are fully described by their name.
    default:
      return {};
  }
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run of the program. The
// same holds for tool_id_name.
std::string_view widget_kind_name(WidgetKind kind) noexcept { return name_in(kKindNames, at(kind)); }

std::string_view tool_id_name(ToolId tool) noexcept { return name_in(kToolNames, at(tool)); }

std::string widget_id_text(const WidgetId& id) {
  const std::string payload = payload_text(id);
  // Without this test a kind that has no payload would print as "ConfirmOk()".
  if (payload.empty()) return std::string(widget_kind_name(id.kind()));
  return fmt::format("{}({})", widget_kind_name(id.kind()), payload);
}

}  // namespace dozu_du

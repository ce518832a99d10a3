/*
 * Holds the two constant tables that drive the spreadsheet toolbar: its items from left to right,
 * and the rows of its number-format menu. Each table is a function-local static, built on the
 * first call and handed out by const reference, so callers share one copy that lasts for the whole
 * run. The item order is also the overflow order: `fit_sheet_toolbar` walks the array by index and
 * moves the tail into the overflow list. The menu rows hold function pointers instead of texts, so
 * one table serves whatever string table is passed in.
 */
#include "viewer/ui/sheet_toolbar.hpp"

namespace viewer::ui {

namespace {

using dozu_du::IconId;
using dozu_du::ToolId;

constexpr SheetToolItem icon(ToolId slot, IconId face) {
  return SheetToolButton{slot, SheetToolFace::Icon, face, {}};
}
// `IconId::Bold` only fills the icon field; the face kind marks the button as text. The button
// keeps a view of `face`, so pass a literal or other text that lives as long as the static table.
constexpr SheetToolItem text(ToolId slot, std::string_view face, bool chevron = false) {
  return SheetToolButton{slot, chevron ? SheetToolFace::TextWithChevron : SheetToolFace::Text, IconId::Bold,
                         face};
}
constexpr SheetToolItem tool_separator() { return SheetToolSeparator{}; }

// Presets 0 and 1 fall to the default and give an empty view; their menu rows carry a null example
// pointer instead.
std::string_view example_of(std::uint8_t preset, const i18n::Strings& s) noexcept {
  switch (preset) {
    case 2:
      return s.sheet.num_number_example;
    case 3:
      return s.sheet.num_percent_example;
    case 4:
      return s.sheet.num_scientific_example;
    case 5:
      return s.sheet.num_currency_example;
    case 6:
      return s.sheet.num_currency_rounded_example;
    case 7:
      return s.sheet.num_date_example;
    case 8:
      return s.sheet.num_time_example;
    case 9:
      return s.sheet.num_datetime_example;
    default:
      return {};
  }
}

// A plain function pointer cannot carry a preset number, so the number becomes a template
// argument: `example<5>` has the signature the row needs and asks for case 5.
template <std::uint8_t Preset>
std::string_view example(const i18n::Strings& s) noexcept {
  return example_of(Preset, s);
}

}  // namespace

const std::array<SheetToolItem, kSheetToolCount>& sheet_toolbar_items() {
  // Keep the entry count equal to `kSheetToolCount`: a missing entry still compiles and becomes a
  // default undo button at the end. Separators count as items here, but a cut never leaves one
  // last: if four items fit, the fourth is a separator, so three stay visible and the overflow
  // starts with the zoom combo.
  static const std::array<SheetToolItem, kSheetToolCount> items = {
      icon(ToolId::SheetUndo, IconId::Undo),
      icon(ToolId::SheetRedo, IconId::Redo),
      icon(ToolId::SheetPrint, IconId::Print),
      tool_separator(),
      SheetToolCombo{ToolId::SheetZoomCombo, 84.0f, SheetComboText::Zoom, true},
      tool_separator(),
      text(ToolId::SheetCurrency, "₫"),
      icon(ToolId::SheetPercent, IconId::Percent),
      text(ToolId::SheetDecimalDec, ".0"),
      text(ToolId::SheetDecimalInc, ".00"),
      text(ToolId::SheetNumberFormat, "123", true),
      tool_separator(),
      SheetToolCombo{ToolId::SheetFontCombo, 150.0f, SheetComboText::FontName, true},
      icon(ToolId::SheetSizeDown, IconId::TextDecrease),
      SheetToolCombo{ToolId::SheetSizeField, 48.0f, SheetComboText::SizeText, false},
      icon(ToolId::SheetSizeUp, IconId::TextIncrease),
      tool_separator(),
      icon(ToolId::SheetBold, IconId::Bold),
      icon(ToolId::SheetItalic, IconId::Italic),
      icon(ToolId::SheetStrike, IconId::Strikethrough),
      icon(ToolId::SheetTextColor, IconId::ColorText),
      tool_separator(),
      icon(ToolId::SheetFillColor, IconId::ColorFill),
      icon(ToolId::SheetBorders, IconId::TableChart),
      icon(ToolId::SheetMerge, IconId::MergeCells),
      tool_separator(),
      icon(ToolId::SheetHAlign, IconId::AlignLeft),
      icon(ToolId::SheetVAlign, IconId::VerticalAlignCenter),
      icon(ToolId::SheetWrap, IconId::LineBreak),
      icon(ToolId::SheetRotate, IconId::TextRotate),
      tool_separator(),
      icon(ToolId::SheetLink, IconId::Link),
      icon(ToolId::SheetComment, IconId::Comment),
      icon(ToolId::SheetChart, IconId::InsertChart),
      icon(ToolId::SheetFilter, IconId::FilterAlt),
      icon(ToolId::SheetFunctions, IconId::Functions),
      tool_separator(),
      icon(ToolId::SheetHideToolbar, IconId::ChevronUp),
  };
  return items;
}

const std::array<NumberFormatRow, kNumberFormatRows>& number_format_menu_items() {
  using Kind = NumberFormatRow::Kind;
  namespace l = i18n::label;
  // Check `kind` before `preset`, since the separator and the labelled rows also hold preset 0,
  // the automatic format's number. The separator's label is null, as are several examples, so test
  // a pointer before calling it.
  static const std::array<NumberFormatRow, kNumberFormatRows> rows = {
      NumberFormatRow{Kind::Preset, 0, l::sheet_num_auto, nullptr},
      NumberFormatRow{Kind::Preset, 1, l::sheet_num_plain, nullptr},
      NumberFormatRow{Kind::Preset, 2, l::sheet_num_number, example<2>},
      NumberFormatRow{Kind::Preset, 3, l::sheet_num_percent, example<3>},
      NumberFormatRow{Kind::Preset, 4, l::sheet_num_scientific, example<4>},
      NumberFormatRow{Kind::Preset, 5, l::sheet_num_currency, example<5>},
      NumberFormatRow{Kind::Preset, 6, l::sheet_num_currency_rounded, example<6>},
      NumberFormatRow{Kind::Preset, 7, l::sheet_num_date, example<7>},
      NumberFormatRow{Kind::Preset, 8, l::sheet_num_time, example<8>},
      NumberFormatRow{Kind::Preset, 9, l::sheet_num_datetime, example<9>},
      NumberFormatRow{Kind::Separator, 0, nullptr, nullptr},
      NumberFormatRow{Kind::Labelled, 0, l::sheet_num_more_currency, nullptr},
      NumberFormatRow{Kind::Labelled, 0, l::sheet_num_custom, nullptr},
  };
  return rows;
}

}  // namespace viewer::ui

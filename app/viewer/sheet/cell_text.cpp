/*
 * Turns one stored cell into the text, alignment and colour the grid paints. The lookup runs from
 * sheet to cell to style, then picks a value, formats it, and settles the alignment last because
 * that can depend on how the value was classed. A step that finds nothing ends with none instead
 * of a substitute text.
 */
#include "viewer/sheet/cell_text.hpp"

#include <zuzi_dez/display_text.hpp>
#include <zuzi_dez/styles.hpp>

namespace viewer::sheet {

NumberSeparators typed_number_separators(bool english) noexcept {
  return english ? NumberSeparators{U'.', U','} : NumberSeparators{U',', U'.'};
}

std::optional<CellText> cell_display_text(const CellContext& context, std::uint32_t row, std::uint32_t col) {
  const zuzi_dez::Workbook& workbook = context.workbook;
  if (context.sheet >= workbook.sheets.size()) return std::nullopt;
  const zuzi_dez::Worksheet& sheet = workbook.sheets[context.sheet];
  if (sheet.cells.empty()) return std::nullopt;
  const auto stored = sheet.cells.find(zuzi_dez::CellKey{row, col});
  if (!stored) return std::nullopt;
  const std::uint32_t style = stored->style();
  const std::optional<std::string> code = zuzi_dez::format_code_for_xf(workbook.styles, style);

  zuzi_dez::CellValue value;
  // A formula cell takes the engine's result when there is one; without it, the value stored with
  // the cell is shown. A plain cell never looks in the computed values, so a leftover entry for it
  // cannot show.
  const auto computed = context.values.empty() || !stored->has_formula()
                            ? context.values.end()
                            : context.values.find(ValueKey{context.sheet, row, col});
  if (computed != context.values.end()) {
    value = computed->second;
  } else if (auto resolved = zuzi_dez::resolve_stored_value(stored->value(), workbook.pool)) {
    value = std::move(*resolved);
  } else {
    return std::nullopt;  // the save reports the fault; nothing made up is shown
  }
  // The string_view points into code, which has to outlive this call.
  std::optional<zuzi_dez::DisplayText> shown =
      zuzi_dez::value_display_text(value, code ? std::optional<std::string_view>(*code) : std::nullopt,
                                   context.marks.decimal, context.marks.group);
  if (!shown) return std::nullopt;

  // A style index past the format table counts as General, where text goes left, numbers right and
  // the rest to the centre.
  zuzi_dez::HorizontalAlign horizontal = zuzi_dez::HorizontalAlign::General;
  if (style < workbook.styles.cell_formats.size())
    horizontal = workbook.styles.cell_formats[style].horizontal;
  TextAlign align = TextAlign::Left;
  switch (horizontal) {
    case zuzi_dez::HorizontalAlign::Left:
      align = TextAlign::Left;
      break;
    case zuzi_dez::HorizontalAlign::Center:
      align = TextAlign::Centre;
      break;
    case zuzi_dez::HorizontalAlign::Right:
      align = TextAlign::Right;
      break;
    case zuzi_dez::HorizontalAlign::General:
      switch (shown->display_class) {
        case zuzi_dez::DisplayClass::Text:
          align = TextAlign::Left;
          break;
        case zuzi_dez::DisplayClass::Number:
          align = TextAlign::Right;
          break;
        case zuzi_dez::DisplayClass::Other:
          align = TextAlign::Centre;
          break;
      }
      break;
  }
  return CellText{std::move(shown->text), align, shown->display_class, shown->colour};
}

}  // namespace viewer::sheet

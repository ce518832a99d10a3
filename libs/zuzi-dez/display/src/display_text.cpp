/*
 * Turns a cell value into grid text by switching on its kind: only numbers pass through the format
 * code and separators, while texts and errors keep their stored wording.
 */
#include "zuzi_dez/display_text.hpp"

#include "zuzi_dez/calc/text_fmt.hpp"
#include "zuzi_dez/styles.hpp"

namespace zuzi_dez {

std::optional<DisplayText> value_display_text(const CellValue& value,
                                              std::optional<std::string_view> format_code,
                                              char32_t decimal_separator, char32_t group_separator) {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return std::nullopt;
    case CellValue::Kind::Str:
      if (value.text().empty()) return std::nullopt;
      return DisplayText{value.text(), DisplayClass::Text};
    case CellValue::Kind::Num: {
      calc::CellNumberText shown =
          calc::cell_number_display(format_code, {decimal_separator, group_separator}, value.number());
      std::optional<Rgba> colour;
      // Stays none when the number's format yields no palette index.
      if (shown.palette_index) colour = indexed_palette_rgb(*shown.palette_index);
      return DisplayText{std::move(shown.text), DisplayClass::Number, colour};
    }
    // Truth values ignore the format code and are always these English words.
    case CellValue::Kind::Bool:
      return DisplayText{value.truth() ? "TRUE" : "FALSE", DisplayClass::Other};
    case CellValue::Kind::Err:
      return DisplayText{value.error().text, DisplayClass::Other};
  }
  // Every case above returns, so only a kind outside those five gets here.
  return std::nullopt;
}

}  // namespace zuzi_dez

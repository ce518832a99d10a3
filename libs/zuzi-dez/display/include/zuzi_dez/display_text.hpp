#pragma once
// The grid's text for a cell value. It formats numbers through the formula
// engine's number-format code, so it sits above both the model and the engine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuzi_dez/theme.hpp"
#include "zuzi_dez/value.hpp"

namespace zuzi_dez {

enum class DisplayClass : std::uint8_t { Text, Number, Other };

struct DisplayText {
  std::string text;
  DisplayClass display_class = DisplayClass::Text;
  // The colour the number format's section names ("[Red]"); none keeps the
  // font's colour.
  std::optional<Rgba> colour;

  friend bool operator==(const DisplayText&, const DisplayText&) = default;
};

// The grid's text for a value; none for an empty value or an empty text.
[[nodiscard]] std::optional<DisplayText> value_display_text(const CellValue& value,
                                                            std::optional<std::string_view> format_code,
                                                            char32_t decimal_separator,
                                                            char32_t group_separator);

}  // namespace zuzi_dez

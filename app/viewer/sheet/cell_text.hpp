#pragma once
// The text a cell shows: its value (the computed one for a formula cell)
// under its number format, with the horizontal alignment it is drawn with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <zuzi_dez/display_text.hpp>
#include <zuzi_dez/model.hpp>
#include <zuzi_dez/value.hpp>

namespace viewer::sheet {

struct ValueKey {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const ValueKey&) const = default;
};

struct ValueKeyHash {
  std::size_t operator()(const ValueKey& key) const noexcept {
    std::uint64_t h = key.sheet * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(key.row) << 20) ^ key.col;
    return std::hash<std::uint64_t>{}(h);
  }
};

// The formula engine's results by sheet and cell.
using ComputedValues = std::unordered_map<ValueKey, zuzi_dez::CellValue, ValueKeyHash>;

// The marks numbers are typed and shown with in the interface language, so
// that a shown number typed again is the same number: Vietnamese "3,14" and
// English "3.14" are both 3.14.
struct NumberSeparators {
  char32_t decimal = U'.';
  char32_t group = U',';
  bool operator==(const NumberSeparators&) const = default;
};
NumberSeparators typed_number_separators(bool english) noexcept;

struct CellContext {
  const zuzi_dez::Workbook& workbook;
  const ComputedValues& values;
  std::size_t sheet = 0;
  NumberSeparators marks{};
};

enum class TextAlign : std::uint8_t { Left = 0, Centre = 1, Right = 2 };

struct CellText {
  std::string text;
  TextAlign align = TextAlign::Left;
  zuzi_dez::DisplayClass display_class = zuzi_dez::DisplayClass::Text;
  std::optional<zuzi_dez::Rgba> colour;  // from the number format, over the font's
  bool operator==(const CellText&) const = default;
};

// None for a cell that is not stored or shows no text.
std::optional<CellText> cell_display_text(const CellContext& context, std::uint32_t row, std::uint32_t col);

}  // namespace viewer::sheet

// Which identifiers and number pairs of a formula are cell references.

#include <cmath>

#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {
namespace {

using velm_base::is_ascii_digit;
using velm_base::is_ascii_letter;

}  // namespace

std::optional<std::uint32_t> column_index_from_letters(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : letters) {
    if (!is_ascii_letter(c)) return std::nullopt;
    const char upper = velm_base::ascii_upper(c);
    value = value * 26 + static_cast<std::uint32_t>(upper - 'A' + 1);
  }
  if (value - 1 > kLastColumn) return std::nullopt;
  return value - 1;
}

std::optional<CellCoords> parse_ref_cell(std::string_view text) {
  std::size_t i = 0;
  CellCoords coords;
  if (i < text.size() && text[i] == '$') {
    coords.col.absolute = true;
    ++i;
  }
  const std::size_t letters_start = i;
  while (i < text.size() && is_ascii_letter(text[i])) ++i;
  const auto column = column_index_from_letters(text.substr(letters_start, i - letters_start));
  if (!column) return std::nullopt;
  coords.col.index = *column;
  if (i < text.size() && text[i] == '$') {
    coords.row.absolute = true;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::uint64_t row = 0;
  for (; i < text.size(); ++i) {
    if (!is_ascii_digit(text[i])) return std::nullopt;
    row = row * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (row > kLastRow + 1) return std::nullopt;
  }
  if (row == 0) return std::nullopt;
  coords.row.index = static_cast<std::uint32_t>(row - 1);
  return coords;
}

IdentClass classify_identifier(std::string_view text) {
  IdentClass result;
  if (velm_base::ascii_iequals(text, "true") || velm_base::ascii_iequals(text, "false")) {
    result.kind = IdentClassKind::Boolean;
    result.boolean = text.size() == 4;
    return result;
  }
  if (const auto cell = parse_ref_cell(text)) {
    result.kind = IdentClassKind::Cell;
    result.row = cell->row;
    result.col = cell->col;
    return result;
  }
  std::string_view letters = text;
  bool absolute = false;
  if (!letters.empty() && letters.front() == '$') {
    absolute = true;
    letters.remove_prefix(1);
  }
  if (const auto column = column_index_from_letters(letters)) {
    result.kind = IdentClassKind::Column;
    result.col = RefCoord{*column, absolute};
    return result;
  }
  return result;
}

std::optional<std::pair<RefCoord, RefCoord>> row_range_coords(double first, double second) {
  const auto whole_row = [](double n) { return std::trunc(n) == n && n >= 1.0 && n <= 1048576.0; };
  if (!whole_row(first) || !whole_row(second)) return std::nullopt;
  return std::make_pair(RefCoord{static_cast<std::uint32_t>(first) - 1, false},
                        RefCoord{static_cast<std::uint32_t>(second) - 1, false});
}

std::optional<Expr> row_range(double first, double second, const SheetRef& sheet) {
  const auto rows = row_range_coords(first, second);
  if (!rows) return std::nullopt;
  return Expr::make_ref(sheet, rows->first, std::nullopt, rows->second, std::nullopt);
}

}  // namespace zuzi_dez::calc

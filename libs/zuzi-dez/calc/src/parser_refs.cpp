// Which identifiers and number pairs of a formula are cell references.

#include <cmath>

#include "velm_base/a1.hpp"
#include "velm_base/ascii.hpp"
#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

std::optional<std::uint32_t> column_index_from_letters(std::string_view letters) {
  return velm_base::a1_column(letters);
}

// Accepts the text only when the scan stops exactly at its end, so a cell name followed by other
// characters is no reference.
std::optional<CellCoords> parse_ref_cell(std::string_view text) {
  const std::optional<velm_base::A1Cell> cell = velm_base::scan_a1_cell(text);
  if (!cell || cell->end != text.size()) return std::nullopt;
  return CellCoords{RefCoord{cell->row, cell->row_absolute}, RefCoord{cell->col, cell->col_absolute}};
}

// Tests run in a fixed order: boolean words, then a cell, then a column. Text that fits none keeps
// the default kind of IdentClass.
IdentClass classify_identifier(std::string_view text) {
  IdentClass result;
  if (velm_base::ascii_iequals(text, "true") || velm_base::ascii_iequals(text, "false")) {
    result.kind = IdentClassKind::Boolean;
    // The word is known to be one of the two here, so four letters mean true and five mean false.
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
  // Bounds are inclusive and one-based. The test comes before the casts because converting a
  // negative or oversized double to uint32 is undefined; it also turns away fractions and NaN.
  // Rows 3 and 5 become 2 and 4.
  const auto whole_row = [](double n) { return std::trunc(n) == n && n >= 1.0 && n <= 1048576.0; };
  if (!whole_row(first) || !whole_row(second)) return std::nullopt;
  return std::make_pair(RefCoord{static_cast<std::uint32_t>(first) - 1, false},
                        RefCoord{static_cast<std::uint32_t>(second) - 1, false});
}

std::optional<Expr> row_range(double first, double second, const SheetRef& sheet) {
  const auto rows = row_range_coords(first, second);
  if (!rows) return std::nullopt;
  // Leaving both column bounds empty marks whole rows; the two rows keep the order given.
  return Expr::make_ref(sheet, rows->first, std::nullopt, rows->second, std::nullopt);
}

}  // namespace zuzi_dez::calc

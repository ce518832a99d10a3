/*
 * Gathers the text of shared formulas by sheet and shared index, and moves the relative references
 * of a parsed formula by a row and column distance. The table records the cell of each master,
 * from which a caller can work out that distance for another cell of the group.
 */
#include "zuzi_dez/calc/shared.hpp"

#include "tree_walk.hpp"
#include "zuzi_dez/calc/lexer.hpp"

namespace zuzi_dez::calc {

bool is_blank_formula_text(std::string_view text) {
  for (const char32_t c : to_scalars(text)) {
    if (!is_unicode_white_space(c)) return false;
  }
  return true;
}

SharedMasterTable expand_shared_formulas(const Workbook& workbook) {
  SharedMasterTable table(workbook.sheets.size());
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const CellStore& cells = workbook.sheets[s].cells;
    for (auto it = cells.begin(), end = cells.end(); it != end; ++it) {
      const CellStore::CellView cell = it.view();
      if (!cell.has_formula() || cell.formula_tag() != FormulaKind::Tag::Shared) continue;
      if (is_blank_formula_text(cell.formula_text())) continue;
      // try_emplace keeps the first text met for an index, in the store's iteration order; later
      // cells with the same index change nothing.
      table[s].try_emplace(cell.formula_si(),
                           SharedMaster{cell.key().row, cell.key().col, std::string(cell.formula_text())});
    }
  }
  return table;
}

Expr shift_expr(const Expr& expr, std::int64_t row_delta, std::int64_t col_delta) {
  return transform_tree(expr, [&](const Expr& ref) {
    Expr moved = shallow_copy(ref);
    bool outside = false;
    const auto shift = [&](std::optional<RefCoord>& coord, std::int64_t delta, std::int64_t last) {
      // Absent bounds, as in whole rows or columns, and absolute ones stay put.
      if (!coord || coord->absolute) return;
      // Signed 64-bit arithmetic lets the sum fall below zero: index 2 moved by -3 gives -1, which
      // turns the whole reference into a Ref error.
      const std::int64_t index = static_cast<std::int64_t>(coord->index) + delta;
      if (index < 0 || index > last) {
        outside = true;
        return;
      }
      coord->index = static_cast<std::uint32_t>(index);
    };
    shift(moved.start_row, row_delta, kLastRow);
    shift(moved.end_row, row_delta, kLastRow);
    shift(moved.start_col, col_delta, kLastColumn);
    shift(moved.end_col, col_delta, kLastColumn);
    if (outside) return Expr::make_error(std::string(error_text(FormulaError::Ref)));
    return moved;
  });
}

}  // namespace zuzi_dez::calc

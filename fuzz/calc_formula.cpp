// deps: zuzi-dez
// Random formula texts (up to the 8192-character limit and a little past it)
// through the lexer, the parser, the tree copies and a full recalculation of
// a small workbook that holds the formula as a plain cell, as a shared
// master with members, and as an INDIRECT target; the same bytes also serve
// as a number-format code.

#include <cstddef>
#include <cstdint>
#include <string>

#include "zuzi_dez/calc/engine.hpp"
#include "zuzi_dez/calc/expr_debug.hpp"
#include "zuzi_dez/calc/parser.hpp"
#include "zuzi_dez/calc/shared.hpp"
#include "zuzi_dez/calc/text_fmt.hpp"
#include "zuzi_dez/model.hpp"

namespace {

zuzi_dez::StoredCell formula_cell(std::string text, zuzi_dez::FormulaKind kind) {
  return zuzi_dez::StoredCell{zuzi_dez::CellFormula{std::move(text), std::move(kind)},
                              zuzi_dez::StoredValue::num(1), std::nullopt, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8300) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  using namespace zuzi_dez;

  if (auto parsed = calc::parse_formula(text)) {
    const calc::Expr copy = calc::clone_expr(*parsed);
    (void)calc::expr_eq(copy, *parsed);
    (void)calc::shift_expr(*parsed, 3, -2);
    (void)calc::expr_debug_text(*parsed);
  }

  Workbook workbook;
  for (const char* name : {"Sheet1", "Data"}) {
    Worksheet sheet;
    sheet.name = name;
    workbook.sheets.push_back(std::move(sheet));
  }
  workbook.pool.texts = {"3", "abc", "B2"};
  Worksheet& sheet = workbook.sheets[0];
  sheet.cells.put(CellKey{0, 0}, StoredCell{std::nullopt, StoredValue::num(2.5), std::nullopt, 0});
  sheet.cells.put(CellKey{1, 0}, StoredCell{std::nullopt, StoredValue::shared_string(0), std::nullopt, 0});
  sheet.cells.put(CellKey{2, 0}, StoredCell{std::nullopt, StoredValue::shared_string(2), std::nullopt, 0});
  sheet.cells.put(CellKey{3, 0}, StoredCell{std::nullopt, StoredValue::err("#N/A"), std::nullopt, 0});
  sheet.cells.put(CellKey{1, 1}, formula_cell(text, FormulaKind::normal()));
  sheet.cells.put(CellKey{0, 2}, formula_cell(text, FormulaKind::shared(0, std::nullopt)));
  sheet.cells.put(CellKey{1, 2}, formula_cell("", FormulaKind::shared(0, std::nullopt)));
  sheet.cells.put(CellKey{5, 0}, formula_cell("", FormulaKind::shared(0, std::nullopt)));
  sheet.cells.put(CellKey{2, 1}, formula_cell("INDIRECT(A3)+B2", FormulaKind::normal()));
  sheet.cells.put(CellKey{3, 1}, formula_cell("SUBTOTAL(9,A1:C9)", FormulaKind::normal()));
  workbook.sheets[1].cells.put(CellKey{0, 0}, formula_cell(text, FormulaKind::normal()));
  (void)calc::load_and_recalc(45000, workbook);

  (void)calc::format_cell_number(text, U',', U'.', 1234.5678);
  (void)calc::format_cell_number(text, U',', U'.', -0.25);
  (void)calc::format_value(calc::FormatInput::of_number(45000.5), text,
                           calc::FormatSeparators{U',', U'.', U',', U'.'});
  return 0;
}

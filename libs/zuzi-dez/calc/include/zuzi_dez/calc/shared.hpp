#pragma once
// Shared formulas: the master text of every group, and the master tree moved
// to a member's position.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zuzi_dez/calc/parser.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::calc {

struct SharedMaster {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;  // as stored, not trimmed
};

// One map per sheet, in sheet order, from the group index `si` to its master:
// the first cell of the group in row-major order whose text is not blank.
using SharedMasterTable = std::vector<std::map<std::uint32_t, SharedMaster>>;

SharedMasterTable expand_shared_formulas(const Workbook& workbook);

// A deep copy with every relative coordinate moved; a reference that leaves
// the grid becomes the constant "#REF!".
Expr shift_expr(const Expr& expr, std::int64_t row_delta, std::int64_t col_delta);

// Whether the text is empty once Unicode white space at both ends is ignored.
bool is_blank_formula_text(std::string_view text);

}  // namespace zuzi_dez::calc

#pragma once
// The formula cells a save writes with the engine's current value instead of
// the cached one read from the file.

#include <cstddef>
#include <span>
#include <vector>

#include "zuzi_dez/model.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/value.hpp"

namespace zuzi_dez::xlsx {

struct FreshValue {
  CellKey key;
  const CellValue* value = nullptr;  // owned by the lookup's source
};

// Per sheet, in key order, the formula cells whose current value differs
// from the stored one (type or payload) and can be written and read back as
// it is: a finite number, a boolean, an error, or a text XML can carry
// within the pool's length limit. Empty for every sheet when no cell of the
// workbook was edited (a save then copies the package) or without a lookup.
[[nodiscard]] std::vector<std::vector<FreshValue>> fresh_formula_values(const Workbook& workbook,
                                                                        const FormulaValueLookup& current);

// The fresh value of `key` at or after `next` in `values` (advancing `next`
// past it), or null; keys must be asked for in ascending order.
[[nodiscard]] const CellValue* take_fresh_value(std::span<const FreshValue> values, std::size_t& next,
                                                CellKey key) noexcept;

}  // namespace zuzi_dez::xlsx

#pragma once
// One full recalculation of a workbook: every formula parsed (or derived
// from its shared master), ordered by its references, cycles marked, and
// evaluated. The workbook is only read.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/model.hpp"
#include "zuzi_dez/value.hpp"

namespace zuzi_dez::calc {

inline constexpr std::uint64_t kMaxFormulaCells = 2000000;

struct CellResult {
  CellValue value;  // never Empty
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// The computed formula cells, in evaluation order. Cells whose formula does
// not parse, is of an unevaluated kind, or needs a value that is not
// available get no result (the host keeps the file's value for them).
// `today` is the day serial TODAY returns (the host's local date); without
// it TODAY reads the UTC day of the system clock.
std::expected<std::vector<CellResult>, EngineError> load_and_recalc(std::optional<std::int64_t> today,
                                                                    const Workbook& workbook);

}  // namespace zuzi_dez::calc

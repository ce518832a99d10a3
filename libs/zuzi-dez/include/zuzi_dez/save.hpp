#pragma once
// Writing a workbook back into its package: only the worksheets of edited
// sheets are rewritten (their `sheetData`), every other part is copied.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "velm_opc/raw.hpp"
#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez {

// The value a formula engine holds for a formula cell, by sheet index and
// cell; null where it has none. The model never computes: the host hands the
// engine's results to the save through this.
using FormulaValueLookup = std::function<const CellValue*(std::size_t sheet, CellKey cell)>;

// The new package bytes. Without edits they are the package as opened. With
// edits, every formula cell whose current value (from `current`) differs from
// the one read is written with that value, and its sheet is rewritten even
// when none of its own cells was edited; a formula cell without a current
// value keeps what it had (a formula the user entered: no value). When a
// sheet is rewritten, the workbook part also asks other programs to
// recalculate on load (`fullCalcOnLoad`).
[[nodiscard]] std::expected<velm_opc::Bytes, WorkbookError> write_workbook(
    const Workbook& workbook, const FormulaValueLookup& current = {});

// The sheet's worksheet part with its `sheetData` regenerated: unchanged rows
// and cells are copied from the part as read, edited cells are written anew,
// and `dimension` matches the used range. Fails only with `BadXmlChar` for a
// text XML cannot carry.
[[nodiscard]] std::expected<std::string, WorkbookError> write_worksheet(const Worksheet& sheet,
                                                                        const StringPool& pool);

// None when the saved model and the one read back agree; else the first
// difference ("sheets {} != {}", "sheet {}: name differs", "sheet {}: cells {} != {}",
// "sheet {}: cell {} read back as {}", "sheet {}: cell {} differs",
// "sheet {}: cell {} lost its formula"). A formula cell the save wrote with
// its current value (the same `current` as the save's) is compared with that.
[[nodiscard]] std::optional<std::string> compare_workbooks(const Workbook& saved, const Workbook& read_back,
                                                           const FormulaValueLookup& current = {});

}  // namespace zuzi_dez

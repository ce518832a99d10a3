#pragma once
// Writing a workbook back into its package: only the worksheets of edited
// sheets are rewritten (their `sheetData`), every other part is copied.

#include <expected>
#include <optional>
#include <string>

#include "velm_opc/raw.hpp"
#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez {

// The new package bytes. Without edits they are the package as opened. When a
// sheet is rewritten, the workbook part also asks other programs to
// recalculate on load (`fullCalcOnLoad`), since no cached value of an edited
// formula is written.
[[nodiscard]] std::expected<velm_opc::Bytes, WorkbookError> write_workbook(const Workbook& workbook);

// The sheet's worksheet part with its `sheetData` regenerated: unchanged rows
// and cells are copied from the part as read, edited cells are written anew,
// and `dimension` matches the used range. Fails only with `BadXmlChar` for a
// text XML cannot carry.
[[nodiscard]] std::expected<std::string, WorkbookError> write_worksheet(const Worksheet& sheet,
                                                                        const StringPool& pool);

// None when the saved model and the one read back agree; else the first
// difference ("sheets {} != {}", "sheet {}: name differs", "sheet {}: cells {} != {}",
// "sheet {}: cell {} read back as {}", "sheet {}: cell {} differs",
// "sheet {}: cell {} lost its formula").
[[nodiscard]] std::optional<std::string> compare_workbooks(const Workbook& saved, const Workbook& read_back);

}  // namespace zuzi_dez

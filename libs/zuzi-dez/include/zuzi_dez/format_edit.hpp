#pragma once
// Changing the format of cells: bold, italic and the number format, as one
// undo step over a range. A changed format is a new format record (or an
// equal one already listed), so every other cell keeps its own.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez {

// The parts of a format a change sets; what it leaves unset each cell keeps.
struct CellFormatChange {
  std::optional<bool> bold;
  std::optional<bool> italic;
  // A built-in number format id (0 "General", 2 "0.00", 10 "0.00%"...).
  std::optional<std::uint32_t> number_format_id;
  // A format code of the workbook's own; it takes the id of an equal code
  // already listed, else the next free id from 164.
  std::optional<std::string> number_format_code;
};

// Applies the change to every cell of the rectangle (corners inclusive, in
// any order), as one undo step; cells without a value become styled blanks.
// Fails, changing nothing, without a styles part (nowhere to record the
// format), for a sheet that is not there, or past the record limits.
[[nodiscard]] std::expected<void, WorkbookError> apply_cell_format(Workbook& workbook, std::size_t sheet,
                                                                   CellKey first, CellKey last,
                                                                   const CellFormatChange& change);

// The format index a cell of this style would take under the change, adding
// the font, number format and format records it needs.
[[nodiscard]] std::expected<std::uint32_t, WorkbookError> format_with_change(WorkbookStyles& styles,
                                                                             std::uint32_t style,
                                                                             const CellFormatChange& change);

// The styles part with the records edits added appended to its sections
// (their counts updated); none when nothing was added.
[[nodiscard]] std::expected<std::optional<std::string>, WorkbookError> styles_part_with_additions(
    const Workbook& workbook);

}  // namespace zuzi_dez

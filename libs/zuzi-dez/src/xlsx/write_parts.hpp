#pragma once
// The pieces of a save that write.cpp puts together.

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velm_opc/raw.hpp"
#include "xlsx/fresh_values.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::xlsx {

// Where written text goes, a piece at a time.
using TextSink = std::function<void(std::string_view)>;

// The new text of an edited sheet's `sheetData` element, given to `sink` a row
// at a time; an unedited row is one piece, the bytes it was read from. The
// cells of `fresh` (in key order) are written with their computed values.
// `part` is the sheet's part as read, which the cells' sources lie in.
std::expected<void, WorkbookError> build_sheet_data(const Worksheet& sheet, std::string_view part,
                                                    const StringPool& pool, std::span<const FreshValue> fresh,
                                                    const TextSink& sink);
// The same text whole.
std::expected<std::string, WorkbookError> build_sheet_data(const Worksheet& sheet, std::string_view part,
                                                           const StringPool& pool,
                                                           std::span<const FreshValue> fresh);

// The workbook part with `fullCalcOnLoad="1"` on its calculation properties,
// added when missing; none when the part already asks for it or cannot be
// read as XML.
// The tree read at load is used; a workbook without one has its part read
// from the package.
std::optional<std::string> workbook_part_with_full_calc(const Workbook& workbook);

}  // namespace zuzi_dez::xlsx

#pragma once
// The pieces of a save that write.cpp puts together.

#include <expected>
#include <optional>
#include <string>

#include "velm_opc/raw.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::xlsx {

// The new text of an edited sheet's `sheetData` element.
std::expected<std::string, WorkbookError> build_sheet_data(const Worksheet& sheet, const StringPool& pool);

// The workbook part with `fullCalcOnLoad="1"` on its calculation properties,
// added when missing; none when the part already asks for it or cannot be
// read as XML.
std::optional<std::string> workbook_part_with_full_calc(const velm_opc::ZipArchive& archive);

}  // namespace zuzi_dez::xlsx

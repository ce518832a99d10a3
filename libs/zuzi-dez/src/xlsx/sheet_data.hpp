#pragma once
// The streaming read of a worksheet part's `sheetData`.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "velm_base/prefault.hpp"
#include "xlsx/budget.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::xlsx {

// Where the first `sheetData` child of the root lies: the bytes between its
// start and end tags (empty for an empty-element tag).
struct SheetDataSpan {
  bool has_root = false;
  bool found = false;
  std::size_t inner_begin = 0;
  std::size_t inner_end = 0;
};

// Checks the whole part as the tree parser would and reads the rows and
// cells of its `sheetData` into the sheet (cells, rows, row sources).
// `prefault`, when given, maps the store's spare room; it is stopped before
// the store could move.
std::expected<SheetDataSpan, WorkbookError> read_sheet_data(std::string_view part, std::string_view part_name,
                                                            Worksheet& sheet, StringPool& pool,
                                                            LoadBudget& budget,
                                                            velm_base::PrefaultAhead* prefault = nullptr);

// Appends one text span of an element as a text item reads it: CDATA
// unwrapped, line ends normalised, references decoded, within the length
// limit of collected text.
void append_text_span(std::string& buffer, std::string_view span);

}  // namespace zuzi_dez::xlsx

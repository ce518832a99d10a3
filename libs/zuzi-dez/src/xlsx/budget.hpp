#pragma once
// The budgets one load of a workbook spends across all its parts.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velm_xmltree/tree.hpp"
#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/limits.hpp"

namespace zuzi_dez::xlsx {

struct LoadBudget {
  LoadLimits limits;
  std::uint64_t inflated_bytes = 0;
  std::uint64_t xml_elements = 0;
  std::uint64_t cells = 0;

  // Counts a part's bytes against the workbook's budget.
  [[nodiscard]] std::expected<void, WorkbookError> spend_bytes(std::uint64_t bytes);
  [[nodiscard]] std::expected<void, WorkbookError> spend_elements(std::uint64_t elements);
  [[nodiscard]] std::expected<void, WorkbookError> spend_cells(std::uint64_t cells);
};

// The given limits, none looser than the workbook's own.
LoadLimits tightened(const LoadLimits& limits) noexcept;

// The start and empty-element tags of a part: an upper bound of the elements
// it can hold (markup inside comments and CDATA may add to the count, never
// hide one). Among them, estimates of the worksheet elements a reader sizes
// its stores by: unprefixed `row`, `c`, `f` and `is` tags.
struct TagCounts {
  std::uint64_t elements = 0;
  std::uint64_t rows = 0;
  std::uint64_t cells = 0;
  std::uint64_t formulas = 0;
  std::uint64_t inline_strings = 0;
};
TagCounts count_start_tags(std::string_view bytes) noexcept;
// Only the first count, `elements`, of the same.
std::uint64_t count_elements(std::string_view bytes) noexcept;

// Checks a part's size and element count against the limits and spends its
// elements from the budget; the counts.
[[nodiscard]] std::expected<TagCounts, WorkbookError> spend_part(std::string_view bytes, LoadBudget& budget);

// `read_xml_part` with the element count checked against the budget's
// limits and spent from it.
[[nodiscard]] std::expected<velm_xmltree::XmlTree, WorkbookError> read_xml_part_budgeted(
    std::string bytes, std::string_view part_name, LoadBudget& budget);

}  // namespace zuzi_dez::xlsx

#include "zuzi_dez/model.hpp"

namespace zuzi_dez::xlsx {

// `read_worksheet` spending its elements and cells from a workbook budget.
[[nodiscard]] std::expected<Worksheet, WorkbookError> read_worksheet_budgeted(
    std::string name, std::string part_name, std::string bytes, StringPool& pool, LoadBudget& budget);

// The same over text the caller keeps; the sheet keeps no `part`.
[[nodiscard]] std::expected<Worksheet, WorkbookError> read_worksheet_in_place(
    std::string name, std::string part_name, std::string_view text, StringPool& pool, LoadBudget& budget);

// The same read from the package a window at a time, the part never held
// whole (nor kept: a save reads it again). None when anything about the part
// is out of the ordinary: the caller reads it whole then, which reports what
// is wrong; the budget is then as it was.
[[nodiscard]] std::optional<Worksheet> read_worksheet_streamed(std::string name, std::string part_name,
                                                               const velm_opc::ZipArchive& archive,
                                                               std::size_t entry, StringPool& pool,
                                                               LoadBudget& budget, std::size_t window_bytes);

// The part a sheet was read from, for a save: the bytes the sheet keeps,
// where it lies in the package when stored, else inflated again (`owned`).
struct SheetPartText {
  std::shared_ptr<const std::string> owned;
  std::string_view text;
};
[[nodiscard]] std::expected<SheetPartText, WorkbookError> sheet_part_for_save(const Workbook& workbook,
                                                                              const Worksheet& sheet);

// The day serial (1900 date system, fraction for the time of day) of an
// ISO 8601 date or date-time text; none when it does not read or lies
// outside 1900-01-01 to 9999-12-31.
std::optional<double> iso8601_serial(std::string_view text) noexcept;

}  // namespace zuzi_dez::xlsx

#pragma once
// Resource limits of a workbook. Each is reported, when exceeded, as
// "too large: {what} limit={limit} saw={seen}" with the `what` beside it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuzi_dez::limits {

inline constexpr std::uint64_t kXmlPartBytes = 67108864;
inline constexpr std::string_view kXmlPartBytesWhat = "xml part bytes";

inline constexpr std::uint64_t kSharedStrings = 2000000;
inline constexpr std::string_view kSharedStringsWhat = "shared strings";

inline constexpr std::uint64_t kStyleRecords = 200000;
inline constexpr std::string_view kNumFmtWhat = "numFmt records";
inline constexpr std::string_view kFontWhat = "font records";
inline constexpr std::string_view kBorderWhat = "border records";
inline constexpr std::string_view kFillWhat = "fill records";
inline constexpr std::string_view kCellXfsWhat = "cellXfs records";

inline constexpr std::uint64_t kSheets = 4096;
inline constexpr std::string_view kSheetsWhat = "sheets";

inline constexpr std::uint64_t kCellsPerSheet = 4000000;
inline constexpr std::string_view kCellsPerSheetWhat = "cells in one sheet";

inline constexpr std::uint64_t kPoolTexts = 2000000;
inline constexpr std::string_view kPoolWhat = "string pool";

// Collected text of one shared string or formula, and of one interned text.
inline constexpr std::size_t kCollectedTextBytes = 1048576;
inline constexpr std::size_t kInternedTextBytes = 131072;

// Workbook-wide budgets, so that a small hostile package (a zip bomb, or
// thousands of sheets naming one large part) cannot exhaust memory.
inline constexpr std::uint64_t kXmlElementsPerPart = 10000000;
inline constexpr std::string_view kXmlElementsPerPartWhat = "xml elements in one part";
inline constexpr std::uint64_t kXmlElementsPerWorkbook = 20000000;
inline constexpr std::string_view kXmlElementsPerWorkbookWhat = "xml elements in the workbook";
inline constexpr std::uint64_t kInflatedBytesPerWorkbook = 536870912;
inline constexpr std::string_view kInflatedBytesWhat = "workbook part bytes";
inline constexpr std::uint64_t kCellsPerWorkbook = 8000000;
inline constexpr std::string_view kCellsPerWorkbookWhat = "cells in the workbook";

}  // namespace zuzi_dez::limits

namespace zuzi_dez {

// The limits one load works under; the defaults are the workbook's limits.
// Hosts and tests may load under tighter ones, never looser.
struct LoadLimits {
  std::uint64_t cells_per_sheet = limits::kCellsPerSheet;
  std::uint64_t cells_per_workbook = limits::kCellsPerWorkbook;
  std::uint64_t xml_elements_per_part = limits::kXmlElementsPerPart;
  std::uint64_t xml_elements_per_workbook = limits::kXmlElementsPerWorkbook;
  std::uint64_t inflated_bytes_per_workbook = limits::kInflatedBytesPerWorkbook;
};

}  // namespace zuzi_dez

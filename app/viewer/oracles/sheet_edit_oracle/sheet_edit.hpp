#pragma once
// The spreadsheet editing path checked end to end over a corpus, and edited
// copies saved for an outside program to read back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::sheet {
class SheetHost;
struct SheetApp;
}  // namespace viewer::sheet

namespace viewer::oracles {

// New cells stop at the sheet's last column and row.
inline constexpr std::uint32_t kLastColumn = 16383;
inline constexpr std::uint32_t kLastRow = 1048575;

// The marker the save probe types into its first cell.
inline constexpr std::string_view kSheetSaveMarker = "987654321,5";
inline constexpr std::uint64_t kSheetSaveProbeDefaultCount = 3;

// The cell made active (clamped to the sheet), scrolled into view when the
// grid's area is known, and the grid rebuilt.
void select_sheet_cell(sheet::SheetApp& sheet, std::uint32_t col, std::uint32_t row);

// Each scalar of the text as one character key press; false at the first
// one refused (those before it were delivered).
bool sheet_type_text(sheet::SheetApp& app, sheet::SheetHost& host, std::string_view text);

// `--sheet-edit-oracle`: 0, 1, or 2 for a missing state folder or an unusable corpus.
std::uint8_t run_sheet_edit_oracle(const std::string& root);

// `--sheet-save-probe OUT`: 0, or 2 for a missing state folder, an unusable
// corpus or output folder, or no copy saved.
std::uint8_t run_sheet_save_probe(const std::string& out, const std::string& root,
                                  std::optional<std::string> only);

}  // namespace viewer::oracles

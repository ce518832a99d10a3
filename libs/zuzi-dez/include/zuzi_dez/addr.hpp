#pragma once
// Cell positions and their A1 names.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuzi_dez {

// Zero-based (row, col), row first so that ordered maps of cells run
// row-major. The key itself does not enforce the grid.
struct CellKey {
  std::uint32_t row = 0;
  std::uint32_t col = 0;

  friend constexpr auto operator<=>(const CellKey&, const CellKey&) = default;
};

inline constexpr std::uint32_t kLastRow = 1048575;   // A1 row 1048576
inline constexpr std::uint32_t kLastColumn = 16383;  // XFD
inline constexpr std::uint32_t kRowCount = kLastRow + 1;
inline constexpr std::uint32_t kColumnCount = kLastColumn + 1;

// Reads "A1", "$A$1", "a1"...: an optional "$", one to three ASCII letters,
// an optional "$", then decimal digits and nothing else. None for malformed
// text and for addresses outside the grid.
[[nodiscard]] std::optional<CellKey> parse_a1(std::string_view text) noexcept;

// "B7" for (6, 1), without "$".
[[nodiscard]] std::string format_a1(CellKey key);

// Bijective base-26 letters of a zero-based column; no bound applied.
[[nodiscard]] std::string column_letters(std::uint32_t col);

struct Workbook;

// Every stored cell holding a formula: sheet by sheet, row-major within a sheet.
[[nodiscard]] std::vector<std::pair<std::uint64_t, CellKey>> formula_cells(const Workbook& workbook);

}  // namespace zuzi_dez

/*
 * Turns A1 text into zero-based cell keys and back, and lists a workbook's formula cells by sheet
 * index and key.
 */
#include "zuzi_dez/addr.hpp"

#include <algorithm>

#include "velm_base/a1.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez {

// Keys from scan_a1_cell are returned below without a check against this grid, so both grids must
// end at the same cell.
static_assert(kLastColumn == velm_base::kA1LastColumn && kLastRow == velm_base::kA1LastRow);

std::optional<CellKey> parse_a1(std::string_view text) noexcept {
  // The shape nearly every cell of a file names itself by ("B12": capitals,
  // then a row without leading zeros) read in one pass; any other shape
  // goes through the full reader.
  if (text.size() >= 2 && text.size() <= 10) {
    std::size_t i = 0;
    std::uint32_t col = 0;
    while (i < 3 && i < text.size() && text[i] >= 'A' && text[i] <= 'Z')
      col = col * 26 + static_cast<std::uint32_t>(text[i++] - 'A' + 1);
    // Seven digits at most keep the row below 10,000,000, so it cannot overflow. "B12" gives col 2
    // and row 12, hence the key {11, 1}.
    if (i > 0 && i < text.size() && text[i] >= '1' && text[i] <= '9' && text.size() - i <= 7) {
      std::uint32_t row = 0;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        row = row * 10 + static_cast<std::uint32_t>(text[i] - '0');
      if (i == text.size() && col - 1 <= kLastColumn && row - 1 <= kLastRow) return CellKey{row - 1, col - 1};
    }
  }
  const std::optional<velm_base::A1Cell> cell = velm_base::scan_a1_cell(text);
  if (!cell || cell->end != text.size()) return std::nullopt;
  return CellKey{cell->row, cell->col};
}

std::string column_letters(std::uint32_t col) {
  // Widened first, since adding one to the largest 32-bit column would wrap to zero.
  std::uint64_t n = static_cast<std::uint64_t>(col) + 1;
  std::string letters;
  while (true) {
    // The letters have no zero digit, hence the step down each round: col 26 gives 'A', then n is
    // 1 and gives 'A' again, so "AA".
    n -= 1;
    letters.push_back(static_cast<char>('A' + n % 26));
    if (n < 26) break;
    n /= 26;
  }
  std::reverse(letters.begin(), letters.end());
  return letters;
}

std::string format_a1(CellKey key) {
  std::string text = column_letters(key.col);
  text += std::to_string(static_cast<std::uint64_t>(key.row) + 1);
  return text;
}

std::vector<std::pair<std::uint64_t, CellKey>> formula_cells(const Workbook& workbook) {
  std::vector<std::pair<std::uint64_t, CellKey>> result;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const CellStore& cells = workbook.sheets[s].cells;
    for (auto it = cells.begin(), end = cells.end(); it != end; ++it) {
      if (it.view().has_formula()) result.emplace_back(s, it.view().key());
    }
  }
  return result;
}

}  // namespace zuzi_dez

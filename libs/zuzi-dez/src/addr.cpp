#include "zuzi_dez/addr.hpp"

#include <algorithm>

#include "velm_base/ascii.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez {
namespace {

using velm_base::is_ascii_digit;
using velm_base::is_ascii_letter;

}  // namespace

std::optional<CellKey> parse_a1(std::string_view text) noexcept {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  const std::size_t letters_begin = i;
  while (i < text.size() && is_ascii_letter(text[i])) ++i;
  const std::size_t letter_count = i - letters_begin;
  if (letter_count < 1 || letter_count > 3) return std::nullopt;
  std::uint32_t column_value = 0;
  for (std::size_t k = letters_begin; k < i; ++k) {
    const char c = text[k];
    const std::uint32_t place =
        (c >= 'a') ? static_cast<std::uint32_t>(c - 'a' + 1) : static_cast<std::uint32_t>(c - 'A' + 1);
    column_value = column_value * 26 + place;
  }
  if (column_value - 1 > kLastColumn) return std::nullopt;
  if (i < text.size() && text[i] == '$') ++i;
  if (i >= text.size()) return std::nullopt;
  std::uint64_t row_number = 0;
  for (; i < text.size(); ++i) {
    if (!is_ascii_digit(text[i])) return std::nullopt;
    row_number = row_number * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Past 32 bits the number is refused whatever follows; stopping here
    // also keeps the running value from overflowing.
    if (row_number > 0xFFFFFFFFull) return std::nullopt;
  }
  if (row_number < 1 || row_number > kRowCount) return std::nullopt;
  return CellKey{static_cast<std::uint32_t>(row_number - 1), column_value - 1};
}

std::string column_letters(std::uint32_t col) {
  std::uint64_t n = static_cast<std::uint64_t>(col) + 1;
  std::string letters;
  while (true) {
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

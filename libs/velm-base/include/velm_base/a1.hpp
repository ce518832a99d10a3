#pragma once
// A cell named in A1 style ("B7", "$B$7", "b7") inside the spreadsheet grid:
// one reader for the workbook model, the formula engine and the formula bar,
// so that what the bar colours as a reference is what the engine reads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "velm_base/ascii.hpp"

namespace velm_base {

inline constexpr std::uint32_t kA1LastColumn = 16383;  // XFD
inline constexpr std::uint32_t kA1LastRow = 1048575;   // row 1048576

// The zero-based column of one to three ASCII letters of either case
// ("A" 0, "xfd" 16383); none for other text and past the last column.
template <typename Char>
constexpr std::optional<std::uint32_t> a1_column(std::basic_string_view<Char> letters) noexcept {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t value = 0;
  for (const Char c : letters) {
    const auto code = static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
    if (!is_ascii_letter(code)) return std::nullopt;
    const char32_t upper = code >= U'a' ? code - (U'a' - U'A') : code;
    value = value * 26 + static_cast<std::uint32_t>(upper - U'A' + 1);
  }
  if (value - 1 > kA1LastColumn) return std::nullopt;
  return value - 1;
}

struct A1Cell {
  std::uint32_t col = 0;  // zero-based
  std::uint32_t row = 0;  // zero-based
  bool col_absolute = false;
  bool row_absolute = false;
  std::size_t end = 0;  // one past the reference's last character
  friend constexpr bool operator==(const A1Cell&, const A1Cell&) = default;
};

// The reference starting at `at`: an optional "$", one to three ASCII
// letters, an optional "$", then every decimal digit that follows. None when
// the text there is not one or names a cell outside the grid. Whether the
// text may go on after `end` is the caller's to judge.
template <typename Char>
constexpr std::optional<A1Cell> scan_a1_cell(std::basic_string_view<Char> text, std::size_t at = 0) noexcept {
  const auto code = [&](std::size_t i) {
    return i < text.size() ? static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(text[i])) : U'\0';
  };
  A1Cell cell;
  std::size_t i = at;
  if (code(i) == U'$') {
    cell.col_absolute = true;
    ++i;
  }
  const std::size_t letters = i;
  while (is_ascii_letter(code(i))) ++i;
  const std::optional<std::uint32_t> col =
      a1_column(text.substr(std::min(letters, text.size()), i - letters));
  if (!col) return std::nullopt;
  cell.col = *col;
  if (code(i) == U'$') {
    cell.row_absolute = true;
    ++i;
  }
  if (!is_ascii_digit(code(i))) return std::nullopt;
  std::uint64_t row = 0;
  for (; is_ascii_digit(code(i)); ++i) {
    row = row * 10 + static_cast<std::uint64_t>(code(i) - U'0');
    // Past the grid the number is refused whatever follows; stopping here
    // also keeps the running value from overflowing.
    if (row > std::uint64_t{kA1LastRow} + 1) return std::nullopt;
  }
  if (row == 0) return std::nullopt;
  cell.row = static_cast<std::uint32_t>(row - 1);
  cell.end = i;
  return cell;
}

}  // namespace velm_base

#pragma once
// Hidden rows and columns read straight from a worksheet part's XML, apart
// from the model's own reading of them.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace viewer::oracles {

// Hidden column ranges stop at the sheet's last column.
inline constexpr std::uint32_t kHiddenColumnCap = 16384;

struct HiddenRowsCols {
  std::set<std::uint32_t> rows;  // 0-based
  std::set<std::uint32_t> cols;
};

HiddenRowsCols read_hidden_rows_cols(std::string_view part);

// Trimmed of Unicode white space, an optional "+", then decimal digits that
// fit 32 bits; anything else (and invalid UTF-8) is none.
std::optional<std::uint32_t> parse_u32_attr(std::string_view value);

}  // namespace viewer::oracles

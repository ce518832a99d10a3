// Line rules, width units and cell keywords read once where they enter the
// model.

#include <velm_wml/value_words.hpp>

#include <velm_base/number.hpp>

namespace velm_wml {

// The match is exact and case sensitive: "atleast", " auto" or an empty string gives nullopt, and
// the caller decides what an unknown word means.
std::optional<LineRule> parse_line_rule(std::string_view text) noexcept {
  if (text == "auto") return LineRule::Auto;
  if (text == "exact") return LineRule::Exact;
  if (text == "atLeast") return LineRule::AtLeast;
  return std::nullopt;
}

std::optional<WidthType> parse_width_type(std::string_view text) noexcept {
  if (text == "nil") return WidthType::Nil;
  if (text == "pct") return WidthType::Pct;
  if (text == "dxa") return WidthType::Dxa;
  if (text == "auto") return WidthType::Auto;
  return std::nullopt;
}

std::optional<CellMerge> parse_cell_merge(std::string_view text) noexcept {
  if (text == "restart") return CellMerge::Restart;
  // An empty value means the same as "continue", so only a spelled-out "restart" opens a new
  // merge; a misspelt word gives nullopt and is not taken as Continue.
  if (text.empty() || text == "continue") return CellMerge::Continue;
  return std::nullopt;
}

std::optional<CellAlign> parse_cell_align(std::string_view text) noexcept {
  if (text == "top") return CellAlign::Top;
  if (text == "center") return CellAlign::Center;
  if (text == "both") return CellAlign::Both;
  if (text == "bottom") return CellAlign::Bottom;
  return std::nullopt;
}

std::optional<RowHeightRule> parse_row_height_rule(std::string_view text) noexcept {
  if (text == "auto") return RowHeightRule::Auto;
  if (text == "atLeast") return RowHeightRule::AtLeast;
  if (text == "exact") return RowHeightRule::Exact;
  return std::nullopt;
}

std::optional<TableLayout> parse_table_layout(std::string_view text) noexcept {
  if (text == "fixed") return TableLayout::Fixed;
  if (text == "autofit") return TableLayout::Autofit;
  return std::nullopt;
}

// Zero is turned away as well as text the number parser refuses, so a caller that gets a value may
// rely on at least 1: "3" gives 3, "0" gives nullopt. No upper limit is applied here, so a very
// large span reaches the caller unchanged.
std::optional<std::uint64_t> parse_grid_span(std::string_view text) noexcept {
  const auto value = velm_base::parse_unsigned_u64(text);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

}  // namespace velm_wml

#pragma once
// The meanings of keyword and count attributes that layout reads: line
// rules, width units and the vertical merge, alignment and column span of
// table cells. Each is read once where its text enters the model (see
// `WmlKeyword`); the model keeps the text beside it for the writer.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velm_wml {

// A paragraph's `lineRule`: "auto" (240ths of a line), "exact" and
// "atLeast"; words are compared exactly, none for any other.
enum class LineRule : std::uint8_t { Auto, Exact, AtLeast };
std::optional<LineRule> parse_line_rule(std::string_view text) noexcept;

// A width's `type`: "nil", "pct", "dxa" and "auto"; words are compared
// exactly, none for any other.
enum class WidthType : std::uint8_t { Nil, Pct, Dxa, Auto };
std::optional<WidthType> parse_width_type(std::string_view text) noexcept;

// A cell's `vMerge`: "restart" starts a merged region; "continue", and no
// `val` at all (kept as the empty text), continue the region above; none for
// any other word.
enum class CellMerge : std::uint8_t { Restart, Continue };
std::optional<CellMerge> parse_cell_merge(std::string_view text) noexcept;

// A cell's `vAlign`: "top", "center", "both" and "bottom"; words are
// compared exactly, none for any other.
enum class CellAlign : std::uint8_t { Top, Center, Both, Bottom };
std::optional<CellAlign> parse_cell_align(std::string_view text) noexcept;

// A row height's `hRule`: "auto", "atLeast" and "exact"; words are compared
// exactly, none for any other.
enum class RowHeightRule : std::uint8_t { Auto, AtLeast, Exact };
std::optional<RowHeightRule> parse_row_height_rule(std::string_view text) noexcept;

// A table's `tblLayout` `type`: "fixed" and "autofit"; words are compared
// exactly, none for any other.
enum class TableLayout : std::uint8_t { Fixed, Autofit };
std::optional<TableLayout> parse_table_layout(std::string_view text) noexcept;

// A cell's `gridSpan`: the columns it covers, read as an unsigned decimal
// (digits with an optional "+"); none for 0 and for anything unreadable.
// Readers apply their own upper limit.
std::optional<std::uint64_t> parse_grid_span(std::string_view text) noexcept;

}  // namespace velm_wml

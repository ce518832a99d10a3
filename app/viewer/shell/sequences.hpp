#pragma once
// Small lazy sequences the verification modes read, and the cell source the
// spreadsheet grid view reads its cells through.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace viewer::shell {

// Lines of a text split at line feeds, a carriage return before the line
// feed removed; the last line needs no line feed.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view rest_;
  bool done_ = false;
};

// Each line that parses as one JSON value; other lines are skipped.
class JsonLines {
 public:
  explicit JsonLines(std::string_view text) : lines_(text) {}
  std::optional<nlohmann::json> parse_json_lines();

 private:
  LineSplitter lines_;
};

// Each line that is an optional "+" and decimal digits fitting 64 bits.
class LineIntegers {
 public:
  explicit LineIntegers(std::string_view text) : lines_(text) {}
  std::optional<std::uint64_t> next_line_integer();

 private:
  LineSplitter lines_;
};

// The names found in the map, in the order asked, each with a copy of its value.
class NamedValues {
 public:
  NamedValues(std::span<const std::string> names, const std::map<std::string, std::string>& values)
      : names_(names), values_(values) {}
  std::optional<std::pair<std::string, std::string>> collect_named_values();

 private:
  std::span<const std::string> names_;
  const std::map<std::string, std::string>& values_;
  std::size_t at_ = 0;
};

enum class SweepLanguage : std::uint8_t { Vi, En };
std::string_view sweep_language_name(SweepLanguage language) noexcept;

struct NamedUiState {
  std::string_view name;
  std::uint8_t kind = 0;
  std::uint16_t value = 0;
};

struct StyledSegment {
  std::string label;  // "{state}/{language}"
  SweepLanguage language = SweepLanguage::Vi;
  std::uint8_t kind = 0;
  std::uint16_t value = 0;
  bool operator==(const StyledSegment&) const = default;
};

// Every state of the list for every language, languages outermost.
class StyledSegments {
 public:
  StyledSegments(std::span<const SweepLanguage> languages, std::span<const NamedUiState> states)
      : languages_(languages), states_(states) {}
  std::optional<StyledSegment> next_styled_segment();

 private:
  std::span<const SweepLanguage> languages_;
  std::span<const NamedUiState> states_;
  std::size_t language_ = 0;
  std::size_t state_ = 0;
};

// One cell of the grid view's table source.
struct GridCell {
  std::string display;
  std::string second;
  std::vector<std::uint8_t> style;
  std::uint8_t horizontal_align = 0;
  std::uint8_t vertical_align = 0;
  bool operator==(const GridCell&) const = default;
};

struct CellBorders {
  bool operator==(const CellBorders&) const = default;
};

// Rows of cells given whole (the workbook's sheet joins with the spreadsheet host).
class TableCellSource {
 public:
  explicit TableCellSource(std::vector<std::vector<GridCell>> rows) : rows_(std::move(rows)) {}
  std::optional<GridCell> cell_display(std::uint32_t column, std::uint32_t row) const;
  std::optional<CellBorders> cell_borders(std::uint32_t column, std::uint32_t row) const;

 private:
  std::vector<std::vector<GridCell>> rows_;
};

}  // namespace viewer::shell

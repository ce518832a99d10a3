#pragma once
// What evaluation passes around (EvalResult, Area, Arg) and the value store
// of one recalculation, with the area walks built on it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "zuzi_dez/addr.hpp"
#include "zuzi_dez/model.hpp"
#include "zuzi_dez/value.hpp"

namespace zuzi_dez::calc {

// One rectangle of cells, normalised (first <= last), inclusive.
struct Area {
  std::uint64_t sheet = 0;
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  bool is_single_cell() const { return first_row == last_row && first_col == last_col; }
  friend bool operator==(const Area&, const Area&) = default;
};

using ValueRows = std::vector<std::vector<CellValue>>;

struct EvalResult {
  enum class Kind : std::uint8_t { Value, Ref, Array, Unavailable };
  Kind kind = Kind::Unavailable;
  CellValue value;
  std::vector<Area> areas;
  ValueRows rows;

  static EvalResult of_value(CellValue v) { return {Kind::Value, std::move(v), {}, {}}; }
  static EvalResult of_error(CellError e) { return of_value(CellValue::err(std::move(e))); }
  static EvalResult of_ref(std::vector<Area> areas) { return {Kind::Ref, {}, std::move(areas), {}}; }
  static EvalResult of_array(ValueRows rows) { return {Kind::Array, {}, {}, std::move(rows)}; }
  static EvalResult unavailable() { return {}; }
  bool is_value() const { return kind == Kind::Value; }
  bool is_unavailable() const { return kind == Kind::Unavailable; }
  bool is_error() const { return kind == Kind::Value && value.is_err(); }
};

struct Arg {
  enum class Kind : std::uint8_t { Missing, Value, Ref, Array };
  Kind kind = Kind::Missing;
  CellValue value;
  std::vector<Area> areas;
  ValueRows rows;

  static Arg missing() { return {}; }
  static Arg of_value(CellValue v) { return {Kind::Value, std::move(v), {}, {}}; }
  static Arg of_ref(std::vector<Area> areas) { return {Kind::Ref, {}, std::move(areas), {}}; }
  static Arg of_array(ValueRows rows) { return {Kind::Array, {}, {}, std::move(rows)}; }
};

// Orders cell keys column by column, for the column index.
struct ColumnMajorLess {
  bool operator()(const CellKey& a, const CellKey& b) const {
    return a.col != b.col ? a.col < b.col : a.row < b.row;
  }
};

// The cells of a sheet by column, so a tall narrow area (A:A) visits only
// its own cells however many other columns its rows hold.
struct ColumnIndex {
  std::map<CellKey, const CellValue*, ColumnMajorLess> values;
  std::set<CellKey, ColumnMajorLess> pending;
};

struct SheetStore {
  std::map<CellKey, CellValue> values;
  std::set<CellKey> pending;
  // Built on the first tall narrow read of the sheet, kept current after.
  mutable std::unique_ptr<ColumnIndex> by_column;
};

// Areas at most this many columns wide and more than this many rows tall
// are read through the column index.
inline constexpr std::uint32_t kColumnIndexMaxColumns = 32;
inline constexpr std::uint32_t kColumnIndexMinRows = 1024;
bool reads_by_column(std::uint32_t first_row, std::uint32_t first_col, std::uint32_t last_row,
                     std::uint32_t last_col);
const ColumnIndex& column_index(const SheetStore& sheet);

struct ValueStore {
  std::vector<SheetStore> sheets;
  const Workbook* workbook = nullptr;
};

ValueStore build_value_store(const Workbook& workbook);
void store_value(ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                 CellValue value);
CellValue stored_value_at(const ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col);
bool touches_pending(const ValueStore& store, std::span<const Area> areas);
bool is_pending(const ValueStore& store, std::uint64_t sheet, std::uint32_t row, std::uint32_t col);

// One stored cell met by an area walk.
struct AreaCell {
  const CellValue* value = nullptr;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint32_t row_offset = 0;
  std::uint32_t col_offset = 0;
};

// The stored cells of one area in row-major order, pulled one at a time. Tall
// narrow areas are read through the column index and then put in row order.
class AreaCells {
 public:
  AreaCells(const ValueStore& store, const Area& area);
  std::optional<AreaCell> next();

 private:
  Area area_;
  const SheetStore* sheet_ = nullptr;
  bool by_column_ = false;
  std::map<CellKey, CellValue>::const_iterator it_, end_;
  std::vector<AreaCell> gathered_;
  std::size_t gathered_pos_ = 0;
};

// Calls fn for every stored cell of the areas, in list order, row-major in
// each area; fn returns false to stop early.
void for_each_area_cell(const ValueStore& store, std::span<const Area> areas,
                        const std::function<bool(const AreaCell&)>& fn);

// The (row offset, column offset) of every stored cell of the areas, each
// relative to its own area.
class AreaCellOffsets {
 public:
  AreaCellOffsets(const ValueStore& store, std::span<const Area> areas);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> next();

 private:
  const ValueStore& store_;
  std::span<const Area> areas_;
  std::size_t index_ = 0;
  std::optional<AreaCells> current_;
};

// The overlaps of two area lists, left list outer, right list inner.
class IntersectAreas {
 public:
  IntersectAreas(std::span<const Area> left, std::span<const Area> right) : left_(left), right_(right) {}
  std::optional<Area> next();

 private:
  std::span<const Area> left_;
  std::span<const Area> right_;
  std::size_t i_ = 0;
  std::size_t j_ = 0;
};

// First stored cell of the area equal to the value (compare_values), or
// matching the wildcard pattern (texts only, upper-cased) when one is given;
// its offset along rows (vertical) or columns.
std::optional<std::uint32_t> exact_match_scan(const ValueStore& store, const Area& area,
                                              const CellValue& value, bool use_pattern, bool vertical);

// Scalar views of results and arguments.
std::optional<CellValue> to_scalar(const ValueStore& store, const EvalResult& result);
CellValue arg_scalar(const ValueStore& store, const Arg& arg);
std::optional<CellValue> area_value_at(const ValueStore& store, const Arg& arg, std::uint32_t row_offset,
                                       std::uint32_t col_offset);
std::vector<CellValue> arg_values(const ValueStore& store, const Arg& arg);

}  // namespace zuzi_dez::calc

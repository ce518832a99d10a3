#pragma once
// What evaluation passes around (EvalResult, Area, Arg) and the value store
// of one recalculation, with the area walks built on it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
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

// The positions of row-major keys ordered by column, then row.
std::vector<std::uint32_t> column_order_of(std::span<const CellKey> keys);

// Areas at most this many columns wide and more than this many rows tall
// are read through the column order.
inline constexpr std::uint32_t kColumnIndexMaxColumns = 32;
inline constexpr std::uint32_t kColumnIndexMinRows = 1024;
bool reads_by_column(std::uint32_t first_row, std::uint32_t first_col, std::uint32_t last_row,
                     std::uint32_t last_col);

// The values of one sheet in flat arrays, row-major: every cell with a value
// and every formula cell, the latter pending until its value is stored.
// Pending cells are found through "next pending" links (union-find with
// path halving), so asking whether an area still waits costs the pending
// cells of its rows, not its stored ones. The column order, a permutation,
// is built on the first tall narrow read.
class SheetStore {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Cells in row-major order; a key may appear once.
  void assign(std::vector<CellKey> keys, std::vector<CellValue> values, std::vector<std::uint8_t> pending);

  [[nodiscard]] std::size_t size() const noexcept { return keys_.size(); }
  [[nodiscard]] std::size_t pending_count() const noexcept { return pending_count_; }
  [[nodiscard]] const CellKey& key(std::uint32_t at) const noexcept { return keys_[at]; }
  [[nodiscard]] const CellValue& value(std::uint32_t at) const noexcept { return values_[at]; }
  [[nodiscard]] bool pending(std::uint32_t at) const noexcept { return pending_[at] != 0; }
  // The position of a key, or kNone.
  [[nodiscard]] std::uint32_t find(CellKey key) const noexcept;
  // The first position whose row is at least `row`.
  [[nodiscard]] std::uint32_t row_begin(std::uint32_t row) const noexcept;
  // The first pending position at or after `at` (size() when none).
  [[nodiscard]] std::uint32_t next_pending(std::uint32_t at) const noexcept;

  // Stores a value, ending the cell's wait; a key not held is inserted.
  void store(CellKey key, CellValue value);
  void store_at(std::uint32_t at, CellValue value);

  // Column order: positions sorted by column, then row.
  [[nodiscard]] std::span<const std::uint32_t> by_column() const;
  // The first index into by_column() at or after (row, col).
  [[nodiscard]] std::uint32_t column_begin(std::uint32_t col, std::uint32_t row) const;
  // The first index into by_column() at or after `at` that is pending.
  [[nodiscard]] std::uint32_t next_pending_by_column(std::uint32_t at) const;

 private:
  static std::uint32_t follow(std::vector<std::uint32_t>& links, std::uint32_t at) noexcept;
  void build_rows();

  std::vector<CellKey> keys_;
  std::vector<CellValue> values_;
  std::vector<std::uint8_t> pending_;
  std::size_t pending_count_ = 0;
  // Per row from 0 to the last, the first position of that row; empty when
  // the rows are too sparse for it (binary search then).
  std::vector<std::uint32_t> row_first_;
  // next pending: a link to itself when pending, onwards otherwise.
  mutable std::vector<std::uint32_t> pending_links_;
  struct ColumnOrder {
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> rank;  // position -> index into order
    std::vector<std::uint32_t> pending_links;
  };
  mutable std::unique_ptr<ColumnOrder> by_column_;
};

struct ValueStore {
  std::vector<SheetStore> sheets;
  const Workbook* workbook = nullptr;
};

// The values of every cell that holds one; formula cells wait for their
// results. Fails only on this program's own fault (a cell naming a text the
// pool does not hold).
std::expected<ValueStore, WorkbookError> build_value_store(const Workbook& workbook);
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
  // The remaining cells handed to fn(const AreaCell&) in the same order,
  // until it returns false: what next() gives, without a call per cell (a
  // SUM's inner loop).
  template <typename Fn>
  bool visit(Fn&& fn);

 private:
  Area area_;
  const SheetStore* sheet_ = nullptr;
  bool by_column_ = false;
  std::uint32_t at_ = 0, end_ = 0;
  std::vector<AreaCell> gathered_;
  std::size_t gathered_pos_ = 0;
};

template <typename Fn>
bool AreaCells::visit(Fn&& fn) {
  if (sheet_ == nullptr) return true;
  if (by_column_) {
    while (gathered_pos_ < gathered_.size()) {
      if (!fn(static_cast<const AreaCell&>(gathered_[gathered_pos_++]))) return false;
    }
    return true;
  }
  while (at_ < end_) {
    const std::uint32_t at = at_++;
    const CellKey& key = sheet_->key(at);
    if (key.col < area_.first_col || key.col > area_.last_col || sheet_->pending(at)) continue;
    const AreaCell cell{&sheet_->value(at), key.row, key.col, key.row - area_.first_row,
                        key.col - area_.first_col};
    if (!fn(cell)) return false;
  }
  return true;
}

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

#pragma once
// The order in which formula cells are computed, and which of them lie on
// reference cycles.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zuzi_dez/calc/formula_arena.hpp"
#include "zuzi_dez/calc/parser.hpp"
#include "zuzi_dez/calc/store.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::calc {

inline constexpr std::uint64_t kEdgeBudget = 20000000;

// Recalculation keeps one per reference of every formula; a sheet's index
// fits 32 bits (a load takes at most `limits::kSheets` sheets), which keeps
// the item at 24 bytes instead of 32.
struct RefItem {
  bool is_range = false;
  std::uint32_t sheet = 0;
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
};

using RefList = std::vector<RefItem>;

// The formula cells of one sheet, row-major, with the node of each; the
// column order (indexes into `keys` by column, then row) is built on the
// first tall narrow range that needs it.
struct SheetFormulaIndex {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<CellKey> keys;
  std::vector<std::uint32_t> nodes;
  // Per row from 0 to the last, the first position of that row, so a cell is
  // found without a search over the sheet; empty when the rows are far
  // sparser than the cells.
  std::vector<std::uint32_t> row_first;
  mutable std::vector<std::uint32_t> by_column;

  // The node at a key, or kNone.
  [[nodiscard]] std::uint32_t find(CellKey key) const noexcept;
  // The position of a key in `keys`, or kNone.
  [[nodiscard]] std::uint32_t position(CellKey key) const noexcept;
  // The first position whose row is at least `row`.
  [[nodiscard]] std::uint32_t row_begin(std::uint32_t row) const noexcept;
  // `by_column`, built on the first call.
  std::span<const std::uint32_t> column_order() const;
  // Fills `row_first` from `keys`.
  void build_rows();
};
using FormulaCellIndex = std::vector<SheetFormulaIndex>;

struct FormulaPosition {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// The references of every node in two flat arrays: node n's are
// items[begin[n]] up to items[begin[n + 1]].
struct RefTable {
  std::vector<std::uint32_t> begin{0};
  std::vector<RefItem> items;

  [[nodiscard]] std::size_t node_count() const noexcept { return begin.size() - 1; }
  [[nodiscard]] std::span<const RefItem> of(std::uint32_t node) const noexcept {
    return std::span<const RefItem>(items).subspan(begin[node], begin[node + 1] - begin[node]);
  }
  // Ends the references of the node being added.
  void close_node() { begin.push_back(static_cast<std::uint32_t>(items.size())); }
  static RefTable from_lists(std::span<const RefList> lists, std::size_t node_count);
};

// The sheet a reference names: Current is the formula's own sheet, Named the
// first sheet of the same byte length whose name matches ignoring ASCII case.
std::optional<std::uint64_t> resolve_sheet(const Workbook& workbook, SheetRefKind kind, std::string_view name,
                                           std::uint64_t current);
// The sheet of a Ref node.
std::optional<std::uint64_t> resolve_ref_sheet(const Workbook& workbook, const Expr& ref,
                                               std::uint64_t current);
// The two written bounds of a reference along one axis, in either order.
struct RefBounds {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The rectangle between a reference's bounds on `sheet`: corners in any
// order; an axis without bounds spans the whole grid (a whole row or column).
inline Area ordered_area(std::uint64_t sheet, std::optional<RefBounds> rows, std::optional<RefBounds> cols) {
  Area area{sheet, 0, 0, kLastRow, kLastColumn};
  if (rows) {
    area.first_row = std::min(rows->start, rows->end);
    area.last_row = std::max(rows->start, rows->end);
  }
  if (cols) {
    area.first_col = std::min(cols->start, cols->end);
    area.last_col = std::max(cols->start, cols->end);
  }
  return area;
}

// The rectangle a reference names (`ordered_area` of its bounds), or none
// when its sheet does not resolve.
std::optional<Area> area_of_ref(const Workbook& workbook, const Expr& ref, std::uint64_t current);

// A reference of the arena placed in a formula evaluated `row_delta` rows and
// `col_delta` columns away from where it was written (a shared formula's
// member): relative coordinates move, and one that leaves the grid makes the
// reference "#REF!" as a moved copy of the tree would.
struct PlacedRef {
  enum class Outcome : std::uint8_t { Placed, OffGrid, Unresolvable, NoSheet };
  Outcome outcome = Outcome::Placed;
  Area area;
  bool single_cell = false;  // written as one cell (not as a range of one)
};
PlacedRef place_ref(const Workbook& workbook, const FormulaArena& arena, const PackedRef& ref,
                    std::uint64_t current, std::int64_t row_delta, std::int64_t col_delta);

void collect_refs(const Expr& expr, std::uint64_t sheet, const Workbook& workbook, RefList& out);
// The same for a formula of the arena placed with an offset, appended to `out`.
void collect_refs(const FormulaArena& arena, NodeId root, std::uint64_t sheet, std::int64_t row_delta,
                  std::int64_t col_delta, const Workbook& workbook, std::vector<RefItem>& out);
FormulaCellIndex index_formula_cells(std::size_t sheet_count, std::span<const FormulaPosition> entries);
// The same from `count` positions read through `at` (node i at at(i)),
// without a copy of them.
FormulaCellIndex index_formula_cells(std::size_t sheet_count, std::size_t count,
                                     const std::function<FormulaPosition(std::size_t)>& at);

// The nodes a node depends on, in reference order, repeats kept, appended to
// `out`. Every cell visited while gathering (inside the range or not) is
// charged to `visits`; gathering stops once the budget is spent.
void node_neighbours(std::uint32_t node, const RefTable& refs, const FormulaCellIndex& index,
                     std::uint64_t& visits, std::uint64_t budget, std::vector<std::uint32_t>& out);
std::vector<std::uint32_t> node_neighbours(std::uint32_t node, std::span<const RefList> refs,
                                           const FormulaCellIndex& index, std::uint64_t& visits,
                                           std::uint64_t budget = kEdgeBudget);

struct DependencyOrder {
  std::vector<std::uint32_t> order;
  std::vector<bool> cyclic;
  bool budget_exhausted = false;
};

DependencyOrder dependency_order(const RefTable& refs, const FormulaCellIndex& index,
                                 std::uint64_t budget = kEdgeBudget);
DependencyOrder dependency_order(std::size_t node_count, std::span<const RefList> refs,
                                 const FormulaCellIndex& index, std::uint64_t budget = kEdgeBudget);

}  // namespace zuzi_dez::calc

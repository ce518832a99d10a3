#pragma once
// The order in which formula cells are computed, and which of them lie on
// reference cycles.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zuzi_dez/calc/parser.hpp"
#include "zuzi_dez/calc/store.hpp"
#include "zuzi_dez/model.hpp"

namespace zuzi_dez::calc {

inline constexpr std::uint64_t kEdgeBudget = 20000000;

struct RefItem {
  bool is_range = false;
  std::uint64_t sheet = 0;
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
};

using RefList = std::vector<RefItem>;

struct SheetFormulaIndex {
  std::map<CellKey, std::uint32_t> by_row;
  // Built on the first tall narrow range that needs it.
  mutable std::unique_ptr<std::map<CellKey, std::uint32_t, ColumnMajorLess>> by_column;
};
using FormulaCellIndex = std::vector<SheetFormulaIndex>;

struct FormulaPosition {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};

// The sheet a reference names: Current is the formula's own sheet, Named the
// first sheet of the same byte length whose name matches ignoring ASCII case.
std::optional<std::uint64_t> resolve_sheet(const Workbook& workbook, SheetRefKind kind, std::string_view name,
                                           std::uint64_t current);
// The sheet of a Ref node.
std::optional<std::uint64_t> resolve_ref_sheet(const Workbook& workbook, const Expr& ref,
                                               std::uint64_t current);
// The rectangle a reference names (a whole row or column when a bound is
// missing; corners in any order), or none when its sheet does not resolve.
std::optional<Area> area_of_ref(const Workbook& workbook, const Expr& ref, std::uint64_t current);

void collect_refs(const Expr& expr, std::uint64_t sheet, const Workbook& workbook, RefList& out);
FormulaCellIndex index_formula_cells(std::size_t sheet_count, std::span<const FormulaPosition> entries);

// The nodes a node depends on, in reference order, repeats kept. Every cell
// visited while gathering (inside the range or not) is charged to `visits`;
// gathering stops once the budget is spent.
std::vector<std::uint32_t> node_neighbours(std::uint32_t node, std::span<const RefList> refs,
                                           const FormulaCellIndex& index, std::uint64_t& visits,
                                           std::uint64_t budget = kEdgeBudget);

struct DependencyOrder {
  std::vector<std::uint32_t> order;
  std::vector<bool> cyclic;
  bool budget_exhausted = false;
};

DependencyOrder dependency_order(std::size_t node_count, std::span<const RefList> refs,
                                 const FormulaCellIndex& index, std::uint64_t budget = kEdgeBudget);

}  // namespace zuzi_dez::calc

#include "zuzi_dez/calc/graph.hpp"

#include <algorithm>

#include "tree_walk.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/fatal.hpp"

namespace zuzi_dez::calc {

std::optional<std::uint64_t> resolve_ref_sheet(const Workbook& workbook, const Expr& ref,
                                               std::uint64_t current) {
  return resolve_sheet(workbook, ref.sheet_kind, ref.text, current);
}

std::optional<std::uint64_t> resolve_sheet(const Workbook& workbook, SheetRefKind kind,
                                           std::string_view wanted, std::uint64_t current) {
  switch (kind) {
    case SheetRefKind::Current:
      return current;
    case SheetRefKind::Unresolvable:
      return std::nullopt;
    case SheetRefKind::Named:
      break;
  }
  for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
    if (velm_base::ascii_iequals(workbook.sheets[i].name, wanted)) return i;
  }
  return std::nullopt;
}

std::optional<Area> area_of_ref(const Workbook& workbook, const Expr& ref, std::uint64_t current) {
  const auto sheet = resolve_ref_sheet(workbook, ref, current);
  if (!sheet) return std::nullopt;
  Area area;
  area.sheet = *sheet;
  if (ref.start_row && ref.end_row) {
    area.first_row = std::min(ref.start_row->index, ref.end_row->index);
    area.last_row = std::max(ref.start_row->index, ref.end_row->index);
  } else {
    area.first_row = 0;
    area.last_row = kLastRow;
  }
  if (ref.start_col && ref.end_col) {
    area.first_col = std::min(ref.start_col->index, ref.end_col->index);
    area.last_col = std::max(ref.start_col->index, ref.end_col->index);
  } else {
    area.first_col = 0;
    area.last_col = kLastColumn;
  }
  return area;
}

void collect_refs(const Expr& expr, std::uint64_t sheet, const Workbook& workbook, RefList& out) {
  visit_refs(expr, [&](const Expr& ref) {
    const auto area = area_of_ref(workbook, ref, sheet);
    if (!area) return;
    RefItem item;
    item.sheet = area->sheet;
    item.first_row = area->first_row;
    item.last_row = area->last_row;
    item.first_col = area->first_col;
    item.last_col = area->last_col;
    item.is_range = !(ref.start_row && ref.end_row && ref.start_col && ref.end_col &&
                      item.first_row == item.last_row && item.first_col == item.last_col);
    out.push_back(item);
  });
}

FormulaCellIndex index_formula_cells(std::size_t sheet_count, std::span<const FormulaPosition> entries) {
  FormulaCellIndex index(sheet_count);
  for (std::size_t node = 0; node < entries.size(); ++node) {
    const FormulaPosition& e = entries[node];
    if (e.sheet >= sheet_count) continue;
    const CellKey key{e.row, e.col};
    index[e.sheet].by_row.insert_or_assign(key, static_cast<std::uint32_t>(node));
  }
  return index;
}

std::vector<std::uint32_t> node_neighbours(std::uint32_t node, std::span<const RefList> refs,
                                           const FormulaCellIndex& index, std::uint64_t& visits,
                                           std::uint64_t budget) {
  std::vector<std::uint32_t> out;
  for (const RefItem& item : refs[node]) {
    if (item.sheet >= index.size()) continue;
    const SheetFormulaIndex& sheet = index[item.sheet];
    if (!item.is_range) {
      const auto it = sheet.by_row.find(CellKey{item.first_row, item.first_col});
      if (it != sheet.by_row.end()) out.push_back(it->second);
      continue;
    }
    const std::uint64_t columns = static_cast<std::uint64_t>(item.last_col) - item.first_col + 1;
    const std::uint64_t rows = static_cast<std::uint64_t>(item.last_row) - item.first_row + 1;
    // Formula cells only, so the column index pays off for shorter ranges
    // than it does for values.
    if (columns <= kColumnIndexMaxColumns && rows > 64) {
      if (!sheet.by_column) {
        sheet.by_column = std::make_unique<std::map<CellKey, std::uint32_t, ColumnMajorLess>>(
            sheet.by_row.begin(), sheet.by_row.end());
      }
      // Through the column index, then back into row-major order so the walk
      // meets the neighbours in the same order either way.
      std::vector<std::pair<CellKey, std::uint32_t>> found;
      for (std::uint32_t c = item.first_col; visits <= budget; ++c) {
        for (auto it = sheet.by_column->lower_bound(CellKey{item.first_row, c});
             it != sheet.by_column->end() && it->first.col == c && it->first.row <= item.last_row; ++it) {
          found.emplace_back(it->first, it->second);
          if (++visits > budget) break;
        }
        if (c == item.last_col) break;
      }
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [key, n] : found) out.push_back(n);
    } else {
      for (auto it = sheet.by_row.lower_bound(CellKey{item.first_row, 0});
           it != sheet.by_row.end() && it->first.row <= item.last_row && visits <= budget; ++it) {
        ++visits;
        if (it->first.col >= item.first_col && it->first.col <= item.last_col) out.push_back(it->second);
      }
    }
    if (visits > budget) break;
  }
  return out;
}

DependencyOrder dependency_order(std::size_t node_count, std::span<const RefList> refs,
                                 const FormulaCellIndex& index, std::uint64_t budget) {
  DependencyOrder result;
  result.cyclic.assign(node_count, false);
  result.order.reserve(node_count);
  std::vector<std::uint8_t> state(node_count, 0);
  // Stack position of every node on the stack, so a back edge finds its
  // target at once; `unmarked_below` skips over stack entries already marked
  // cyclic (union-find with path halving), so marking costs each node once.
  std::vector<std::uint32_t> stack_pos(node_count, 0);
  std::vector<std::uint32_t> unmarked_below;
  struct Frame {
    std::uint32_t node;
    std::vector<std::uint32_t> neighbours;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  // Neighbour examinations (the walk's own budget) and cells visited while
  // gathering neighbours (bounded by the same number, counted apart).
  std::uint64_t edges = 0;
  std::uint64_t visits = 0;

  constexpr std::uint32_t kNone = UINT32_MAX;
  // Largest stack position <= p whose node is not yet marked, or -1.
  const auto find_unmarked = [&](std::int64_t p) -> std::int64_t {
    const auto step = [&](std::int64_t q) -> std::int64_t {
      const std::uint32_t parent = unmarked_below[static_cast<std::size_t>(q)];
      return parent == kNone ? -1 : static_cast<std::int64_t>(parent);
    };
    std::int64_t root = p;
    while (root >= 0 && step(root) != root) root = step(root);
    while (p >= 0 && p != root) {
      const std::int64_t next = step(p);
      unmarked_below[static_cast<std::size_t>(p)] = root < 0 ? kNone : static_cast<std::uint32_t>(root);
      p = next;
    }
    return root;
  };

  const auto push = [&](std::uint32_t node) {
    state[node] = 1;
    stack_pos[node] = static_cast<std::uint32_t>(stack.size());
    unmarked_below.push_back(static_cast<std::uint32_t>(stack.size()));
    stack.push_back(Frame{node, node_neighbours(node, refs, index, visits, budget), 0});
  };

  bool stopped = false;
  for (std::uint32_t root = 0; root < node_count && !stopped; ++root) {
    if (state[root] != 0) continue;
    push(root);
    if (visits > budget) {
      stopped = true;
      break;
    }
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.neighbours.size()) {
        const std::uint32_t w = top.neighbours[top.next++];
        if (w >= node_count) velm_base::fatal("số nút lấy từ chỉ mục phải nhỏ hơn số công thức");
        if (++edges > budget) {
          stopped = true;
          break;
        }
        if (state[w] == 1) {
          const std::int64_t target = stack_pos[w];
          for (std::int64_t p = find_unmarked(static_cast<std::int64_t>(stack.size()) - 1); p >= target;
               p = find_unmarked(p - 1)) {
            result.cyclic[stack[static_cast<std::size_t>(p)].node] = true;
            unmarked_below[static_cast<std::size_t>(p)] = p == 0 ? kNone : static_cast<std::uint32_t>(p - 1);
          }
        } else if (state[w] == 0) {
          push(w);
          if (visits > budget) {
            stopped = true;
            break;
          }
        }
      } else {
        state[top.node] = 2;
        result.order.push_back(top.node);
        stack.pop_back();
        unmarked_below.pop_back();
      }
    }
  }
  if (stopped) {
    result.budget_exhausted = true;
    stack.clear();
    for (std::uint32_t n = 0; n < node_count; ++n) {
      if (state[n] != 2) result.order.push_back(n);
    }
  }
  return result;
}

}  // namespace zuzi_dez::calc

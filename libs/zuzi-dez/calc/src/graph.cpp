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
  std::optional<RefBounds> rows;
  std::optional<RefBounds> cols;
  if (ref.start_row && ref.end_row) rows = RefBounds{ref.start_row->index, ref.end_row->index};
  if (ref.start_col && ref.end_col) cols = RefBounds{ref.start_col->index, ref.end_col->index};
  return ordered_area(*sheet, rows, cols);
}

void collect_refs(const Expr& expr, std::uint64_t sheet, const Workbook& workbook, RefList& out) {
  visit_refs(expr, [&](const Expr& ref) {
    const auto area = area_of_ref(workbook, ref, sheet);
    if (!area) return;
    RefItem item;
    item.sheet = static_cast<std::uint32_t>(area->sheet);
    item.first_row = area->first_row;
    item.last_row = area->last_row;
    item.first_col = area->first_col;
    item.last_col = area->last_col;
    item.is_range = !(ref.start_row && ref.end_row && ref.start_col && ref.end_col &&
                      item.first_row == item.last_row && item.first_col == item.last_col);
    out.push_back(item);
  });
}

PlacedRef place_ref(const Workbook& workbook, const FormulaArena& arena, const PackedRef& ref,
                    std::uint64_t current, std::int64_t row_delta, std::int64_t col_delta) {
  PlacedRef placed;
  const auto moved = [&](PackedCoord coord, std::int64_t delta, std::int64_t last) -> std::uint32_t {
    if (coord.absolute() || delta == 0) return coord.index();
    const std::int64_t index = static_cast<std::int64_t>(coord.index()) + delta;
    if (index < 0 || index > last) {
      placed.outcome = PlacedRef::Outcome::OffGrid;
      return 0;
    }
    return static_cast<std::uint32_t>(index);
  };
  const bool has_rows = ref.start_row.present() && ref.end_row.present();
  const bool has_cols = ref.start_col.present() && ref.end_col.present();
  // A bound that is present moves even when its partner is missing, as a
  // moved tree's would, and may leave the grid.
  const std::uint32_t sr = ref.start_row.present() ? moved(ref.start_row, row_delta, kLastRow) : 0;
  const std::uint32_t er = ref.end_row.present() ? moved(ref.end_row, row_delta, kLastRow) : 0;
  const std::uint32_t sc = ref.start_col.present() ? moved(ref.start_col, col_delta, kLastColumn) : 0;
  const std::uint32_t ec = ref.end_col.present() ? moved(ref.end_col, col_delta, kLastColumn) : 0;
  if (placed.outcome == PlacedRef::Outcome::OffGrid) return placed;
  if (ref.sheet_kind == SheetRefKind::Unresolvable) {
    placed.outcome = PlacedRef::Outcome::Unresolvable;
    return placed;
  }
  const auto sheet = resolve_sheet(
      workbook, ref.sheet_kind,
      ref.sheet_kind == SheetRefKind::Named ? arena.text_by_id(ref.sheet_name) : std::string_view(), current);
  if (!sheet) {
    placed.outcome = PlacedRef::Outcome::NoSheet;
    return placed;
  }
  placed.area = ordered_area(*sheet, has_rows ? std::optional(RefBounds{sr, er}) : std::nullopt,
                             has_cols ? std::optional(RefBounds{sc, ec}) : std::nullopt);
  placed.single_cell = has_rows && has_cols && placed.area.is_single_cell();
  return placed;
}

void collect_refs(const FormulaArena& arena, NodeId root, std::uint64_t sheet, std::int64_t row_delta,
                  std::int64_t col_delta, const Workbook& workbook, std::vector<RefItem>& out) {
  // Left to right, depth first, as the tree walk meets them; the explicit
  // stack keeps long operator chains off the call stack.
  NodeId inline_stack[32];
  std::vector<NodeId> spill;
  std::size_t depth = 0;
  const auto push = [&](NodeId id) {
    if (depth < std::size(inline_stack)) {
      inline_stack[depth] = id;
    } else {
      spill.push_back(id);
    }
    ++depth;
  };
  const auto pop = [&]() {
    --depth;
    if (depth < std::size(inline_stack)) return inline_stack[depth];
    const NodeId id = spill.back();
    spill.pop_back();
    return id;
  };
  push(root);
  while (depth > 0) {
    const NodeId id = pop();
    const FormulaNode& node = arena.node(id);
    if (node.kind == ExprKind::Ref) {
      const PlacedRef placed = place_ref(workbook, arena, arena.ref(id), sheet, row_delta, col_delta);
      if (placed.outcome != PlacedRef::Outcome::Placed) continue;
      const Area& a = placed.area;
      out.push_back(RefItem{!placed.single_cell, static_cast<std::uint32_t>(a.sheet), a.first_row,
                            a.first_col, a.last_row, a.last_col});
      continue;
    }
    const auto kids = arena.children(id);
    for (std::size_t i = kids.size(); i-- > 0;) push(kids[i]);
  }
}

RefTable RefTable::from_lists(std::span<const RefList> lists, std::size_t node_count) {
  RefTable table;
  table.begin.reserve(node_count + 1);
  for (std::size_t n = 0; n < node_count; ++n) {
    if (n < lists.size()) table.items.insert(table.items.end(), lists[n].begin(), lists[n].end());
    table.close_node();
  }
  return table;
}

std::uint32_t SheetFormulaIndex::row_begin(std::uint32_t row) const noexcept {
  if (!row_first.empty()) {
    return row < row_first.size() ? row_first[row] : static_cast<std::uint32_t>(keys.size());
  }
  const auto it = std::lower_bound(keys.begin(), keys.end(), CellKey{row, 0});
  return static_cast<std::uint32_t>(it - keys.begin());
}

std::uint32_t SheetFormulaIndex::position(CellKey key) const noexcept {
  const auto n = static_cast<std::uint32_t>(keys.size());
  std::uint32_t at = row_begin(key.row);
  // Rows hold few formula cells as a rule; a wide row is searched.
  const std::uint32_t end = row_first.empty() || key.row + 1 >= row_first.size() ? n : row_first[key.row + 1];
  if (end - at > 16) {
    const auto it = std::lower_bound(keys.begin() + at, keys.begin() + end, key);
    at = static_cast<std::uint32_t>(it - keys.begin());
  } else {
    while (at < end && keys[at] < key) ++at;
  }
  return at < n && keys[at] == key ? at : kNone;
}

std::uint32_t SheetFormulaIndex::find(CellKey key) const noexcept {
  const std::uint32_t at = position(key);
  return at == kNone ? kNone : nodes[at];
}

void SheetFormulaIndex::build_rows() {
  const auto n = static_cast<std::uint32_t>(keys.size());
  row_first.clear();
  // Four bytes a row up to the last: worth it unless the rows are far
  // sparser than the cells.
  if (n == 0 || keys.back().row > 4 * static_cast<std::uint64_t>(n) + 1024) return;
  row_first.assign(static_cast<std::size_t>(keys.back().row) + 2, n);
  for (std::uint32_t at = n; at-- > 0;) row_first[keys[at].row] = at;
  for (std::size_t r = row_first.size() - 1; r-- > 0;)
    row_first[r] = std::min(row_first[r], row_first[r + 1]);
}

std::span<const std::uint32_t> SheetFormulaIndex::column_order() const {
  if (by_column.size() != keys.size()) by_column = column_order_of(keys);
  return by_column;
}

FormulaCellIndex index_formula_cells(std::size_t sheet_count, std::span<const FormulaPosition> entries) {
  return index_formula_cells(sheet_count, entries.size(), [&](std::size_t i) { return entries[i]; });
}

FormulaCellIndex index_formula_cells(std::size_t sheet_count, std::size_t count,
                                     const std::function<FormulaPosition(std::size_t)>& at) {
  FormulaCellIndex index(sheet_count);
  if (sheet_count == 1) {
    // Grown by doubling, the arrays would touch twice their memory.
    index[0].keys.reserve(count);
    index[0].nodes.reserve(count);
  }
  bool sorted = true;
  for (std::size_t node = 0; node < count; ++node) {
    const FormulaPosition e = at(node);
    if (e.sheet >= sheet_count) continue;
    SheetFormulaIndex& sheet = index[e.sheet];
    const CellKey key{e.row, e.col};
    if (!sheet.keys.empty() && !(sheet.keys.back() < key)) sorted = false;
    sheet.keys.push_back(key);
    sheet.nodes.push_back(static_cast<std::uint32_t>(node));
  }
  if (!sorted) {
    // Out of order or repeated keys: sort, and let the last node of a key win.
    for (SheetFormulaIndex& sheet : index) {
      std::vector<std::uint32_t> order(sheet.keys.size());
      for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return sheet.keys[a] < sheet.keys[b]; });
      SheetFormulaIndex unique;
      for (const std::uint32_t i : order) {
        if (!unique.keys.empty() && unique.keys.back() == sheet.keys[i]) {
          unique.nodes.back() = sheet.nodes[i];
        } else {
          unique.keys.push_back(sheet.keys[i]);
          unique.nodes.push_back(sheet.nodes[i]);
        }
      }
      sheet = std::move(unique);
    }
  }
  for (SheetFormulaIndex& sheet : index) sheet.build_rows();
  return index;
}

namespace {

// Formula cells only, so the column order pays off for shorter ranges than
// it does for values.
bool gathers_by_column(const RefItem& item) {
  const std::uint64_t columns = static_cast<std::uint64_t>(item.last_col) - item.first_col + 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(item.last_row) - item.first_row + 1;
  return columns <= kColumnIndexMaxColumns && rows > 64;
}

// The run of the column order holding the cells of a one-column range:
// indexes [first, end).
std::pair<std::uint32_t, std::uint32_t> column_run(const SheetFormulaIndex& sheet, const RefItem& item) {
  const auto order = sheet.column_order();
  const std::uint32_t c = item.first_col;
  const auto first = std::lower_bound(
      order.begin(), order.end(), CellKey{item.first_row, c},
      [&](std::uint32_t i, const CellKey& k) { return ColumnMajorLess{}(sheet.keys[i], k); });
  const auto end = std::partition_point(first, order.end(), [&](std::uint32_t i) {
    return sheet.keys[i].col == c && sheet.keys[i].row <= item.last_row;
  });
  return {static_cast<std::uint32_t>(first - order.begin()), static_cast<std::uint32_t>(end - order.begin())};
}

// The formula cells one reference names, as node_neighbours gathers them.
void item_neighbours(const RefItem& item, const FormulaCellIndex& index, std::uint64_t& visits,
                     std::uint64_t budget, std::vector<std::uint32_t>& out) {
  const SheetFormulaIndex& sheet = index[item.sheet];
  if (!item.is_range) {
    const std::uint32_t found = sheet.find(CellKey{item.first_row, item.first_col});
    if (found != SheetFormulaIndex::kNone) out.push_back(found);
    return;
  }
  if (gathers_by_column(item)) {
    const auto order = sheet.column_order();
    // Through the column order, then back into row-major order so the walk
    // meets the neighbours in the same order either way: positions in
    // `keys` are row-major, so sorting them is enough (one column's run is
    // in row order already).
    const std::size_t found_start = out.size();
    for (std::uint32_t c = item.first_col; visits <= budget; ++c) {
      auto it = std::lower_bound(
          order.begin(), order.end(), CellKey{item.first_row, c},
          [&](std::uint32_t i, const CellKey& k) { return ColumnMajorLess{}(sheet.keys[i], k); });
      for (; it != order.end(); ++it) {
        const CellKey& k = sheet.keys[*it];
        if (k.col != c || k.row > item.last_row) break;
        out.push_back(*it);
        if (++visits > budget) break;
      }
      if (c == item.last_col) break;
    }
    if (item.first_col != item.last_col) {
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(found_start), out.end());
    }
    for (std::size_t i = found_start; i < out.size(); ++i) out[i] = sheet.nodes[out[i]];
    return;
  }
  const auto first = sheet.keys.begin() + sheet.row_begin(item.first_row);
  for (auto it = first; it != sheet.keys.end() && it->row <= item.last_row && visits <= budget; ++it) {
    ++visits;
    if (it->col >= item.first_col && it->col <= item.last_col) {
      out.push_back(sheet.nodes[static_cast<std::size_t>(it - sheet.keys.begin())]);
    }
  }
}

// Overlapping ranges make the walk meet the same finished cells again and
// again (a running SUM down a column reads the 99 cells its neighbour read).
// In a one-column range the finished cells are passed over in runs through
// "next unfinished" links over the column order (union-find with path
// halving); a run reaches the walk as one entry carrying its length, which
// the walk charges to its budget as the examinations it stands for.
class FinishedRuns {
 public:
  static constexpr std::uint32_t kRunMark = 1u << 31;

  FinishedRuns(const FormulaCellIndex& index, std::span<const std::uint8_t> state)
      : index_(index), state_(state), sheets_(index.size()) {}

  // Whether a range's neighbours are gathered here: node numbers must leave
  // the mark bit free.
  [[nodiscard]] bool takes(const RefItem& item) const noexcept {
    return item.is_range && item.first_col == item.last_col && gathers_by_column(item) &&
           state_.size() < kRunMark;
  }

  void gather(const RefItem& item, std::uint64_t& visits, std::uint64_t budget,
              std::vector<std::uint32_t>& out) {
    const SheetFormulaIndex& sheet = index_[item.sheet];
    const auto [first, end] = column_run(sheet, item);
    // Every cell of the range counts as visited, as when it is gathered one
    // by one; over the budget the walk stops before reading any of them.
    visits += end - first;
    if (visits > budget) return;
    std::vector<std::uint32_t>& links = sheet_links(item.sheet);
    const auto order = sheet.column_order();
    std::uint32_t from = first;
    for (std::uint32_t at = follow(links, first); at < end; at = follow(links, at + 1)) {
      if (at > from) out.push_back(kRunMark | (at - from));
      out.push_back(sheet.nodes[order[at]]);
      from = at + 1;
    }
    if (end > from) out.push_back(kRunMark | (end - from));
  }

  void finished(std::uint32_t node) {
    if (node_rank_.empty()) return;  // no links built yet
    const std::uint32_t s = node_sheet_.empty() ? 0 : node_sheet_[node];
    const std::uint32_t at = node_rank_[node];
    if (s == kNone || at == kNone || sheets_[s].empty()) return;
    sheets_[s][at] = at + 1;
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  static std::uint32_t follow(std::vector<std::uint32_t>& links, std::uint32_t at) noexcept {
    while (links[at] != at) {
      links[at] = links[links[at]];
      at = links[at];
    }
    return at;
  }

  // A sheet's links: itself when unfinished, onwards otherwise, one per
  // index of the column order and one past the end. Each node's index there
  // (and its sheet, when there are several) is kept by node, so finishing
  // one costs no search; fresh memory costs more than it saves elsewhere.
  std::vector<std::uint32_t>& sheet_links(std::uint64_t sheet) {
    if (node_rank_.empty()) {
      node_rank_.assign(state_.size(), kNone);
      if (index_.size() > 1) {
        node_sheet_.assign(state_.size(), kNone);
        for (std::uint32_t s = 0; s < index_.size(); ++s) {
          for (const std::uint32_t node : index_[s].nodes) node_sheet_[node] = s;
        }
      }
    }
    std::vector<std::uint32_t>& links = sheets_[sheet];
    if (links.empty()) {
      const SheetFormulaIndex& index = index_[sheet];
      const auto order = index.column_order();
      const auto n = static_cast<std::uint32_t>(order.size());
      links.resize(static_cast<std::size_t>(n) + 1);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t node = index.nodes[order[i]];
        node_rank_[node] = i;
        links[i] = state_[node] == 2 ? i + 1 : i;
      }
      links[n] = n;
    }
    return links;
  }

  const FormulaCellIndex& index_;
  std::span<const std::uint8_t> state_;
  std::vector<std::vector<std::uint32_t>> sheets_;
  std::vector<std::uint32_t> node_rank_;
  std::vector<std::uint32_t> node_sheet_;  // empty for one sheet
};

}  // namespace

void node_neighbours(std::uint32_t node, const RefTable& refs, const FormulaCellIndex& index,
                     std::uint64_t& visits, std::uint64_t budget, std::vector<std::uint32_t>& out) {
  for (const RefItem& item : refs.of(node)) {
    if (item.sheet >= index.size()) continue;
    item_neighbours(item, index, visits, budget, out);
    if (visits > budget) break;
  }
}

std::vector<std::uint32_t> node_neighbours(std::uint32_t node, std::span<const RefList> refs,
                                           const FormulaCellIndex& index, std::uint64_t& visits,
                                           std::uint64_t budget) {
  std::vector<std::uint32_t> out;
  if (node >= refs.size()) return out;
  RefTable one;
  one.items = refs[node];
  one.close_node();
  node_neighbours(0, one, index, visits, budget, out);
  return out;
}

DependencyOrder dependency_order(std::size_t node_count, std::span<const RefList> refs,
                                 const FormulaCellIndex& index, std::uint64_t budget) {
  return dependency_order(RefTable::from_lists(refs, node_count), index, budget);
}

DependencyOrder dependency_order(const RefTable& refs, const FormulaCellIndex& index, std::uint64_t budget) {
  const std::size_t node_count = refs.node_count();
  DependencyOrder result;
  result.cyclic.assign(node_count, false);
  result.order.reserve(node_count);
  std::vector<std::uint8_t> state(node_count, 0);
  // Stack position of every node on the stack, so a back edge finds its
  // target at once; `unmarked_below` skips over stack entries already marked
  // cyclic (union-find with path halving), so marking costs each node once.
  std::vector<std::uint32_t> stack_pos(node_count, 0);
  std::vector<std::uint32_t> unmarked_below;
  // The frames' neighbours live on one stack of their own: a frame owns the
  // run it pushed and gives it back when popped, so the walk allocates
  // nothing per node.
  struct Frame {
    std::uint32_t node;
    std::size_t begin;
    std::size_t end;
    std::size_t next;
  };
  std::vector<Frame> stack;
  std::vector<std::uint32_t> neighbours;
  FinishedRuns runs(index, state);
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
    const std::size_t begin = neighbours.size();
    for (const RefItem& item : refs.of(node)) {
      if (item.sheet >= index.size()) continue;
      if (runs.takes(item)) {
        runs.gather(item, visits, budget, neighbours);
      } else {
        item_neighbours(item, index, visits, budget, neighbours);
      }
      if (visits > budget) break;
    }
    stack.push_back(Frame{node, begin, neighbours.size(), begin});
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
      if (top.next < top.end) {
        const std::uint32_t w = neighbours[top.next++];
        if ((w & FinishedRuns::kRunMark) != 0 && node_count < FinishedRuns::kRunMark) {
          // A run of finished cells: examinations that change nothing.
          edges += w & ~FinishedRuns::kRunMark;
          if (edges > budget) {
            stopped = true;
            break;
          }
          continue;
        }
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
        runs.finished(top.node);
        result.order.push_back(top.node);
        neighbours.resize(top.begin);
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

#include "zuzi_dez/calc/engine.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "velm_base/huge_pages.hpp"
#include "velm_base/prefault.hpp"

#include "zuzi_dez/calc/eval.hpp"
#include "zuzi_dez/calc/formula_arena.hpp"
#include "zuzi_dez/calc/graph.hpp"
#include "zuzi_dez/calc/shared.hpp"
#include "zuzi_dez/calc/values.hpp"

namespace zuzi_dez::calc {
namespace {

// A formula cell: the root of its tree in the arena (kNoNode when it has
// none to evaluate) and how far the cell lies from where that tree's text
// was written (non-zero for the members of a shared formula).
struct FormulaEntry {
  NodeId root = kNoNode;
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::int32_t row_delta = 0;
  std::int32_t col_delta = 0;
  // The cell's position in the value store of its sheet, so its result is
  // stored without a search.
  std::uint32_t store_at = SheetStore::kNone;
};

struct PairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint32_t>& key) const noexcept {
    return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ULL ^ key.second);
  }
};

enum class NodeState : std::uint8_t { Waiting, Running, Done };

// A vector about to be filled to its reserved size: huge pages spare most of
// the first-touch page faults of tens of megabytes.
template <typename T>
void advise_capacity(const std::vector<T>& v) {
  velm_base::advise_huge_pages(v.data(), v.capacity() * sizeof(T));
}

class Recalculation final : public RecalcServices {
 public:
  Recalculation(std::optional<std::int64_t> today, const Workbook& workbook, SharedMasterTable masters)
      : today_(today), workbook_(workbook), masters_(std::move(masters)) {}

  std::expected<std::vector<CellResult>, EngineError> run() {
    if (auto error = collect_entries()) return std::unexpected(std::move(*error));
    auto store = build_value_store(workbook_);
    if (!store) return std::unexpected(EngineError::Engine{display(store.error())});
    store_ = std::move(*store);
    registry_ = build_function_registry();
    place_in_store();

    index_ = index_formula_cells(workbook_.sheets.size(), entries_.size(), [&](std::size_t i) {
      const FormulaEntry& e = entries_[i];
      return FormulaPosition{e.sheet, e.row, e.col};
    });
    refs_.begin.reserve(entries_.size() + 1);
    refs_.items.reserve(entries_.size());
    advise_capacity(refs_.items);
    for (const FormulaEntry& e : entries_) {
      if (e.root != kNoNode)
        collect_refs(arena_, e.root, e.sheet, e.row_delta, e.col_delta, workbook_, refs_.items);
      refs_.close_node();
    }
    order_ = dependency_order(refs_, index_);
    results_.reserve(entries_.size());
    advise_capacity(results_);
    state_.assign(entries_.size(), NodeState::Waiting);

    for (const std::uint32_t node : order_.order) {
      if (state_[node] != NodeState::Waiting) continue;
      evaluate_node(node, 0);
    }
    warm_.reset();
    return std::move(results_);
  }

  std::optional<CellValue> demand_areas(std::span<const Area> areas, std::uint32_t depth) override {
    // The formula cells inside the areas, gathered like a formula's
    // neighbours: through the column index for tall narrow areas, and never
    // more than a bounded number of visits.
    RefTable probe;
    for (const Area& area : areas) {
      probe.items.push_back(RefItem{true, static_cast<std::uint32_t>(area.sheet), area.first_row,
                                    area.first_col, area.last_row, area.last_col});
    }
    probe.close_node();
    std::uint64_t visits = 0;
    std::vector<std::uint32_t> nodes;
    node_neighbours(0, probe, index_, visits, kMaxDemandedCells, nodes);
    for (const std::uint32_t node : nodes) {
      if (state_[node] == NodeState::Running) return CellValue::err(FormulaError::Circular);
      if (state_[node] == NodeState::Waiting) demand_node(node, depth + 1);
    }
    return std::nullopt;
  }

  const SharedMasterTable& shared_masters() override { return masters_; }

 private:
  // On-demand evaluation stays within these bounds: INDIRECT chains nest no
  // deeper than evaluation itself, and one INDIRECT computes at most this
  // many target cells.
  static constexpr std::size_t kMaxDemandedCells = 100000;
  // About what a pass allocates per formula cell (measured: 175-185 bytes).
  static constexpr std::size_t kFreshBytesPerFormula = 192;

  std::optional<EngineError> collect_entries() {
    std::size_t formula_cells = 0;
    for (const Worksheet& sheet : workbook_.sheets) {
      for (auto it = sheet.cells.begin(), end = sheet.cells.end(); it != end; ++it)
        formula_cells += it.view().has_formula() ? 1 : 0;
    }
    // Refused before anything is parsed: the count alone decides, and the
    // report names the first cell past the limit as the collection would.
    if (formula_cells > kMaxFormulaCells) {
      return EngineError{EngineError::TooLarge{"formula cells", kMaxFormulaCells, kMaxFormulaCells + 1}};
    }
    // What a recalculation allocates grows with its formulas (entries,
    // references, order, results, values). That memory is mostly fresh, and
    // mapping it page by page was half of a large recalculation: a helper
    // maps the heap's free top meanwhile, as far as this pass will use it.
    const auto [top, top_bytes] = velm_base::heap_free_top();
    warm_.emplace(top, std::min(top_bytes, formula_cells * kFreshBytesPerFormula));
    entries_.reserve(formula_cells);
    advise_capacity(entries_);
    std::unordered_map<std::pair<std::uint64_t, std::uint32_t>, NodeId, PairHash> parsed_masters;
    for (std::size_t s = 0; s < workbook_.sheets.size(); ++s) {
      const CellStore& cells = workbook_.sheets[s].cells;
      for (auto it = cells.begin(), end = cells.end(); it != end; ++it) {
        const CellStore::CellView cell = it.view();
        if (!cell.has_formula()) continue;
        const CellKey key = cell.key();
        if (entries_.size() >= kMaxFormulaCells) {
          return EngineError{EngineError::TooLarge{"formula cells", kMaxFormulaCells, entries_.size() + 1}};
        }
        FormulaEntry entry;
        entry.sheet = static_cast<std::uint32_t>(s);
        entry.row = key.row;
        entry.col = key.col;
        const std::string_view formula_text = cell.formula_text();
        switch (cell.formula_tag()) {
          case FormulaKind::Tag::Shared:
            if (!is_blank_formula_text(formula_text)) {
              entry.root = parse_tree(formula_text);
            } else {
              // Members share their master's tree, evaluated at their offset.
              const auto master = masters_[s].find(cell.formula_si());
              if (master != masters_[s].end()) {
                auto [it, inserted] = parsed_masters.try_emplace({s, cell.formula_si()}, kNoNode);
                if (inserted) it->second = parse_tree(master->second.text);
                entry.root = it->second;
                entry.row_delta =
                    static_cast<std::int32_t>(static_cast<std::int64_t>(key.row) - master->second.row);
                entry.col_delta =
                    static_cast<std::int32_t>(static_cast<std::int64_t>(key.col) - master->second.col);
              }
            }
            break;
          case FormulaKind::Tag::Normal:
          case FormulaKind::Tag::Array: {
            // A text keyed like one already parsed takes that tree at its
            // offset without being parsed again.
            const bool keyed = relative_formula_key(formula_text, key.row, key.col, text_key_);
            if (keyed) {
              if (const auto seen = parsed_keys_.find(text_key_); seen != parsed_keys_.end()) {
                entry.root = seen->second.root;
                entry.row_delta = static_cast<std::int32_t>(key.row - seen->second.row);
                entry.col_delta = static_cast<std::int32_t>(key.col - seen->second.col);
                break;
              }
            }
            const FormulaArena::Mark mark = arena_.mark();
            entry.root = parse_tree(formula_text);
            if (entry.root == kNoNode) break;
            if (const auto reuse = arena_.reuse_recent(mark, entry.root, key.row, key.col)) {
              entry.root = reuse->root;
              entry.row_delta = reuse->row_delta;
              entry.col_delta = reuse->col_delta;
            }
            if (keyed && parsed_keys_.size() < kMaxParsedKeys) {
              parsed_keys_.emplace(text_key_,
                                   ParsedOrigin{entry.root, std::int64_t{key.row} - entry.row_delta,
                                                std::int64_t{key.col} - entry.col_delta});
            }
            break;
          }
          case FormulaKind::Tag::Other:
            break;
        }
        entries_.push_back(std::move(entry));
      }
    }
    return std::nullopt;
  }

  // The store holds every formula cell, pending, in the order the entries
  // were collected: one pass pairs them.
  void place_in_store() {
    std::size_t next = 0;
    for (std::uint32_t s = 0; s < store_.sheets.size(); ++s) {
      const SheetStore& sheet = store_.sheets[s];
      for (std::uint32_t at = 0; at < sheet.size() && next < entries_.size(); ++at) {
        if (!sheet.pending(at)) continue;
        FormulaEntry& entry = entries_[next++];
        if (entry.sheet == s && sheet.key(at) == CellKey{entry.row, entry.col}) entry.store_at = at;
      }
    }
  }

  NodeId parse_tree(std::string_view text) {
    auto parsed = parse_formula_into(arena_, text);
    return parsed ? *parsed : kNoNode;
  }

  // Computes a cell out of turn, its own waiting dependencies first. A
  // dependency that is being evaluated right now closes a cycle through
  // INDIRECT: the cell then gets the circular error like any cycle member.
  void demand_node(std::uint32_t node, std::uint32_t depth) {
    if (order_.cyclic[node] || entries_[node].root == kNoNode || depth >= kMaxEvalDepth) {
      evaluate_node(node, depth);
      return;
    }
    state_[node] = NodeState::Running;
    std::uint64_t visits = 0;
    std::vector<std::uint32_t> neighbours;
    node_neighbours(node, refs_, index_, visits, kMaxDemandedCells, neighbours);
    for (const std::uint32_t n : neighbours) {
      if (state_[n] == NodeState::Running) {
        finish(node, CellValue::err(FormulaError::Circular));
        return;
      }
      if (state_[n] == NodeState::Waiting) demand_node(n, depth + 1);
    }
    state_[node] = NodeState::Waiting;
    evaluate_node(node, depth);
  }

  void evaluate_node(std::uint32_t node, std::uint32_t depth) {
    FormulaEntry& entry = entries_[node];
    if (order_.cyclic[node]) {
      finish(node, CellValue::err(FormulaError::Circular));
      return;
    }
    if (entry.root == kNoNode || depth >= kMaxEvalDepth) return;
    state_[node] = NodeState::Running;
    EvalContext ctx{today_,          store_,          registry_, workbook_, arena_, entry.sheet,
                    entry.row_delta, entry.col_delta, depth,     this,      &calls_};
    EvalResult result = eval_formula_cell(ctx, entry.root);
    if (result.kind == EvalResult::Kind::Value) {
      finish(node, std::move(result.value));
    } else {
      state_[node] = NodeState::Waiting;
    }
  }

  void finish(std::uint32_t node, CellValue value) {
    const FormulaEntry& entry = entries_[node];
    state_[node] = NodeState::Done;
    SheetStore& sheet = store_.sheets[entry.sheet];
    if (entry.store_at < sheet.size() && sheet.key(entry.store_at) == CellKey{entry.row, entry.col}) {
      sheet.store_at(entry.store_at, value);
    } else {
      store_value(store_, entry.sheet, entry.row, entry.col, value);
    }
    results_.push_back(CellResult{std::move(value), entry.sheet, entry.row, entry.col});
  }

  // Where a keyed formula's tree was written for: a later formula with the
  // same key is evaluated at its distance from there.
  struct ParsedOrigin {
    NodeId root = kNoNode;
    std::int64_t row = 0;
    std::int64_t col = 0;
  };
  static constexpr std::size_t kMaxParsedKeys = 1 << 16;
  std::unordered_map<std::string, ParsedOrigin> parsed_keys_;
  std::string text_key_;

  std::optional<std::int64_t> today_;
  const Workbook& workbook_;
  SharedMasterTable masters_;
  FormulaArena arena_;
  std::vector<FormulaEntry> entries_;
  ValueStore store_;
  FunctionRegistry registry_;
  CallTargets calls_;
  FormulaCellIndex index_;
  RefTable refs_;
  DependencyOrder order_;
  std::vector<NodeState> state_;
  std::vector<CellResult> results_;
  // Maps the heap room the pass is about to use (see `collect_entries`).
  std::optional<velm_base::PrefaultAhead> warm_;
};

}  // namespace

std::expected<std::vector<CellResult>, EngineError> load_and_recalc(std::optional<std::int64_t> today,
                                                                    const Workbook& workbook) {
  Recalculation pass(today, workbook, expand_shared_formulas(workbook));
  return pass.run();
}

}  // namespace zuzi_dez::calc

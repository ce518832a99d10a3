// Recognising a formula that repeats a recent one at another position.

#include "zuzi_dez/calc/formula_arena.hpp"

namespace zuzi_dez::calc {
namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ULL;
}

// A coordinate as seen from the cell the formula was written for: relative
// ones by their distance, absolute ones by their index.
std::uint64_t relative_coord(PackedCoord c, std::uint32_t own) {
  if (!c.present()) return 0;
  if (c.absolute()) return (1ULL << 62) | c.index();
  return (1ULL << 63) | static_cast<std::uint32_t>(static_cast<std::int64_t>(c.index()) - own);
}

}  // namespace

std::uint64_t FormulaArena::relative_hash(const Mark& start, std::uint32_t row, std::uint32_t col) const {
  std::uint64_t h = nodes_.size() - start.nodes;
  for (std::size_t i = start.nodes; i < nodes_.size(); ++i) {
    const FormulaNode& n = nodes_[i];
    h = mix(h, static_cast<std::uint64_t>(n.kind) | static_cast<std::uint64_t>(n.op) << 8 |
                   static_cast<std::uint64_t>(n.flag) << 16);
    if (n.kind == ExprKind::Ref) {
      const PackedRef& r = refs_[n.id()];
      h = mix(h, relative_coord(r.start_row, row) ^ relative_coord(r.start_col, col) << 1);
      h = mix(h, relative_coord(r.end_row, row) ^ relative_coord(r.end_col, col) << 1);
      h = mix(h, static_cast<std::uint64_t>(r.sheet_kind) << 32 | r.sheet_name);
    } else {
      h = mix(h, n.payload);
    }
    if (n.has_children()) h = mix(h, n.first - start.links);
  }
  for (std::size_t i = start.links; i < links_.size(); ++i) h = mix(h, links_[i] - start.nodes);
  return h;
}

bool FormulaArena::same_relative(const Recent& a, const Mark& start, std::uint32_t row,
                                 std::uint32_t col) const {
  const std::size_t count = nodes_.size() - start.nodes;
  const std::size_t link_count = links_.size() - start.links;
  if (a.root - a.start.nodes + 1 != count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const FormulaNode& x = nodes_[a.start.nodes + i];
    const FormulaNode& y = nodes_[start.nodes + i];
    if (x.kind != y.kind || x.op != y.op || x.flag != y.flag) return false;
    if (x.has_children() && (x.first - a.start.links != y.first - start.links || x.count() != y.count())) {
      return false;
    }
    if (x.kind == ExprKind::Ref) {
      const PackedRef& p = refs_[x.id()];
      const PackedRef& q = refs_[y.id()];
      if (p.sheet_kind != q.sheet_kind || p.sheet_name != q.sheet_name ||
          relative_coord(p.start_row, a.row) != relative_coord(q.start_row, row) ||
          relative_coord(p.end_row, a.row) != relative_coord(q.end_row, row) ||
          relative_coord(p.start_col, a.col) != relative_coord(q.start_col, col) ||
          relative_coord(p.end_col, a.col) != relative_coord(q.end_col, col)) {
        return false;
      }
    } else if (x.payload != y.payload) {
      return false;
    }
  }
  // The recent formula's links are those up to the next formula's first.
  for (std::size_t j = 0; j < link_count; ++j) {
    const std::size_t at = a.start.links + j;
    if (at >= start.links) return false;
    if (links_[at] - a.start.nodes != links_[start.links + j] - start.nodes) return false;
  }
  return true;
}

std::optional<FormulaArena::Reuse> FormulaArena::reuse_recent(const Mark& mark, NodeId root,
                                                              std::uint32_t row, std::uint32_t col) {
  // Arrays keep data of their own, and a root that is not the last node
  // added is not a whole formula of this shape: such formulas stay as parsed.
  if (root + 1 != nodes_.size() || rows_.size() != mark.rows || root < mark.nodes) return std::nullopt;
  if (recent_.empty()) recent_.resize(kRecentSlots);
  const std::uint64_t hash = relative_hash(mark, row, col);
  Recent& slot = recent_[hash % kRecentSlots];
  if (slot.root != kNoNode && slot.hash == hash && same_relative(slot, mark, row, col)) {
    rollback(mark);
    return Reuse{slot.root, static_cast<std::int32_t>(static_cast<std::int64_t>(row) - slot.row),
                 static_cast<std::int32_t>(static_cast<std::int64_t>(col) - slot.col)};
  }
  slot = Recent{hash, mark, root, row, col};
  return std::nullopt;
}

}  // namespace zuzi_dez::calc

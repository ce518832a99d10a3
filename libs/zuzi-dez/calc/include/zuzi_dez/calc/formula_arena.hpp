#pragma once
// The formulas of one recalculation in one arena: nodes addressed by 32-bit
// index, children as runs of indexes, cell references packed into four
// words, texts interned once. A node costs 16 bytes and no allocation of its
// own; a shared formula's members point at their master's root and are
// evaluated with an offset instead of being copied.

#include <bit>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;

// One reference coordinate: bit 31 says it is present, bit 30 that it is
// absolute, the low bits hold the index.
class PackedCoord {
 public:
  PackedCoord() = default;
  explicit PackedCoord(const std::optional<RefCoord>& coord)
      : bits_(coord ? kPresent | (coord->absolute ? kAbsolute : 0u) | coord->index : 0u) {}
  [[nodiscard]] bool present() const noexcept { return (bits_ & kPresent) != 0; }
  [[nodiscard]] bool absolute() const noexcept { return (bits_ & kAbsolute) != 0; }
  [[nodiscard]] std::uint32_t index() const noexcept { return bits_ & kIndexMask; }
  [[nodiscard]] std::optional<RefCoord> unpack() const {
    if (!present()) return std::nullopt;
    return RefCoord{index(), absolute()};
  }

 private:
  static constexpr std::uint32_t kPresent = 1u << 31;
  static constexpr std::uint32_t kAbsolute = 1u << 30;
  static constexpr std::uint32_t kIndexMask = kAbsolute - 1;
  std::uint32_t bits_ = 0;
};

struct PackedRef {
  PackedCoord start_row, start_col, end_row, end_col;
  std::uint32_t sheet_name = 0;  // text id, Named only
  SheetRefKind sheet_kind = SheetRefKind::Current;
};

// Which fields mean something depends on `kind`, as for Expr:
//   Number: number().  Str, Error, Name: text().  Bool: flag.
//   Unary (flag: "+"), Percent, Binary (op), Call (text() is the name),
//   Array: children in the arena's links from `first`, count().
//   Array: row lengths through FormulaArena::row_lengths.  Ref: ref().
struct FormulaNode {
  ExprKind kind = ExprKind::Missing;
  BinOp op = BinOp::Add;
  bool flag = false;
  std::uint32_t first = 0;
  std::uint64_t payload = 0;  // the number's bits, or (count << 32 | id)

  [[nodiscard]] bool has_children() const noexcept {
    return kind == ExprKind::Unary || kind == ExprKind::Percent || kind == ExprKind::Binary ||
           kind == ExprKind::Call || kind == ExprKind::Array;
  }
  [[nodiscard]] double number() const noexcept { return std::bit_cast<double>(payload); }
  [[nodiscard]] std::uint32_t id() const noexcept { return static_cast<std::uint32_t>(payload); }
  [[nodiscard]] std::uint32_t count() const noexcept { return static_cast<std::uint32_t>(payload >> 32); }
};
static_assert(sizeof(FormulaNode) == 16);

class FormulaArena {
 public:
  [[nodiscard]] const FormulaNode& node(NodeId id) const noexcept { return nodes_[id]; }
  [[nodiscard]] std::span<const NodeId> children(NodeId id) const noexcept {
    const FormulaNode& n = nodes_[id];
    if (!n.has_children()) return {};
    return std::span<const NodeId>(links_).subspan(n.first, n.count());
  }
  [[nodiscard]] NodeId child(NodeId id, std::size_t i) const noexcept { return links_[nodes_[id].first + i]; }
  [[nodiscard]] const PackedRef& ref(NodeId id) const noexcept { return refs_[nodes_[id].id()]; }
  [[nodiscard]] std::string_view text(NodeId id) const noexcept { return texts_[nodes_[id].id()]; }
  [[nodiscard]] std::string_view text_by_id(std::uint32_t id) const noexcept { return texts_[id]; }
  [[nodiscard]] std::span<const std::uint32_t> row_lengths(NodeId array) const noexcept;
  [[nodiscard]] std::size_t node_count() const noexcept { return nodes_.size(); }
  [[nodiscard]] std::size_t text_count() const noexcept { return texts_.size(); }

  NodeId add_number(double value);
  NodeId add_text(ExprKind kind, std::string_view text);  // Str, Error or Name
  NodeId add_bool(bool value);
  NodeId add_missing();
  NodeId add_unary(bool plus, NodeId operand);
  NodeId add_percent(NodeId operand);
  NodeId add_binary(BinOp op, NodeId lhs, NodeId rhs);
  NodeId add_call(std::string_view name, std::span<const NodeId> args);
  NodeId add_array(std::span<const NodeId> elements, std::span<const std::uint32_t> row_lengths);
  NodeId add_ref(const SheetRef& sheet, std::optional<RefCoord> start_row, std::optional<RefCoord> start_col,
                 std::optional<RefCoord> end_row, std::optional<RefCoord> end_col);

  // Everything added after a mark can be dropped again (a formula that did
  // not parse, or one equal to a formula already held). Interned texts stay.
  struct Mark {
    std::size_t nodes = 0, links = 0, refs = 0, rows = 0;
  };
  [[nodiscard]] Mark mark() const noexcept {
    return {nodes_.size(), links_.size(), refs_.size(), rows_.size()};
  }
  void rollback(const Mark& mark);

  // Fill-down formulas differ only in where they sit ("A1+1", "A2+1", ...):
  // a formula just parsed (everything added since `mark`, rooted at `root`,
  // written for the cell at `row`, `col`) that equals a recent one once
  // relative references are measured from their own cells is dropped again,
  // and the recent one's root comes back with the offset to evaluate it at.
  struct Reuse {
    NodeId root = kNoNode;
    std::int32_t row_delta = 0;
    std::int32_t col_delta = 0;
  };
  std::optional<Reuse> reuse_recent(const Mark& mark, NodeId root, std::uint32_t row, std::uint32_t col);

  // Room the parser reuses from one formula to the next.
  struct ParseScratch {
    std::vector<Token> tokens;
    std::vector<NodeId> nodes;
    std::vector<std::uint32_t> rows;
  };
  [[nodiscard]] ParseScratch& parse_scratch() noexcept { return scratch_; }

  // The tree of a node, for the callers that work on trees.
  [[nodiscard]] Expr to_expr(NodeId root) const;

 private:
  std::uint32_t intern(std::string_view text);
  NodeId push(const FormulaNode& node);
  std::uint32_t add_links(std::span<const NodeId> ids);

  std::vector<FormulaNode> nodes_;
  std::vector<NodeId> links_;
  std::vector<PackedRef> refs_;
  std::vector<std::uint32_t> rows_;  // per array: its row count, then the lengths
  std::deque<std::string> texts_;    // a deque keeps the views of the index valid
  std::unordered_map<std::string_view, std::uint32_t> text_ids_;
  ParseScratch scratch_;

  // The recent formulas reuse_recent compares with, by hash (a small
  // direct-mapped table: fill-down runs repeat the same few shapes).
  struct Recent {
    std::uint64_t hash = 0;
    Mark start;
    NodeId root = kNoNode;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
  };
  static constexpr std::size_t kRecentSlots = 4096;
  std::vector<Recent> recent_;
  [[nodiscard]] std::uint64_t relative_hash(const Mark& start, std::uint32_t row, std::uint32_t col) const;
  [[nodiscard]] bool same_relative(const Recent& a, const Mark& start, std::uint32_t row,
                                   std::uint32_t col) const;
};

// A formula's text with each cell reference written as its distance from
// `row`, `col` (absolute parts as they are), into `key`: two formulas with
// equal keys parse to the same tree, one at an offset from the other, so a
// fill-down column is parsed once. False (and `key` unspecified) when the
// text holds anything else whose meaning could move with the cell or that
// this reading does not follow as the lexer does: whole rows or columns,
// sheet names, error literals, arrays, characters outside ASCII.
bool relative_formula_key(std::string_view text, std::uint32_t row, std::uint32_t col, std::string& key);

// Parses into the arena; on failure the arena is as before.
std::expected<NodeId, ParseError> parse_formula_into(FormulaArena& arena, std::string_view formula);

}  // namespace zuzi_dez::calc

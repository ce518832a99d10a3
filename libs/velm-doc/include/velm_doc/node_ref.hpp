#pragma once
// Structural identities of the editing document. A node of the loaded part is
// named by its element's NodeId; a node an edit made is named by a number of
// its own. Both spaces are 32-bit and separate: only the pair says which.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_doc {

using velm_wml::NodeId;

// A structural node's number: the element's NodeId for a loaded node, a
// counter value (first 1) for a node an edit made.
using Uid = std::uint32_t;

struct NodeRef {
  enum class Kind : std::uint8_t { Src, New };
  Kind kind = Kind::Src;
  Uid uid = 0;

  static constexpr NodeRef src(Uid uid) noexcept { return {Kind::Src, uid}; }
  static constexpr NodeRef src(NodeId node) noexcept { return {Kind::Src, node.value}; }
  static constexpr NodeRef new_node(Uid uid) noexcept { return {Kind::New, uid}; }
  constexpr bool is_src() const noexcept { return kind == Kind::Src; }
  constexpr bool is_new() const noexcept { return kind == Kind::New; }
  friend constexpr bool operator==(NodeRef, NodeRef) noexcept = default;
  friend constexpr auto operator<=>(NodeRef, NodeRef) noexcept = default;
};

// The order byte of a slot or block that is a body element itself (or lies
// in one); 0 to 254 rank the new blocks placed in front of a body element.
inline constexpr std::uint8_t kBodyElementKind = 255;

// (body element index, kind): the order of layout blocks.
struct BlockKey {
  std::size_t elem = 0;
  std::uint8_t kind = kBodyElementKind;
  friend bool operator==(const BlockKey&, const BlockKey&) = default;
  friend auto operator<=>(const BlockKey&, const BlockKey&) = default;
};

struct NodeRefHash {
  std::size_t operator()(NodeRef ref) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{ref.uid} << 1) | (ref.is_new() ? 1u : 0u));
  }
};

// The bodies of the nodes edits make. A new table's rows, a new row's cells
// and a new cell's tables are records of their own, so a table here has no
// rows and a row no cells.
struct NewTable {
  velm_wml::WmlTable table;
};
struct NewRow {
  velm_wml::WmlRow row;
};
struct NewCell {
  velm_wml::WmlCell cell;
  std::vector<std::pair<Uid, velm_wml::WmlParagraph>> paras;
};
struct NewBlock {
  velm_wml::WmlParagraph para;
};
using NewNodeBody = std::variant<NewTable, NewRow, NewCell, NewBlock>;

// One node an edit made: where it stands (its container and the sibling it
// stands before; none for after the last) and what it is. The body is never
// changed in place: the document's list and the undo steps that add or take
// the node hold the same one, and a change puts in a changed copy. A row is
// its cells' and paragraphs' properties, kilobytes each, so a copy per
// holder made every inserted row cost the heap several times over.
struct NewNode {
  Uid uid = 0;
  NodeRef parent;
  std::optional<NodeRef> anchor;
  std::shared_ptr<const NewNodeBody> body;
};

// Paragraphs kept aside while their slot is gone, handed back to the slot
// with the same key by the next slot rebuild.
struct ParkedParas {
  NodeRef key;
  std::vector<velm_wml::WmlParagraph> paras;
};

// One row of a table or cell of a row as the structure lists it: the node
// and its value (the model's, or the new-node record's). Valid until the
// overlay changes.
struct ChildRef {
  NodeRef ref;
  const velm_wml::WmlRow* row = nullptr;    // row lists
  const velm_wml::WmlCell* cell = nullptr;  // cell lists
};

enum class BlockKind : std::uint32_t { Para = 0, Table = 1, NewTable = 2 };

// One block of a cell as the structure lists it.
struct BlockRef {
  NodeRef ref;
  BlockKind kind = BlockKind::Para;
  const velm_wml::WmlParagraph* para = nullptr;  // Para
  const velm_wml::WmlTable* table = nullptr;     // Table (the model's)
};

}  // namespace velm_doc

template <>
struct std::hash<velm_doc::NodeRef> : velm_doc::NodeRefHash {};

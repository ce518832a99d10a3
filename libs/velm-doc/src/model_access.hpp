#pragma once
// Small reads of the model and the overlay shared by the structure walks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/insert.hpp>
#include <velm_wml/model.hpp>

namespace velm_doc::detail {

inline const velm_wml::WmlBlockBase& base(const velm_wml::WmlBlock& block) { return block; }

// The element of a body or cell block.
inline NodeId block_node(const velm_wml::WmlBlock& block) {
  return std::visit([](const auto& value) { return value.node; }, base(block));
}

inline const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& body_blocks(const Doc& doc) {
  static const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>> none;
  return doc.wml.body ? doc.wml.body->blocks : none;
}

// The records of the new nodes by parent, each parent's in record order,
// and by number. A walk over a table asks each of its rows and cells for
// its new children: scanning every record for each was most of a row
// command on a table many commands had grown. Valid while the records are
// as they were when it was made.
class NewChildIndex {
 public:
  explicit NewChildIndex(const Doc& doc);
  std::span<const NewNode* const> children(NodeRef parent) const;
  const NewNode* find(Uid uid) const;

 private:
  // Each record's parent as one number, (kind, uid) in `NodeRef` order:
  // a walk asks for the children of every row and cell it meets, and one
  // search over plain numbers is most of what an answer costs.
  static std::uint64_t parent_key(NodeRef parent) {
    return (std::uint64_t{static_cast<std::uint8_t>(parent.kind)} << 32) | parent.uid;
  }
  // A parent key takes 40 bits; a record's place fits below it.
  static constexpr unsigned kPlaceBits = 24;
  static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
  std::vector<std::uint64_t> parents_;  // sorted, parallel to `by_parent_`
  std::vector<const NewNode*> by_parent_;
  std::vector<const NewNode*> by_uid_;
};

// The children of a listed row or cell, from its model value or its record;
// `index`, when given, is one of the document's records as they are.
std::vector<ChildRef> rows_of(const Doc& doc, NodeRef table, const velm_wml::WmlTable* src,
                              const NewChildIndex* index = nullptr);
std::vector<ChildRef> cells_of(const Doc& doc, const ChildRef& row, const NewChildIndex* index = nullptr);
std::vector<BlockRef> blocks_of(const Doc& doc, const ChildRef& cell, const NewChildIndex* index = nullptr);
// The same into lists the caller keeps, emptied first: a walk over many
// rows fills the same lists instead of making new ones for each.
void cells_into(const Doc& doc, const ChildRef& row, const NewChildIndex* index, std::vector<ChildRef>& out);
void blocks_into(const Doc& doc, const ChildRef& cell, const NewChildIndex* index,
                 std::vector<BlockRef>& out);

// Whether `slot` lies in `node`: is its slot or one of its tables, rows
// or cells.
bool slot_in_node(const Slot& slot, NodeRef node);

// The nesting level `node_level` gives for loaded node `uid`, when it is
// found and no ancestor of it is removed: what asking both questions gives,
// found in one search.
std::optional<std::size_t> standing_node_level(const Doc& doc, Uid uid);

// The span of the node a committed step put in, found from `slot`, where
// its slots are expected to start: what the walk over every slot from the
// first finds, which it falls back to when they do not start there.
InsertedSpan span_from_slot(const Doc& doc, Uid top_uid, std::size_t slot);

// The XML text of a slot's paragraphs, one after another.
std::string slot_text(const Doc& doc, const Slot& slot);

}  // namespace velm_doc::detail

#pragma once
// Small reads of the model and the overlay shared by the structure walks.

#include <cstddef>
#include <string>
#include <vector>

#include <velm_doc/doc.hpp>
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

// The children of a listed row or cell, from its model value or its record.
std::vector<ChildRef> rows_of(const Doc& doc, NodeRef table, const velm_wml::WmlTable* src);
std::vector<ChildRef> cells_of(const Doc& doc, const ChildRef& row);
std::vector<BlockRef> blocks_of(const Doc& doc, const ChildRef& cell);

// The XML text of a slot's paragraphs, one after another.
std::string slot_text(const Doc& doc, const Slot& slot);

}  // namespace velm_doc::detail

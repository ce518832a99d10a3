#pragma once
// A small patch engine over XML text: one element rewritten with requested
// children merged in by the schema's child order, everything it does not
// name kept in place as read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_doc {

using ChildRankFn = std::optional<std::uint32_t> (*)(std::string_view local);

// The change of one childless element.
struct LeafPatch {
  std::vector<std::pair<std::string, std::string>> set;
  std::string name;
  std::vector<std::string> attr_order;
  std::vector<std::string> remove;
};

// The change of one element with children.
struct ElementPatch {
  std::string name;
  std::vector<LeafPatch> leaves;
  std::vector<ElementPatch> children;
  ChildRankFn child_rank = nullptr;
};

std::string merge_element(const velm_xmltree::XmlTree& tree, std::optional<velm_xmltree::NodeId> existing,
                          std::string_view prefix, std::string_view name, const ElementPatch& patch);
std::string leaf_tag(const std::optional<velm_xmltree::XmlElement>& existing, std::string_view prefix,
                     const LeafPatch& patch);

std::optional<std::uint32_t> doc_defaults_child_rank(std::string_view local);
std::optional<std::uint32_t> rpr_default_child_rank(std::string_view local);
std::optional<std::uint32_t> ppr_default_child_rank(std::string_view local);
std::optional<std::uint32_t> style_child_rank(std::string_view local);

}  // namespace velm_doc

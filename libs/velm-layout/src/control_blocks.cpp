// Block content with its content controls opened.

#include "control_blocks.hpp"

#include <velm_xmltree/node.hpp>

namespace velm_layout {
namespace {

// Walks a container's child elements in order and collects the blocks read from them, descending
// into content controls so that the blocks in their `sdtContent` join the same list. Each block is
// paired with its index among the children of its direct container, with non-element children
// counted, so indexes start again inside a control and can repeat in the list.
void read_opening(velm_wml::WmlReader& reader, velm_xmltree::NodeId container, std::uint32_t depth,
                  std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& out) {
  const auto children = reader.tree->children_of(container);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    if (!children[position].is_element()) continue;
    const velm_xmltree::NodeId child = children[position].node;
    const auto view = velm_xmltree::element_view(*reader.tree, child);
    if (view && velm_xmltree::element_local_name(*view) == "sdt") {
      const auto entered = velm_wml::enter_element(reader, child);
      // A control in another namespace, or one met at the depth limit, is dropped with its content
      // and is not tried as a block.
      if (!entered || entered->namespace_uri != velm_wml::kNsW || depth >= kMaxControlDepth) continue;
      for (const velm_xmltree::XmlChild& part : reader.tree->children_of(child)) {
        if (!part.is_element()) continue;
        const auto content = velm_wml::enter_element(reader, part.node);
        if (content && content->namespace_uri == velm_wml::kNsW && content->local == "sdtContent") {
          read_opening(reader, part.node, depth + 1, out);
        }
      }
      continue;
    }
    if (auto block = velm_wml::read_block(reader, child, false))
      out.emplace_back(position, std::move(*block));
  }
}

}  // namespace

void read_blocks_opening_controls(velm_wml::WmlReader& reader, velm_xmltree::NodeId container,
                                  std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& out) {
  read_opening(reader, container, 0, out);
}

}  // namespace velm_layout

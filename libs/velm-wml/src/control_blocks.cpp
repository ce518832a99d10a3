// Block content with its content controls opened.

#include <velm_wml/control_blocks.hpp>

#include <velm_xmltree/node.hpp>

namespace velm_wml {
namespace {

// Flattens a container into one list of blocks: a content control is not added itself, but the
// blocks in its sdtContent are, recursively and in document order. Depth starts at 0, and a
// control met at kMaxControlDepth, or an sdt outside the w namespace, is skipped with all it
// holds. Positions are indexes within the direct parent, so they can repeat in out.
void read_opening_controls(WmlReader& reader, NodeId container, std::uint32_t depth,
                           std::vector<std::pair<std::uint32_t, WmlBlock>>& out) {
  const auto children = reader.tree->children_of(container);
  for (std::uint32_t position = 0; position < children.size(); ++position) {
    if (!children[position].is_element()) continue;
    const NodeId child = children[position].node;
    const auto view = velm_xmltree::element_view(*reader.tree, child);
    if (view && velm_xmltree::element_local_name(*view) == "sdt") {
      const auto entered = enter_element(reader, child);
      if (!entered || entered->namespace_uri != kNsW || depth >= kMaxControlDepth) continue;
      for (const velm_xmltree::XmlChild& part : reader.tree->children_of(child)) {
        if (!part.is_element()) continue;
        // Both entered and content must outlive the recursive call, as they hold open the
        // namespace scopes that the inner blocks are resolved against.
        const auto content = enter_element(reader, part.node);
        if (content && content->namespace_uri == kNsW && content->local == "sdtContent") {
          read_opening_controls(reader, part.node, depth + 1, out);
        }
      }
      continue;
    }
    if (auto block = read_block(reader, child, false)) out.emplace_back(position, std::move(*block));
  }
}

}  // namespace

void read_blocks_opening_controls(WmlReader& reader, NodeId container,
                                  std::vector<std::pair<std::uint32_t, WmlBlock>>& out) {
  read_opening_controls(reader, container, 0, out);
}

}  // namespace velm_wml

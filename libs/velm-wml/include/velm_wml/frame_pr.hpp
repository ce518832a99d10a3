#pragma once
// A paragraph's frame (`framePr`). The element stays among the paragraph
// properties the writer copies as written; this is what readers need of it,
// read once where the paragraph enters the model.

#include <optional>
#include <string>

#include <velm_xmltree/node.hpp>

namespace velm_wml {

struct WmlFramePr {
  std::optional<std::string> dropCap;  // as written
  velm_xmltree::NodeId node = velm_xmltree::NodeId::none();
  bool operator==(const WmlFramePr&) const = default;
};

}  // namespace velm_wml

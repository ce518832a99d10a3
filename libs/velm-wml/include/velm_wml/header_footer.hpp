#pragma once
// A header or footer part read into the model where the package is loaded:
// its blocks, block-level content controls opened and alternate content
// chosen as in the body, beside the tree they refer to. Layout takes this
// record and never the part's bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml {

struct WmlHeaderFooter {
  XmlTree tree;
  std::vector<std::pair<std::uint32_t, WmlBlock>> blocks;
};

// Shared between the document's part list and every layout of it; never
// changed once read (an edit of the part reads the edited text anew).
using SharedHeaderFooter = std::shared_ptr<const WmlHeaderFooter>;

// None when the part does not parse or its root is not a WordprocessingML
// header or footer.
std::optional<WmlHeaderFooter> wml_read_header_footer(std::string_view bytes);

// The same as layout takes it: a part that does not read is an empty record
// (it claims no space and draws nothing).
SharedHeaderFooter wml_shared_header_footer(std::string_view bytes);

}  // namespace velm_wml

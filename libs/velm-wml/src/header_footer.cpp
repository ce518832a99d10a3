// Header and footer parts read where the package is loaded.

#include <velm_wml/header_footer.hpp>

#include <string>

#include <velm_xmltree/node.hpp>

namespace velm_wml {

std::optional<WmlHeaderFooter> wml_read_header_footer(std::string_view bytes) {
  auto tree = velm_xmltree::parse_xml(std::string(bytes));
  if (!tree || !tree->root) return std::nullopt;
  WmlHeaderFooter part{std::move(*tree), {}};
  // Alternate content chooses as in the body, so the part's shapes are seen;
  // a part whose markup-compatibility records do not read keeps its text.
  auto compat = make_compat_reader(part.tree);
  WmlReader reader = compat ? std::move(*compat) : make_plain_reader(part.tree);
  const auto root = enter_element(reader, *part.tree.root);
  if (!root || root->namespace_uri != kNsW || (root->local != "hdr" && root->local != "ftr")) {
    return std::nullopt;
  }
  read_blocks_opening_controls(reader, *part.tree.root, part.blocks);
  return part;
}

SharedHeaderFooter wml_shared_header_footer(std::string_view bytes) {
  std::optional<WmlHeaderFooter> part = wml_read_header_footer(bytes);
  return std::make_shared<const WmlHeaderFooter>(part ? std::move(*part) : WmlHeaderFooter{});
}

}  // namespace velm_wml

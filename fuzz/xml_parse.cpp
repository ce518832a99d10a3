// deps: velm-xmltree markup-compat
// Parses arbitrary bytes as an XML part; a tree that parses must write back
// byte for byte, and the views, namespace resolution, the namespace check and
// the markup-compatibility pass must take whatever the bytes hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "markup_compat/markup_compat.hpp"
#include "velm_xmltree/xmltree.hpp"

namespace {

// The same bytes are tried as an XML tree, as input to the namespace check and the compatibility
// pass, and as plain text to escape. For a tree that parses, walk goes depth first with one shared
// scope stack: it pushes the declarations of an element, tries the view, attribute and tag
// helpers, visits the children and pops again. Most helper results are dropped, as those calls
// only have to return.
void walk(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId id, velm_xmltree::ScopeStack& scopes) {
  using namespace velm_xmltree;
  const auto view = element_view(tree, id);
  std::vector<NsDecl> decls;
  if (view) decls = collect_ns_decls(*view);
  // Pushed even when there is no view, with an empty list, so that the pop at the end always has
  // its match.
  push_ns_scope(scopes, std::move(decls));
  if (view) {
    // Has to follow the push, because declarations on an element also apply to its own name and
    // attributes.
    ResolvedElement resolved = resolve_element(*view, scopes);
    (void)take_attr(resolved, "http://www.w3.org/XML/1998/namespace", "space");
    (void)attr_u32(*view, "val", 7, 0, 100);
    (void)attr_i64(*view, "val", -5, 5);
    (void)attr_f32(*view, "val", -1.0f, 1.0f);
    (void)attr_bool(*view, "val");
    (void)lookup_ns(scopes, "w");
    (void)declares_ns(tree, id, "w", "urn:w");
    const TagTexts texts = tag_texts(tree, id);
    (void)add_ns_decls(texts.start, view->name.size(), std::vector<NsDecl>{{"w14", "urn:w14"}});
    (void)add_ignorable_prefixes(texts.start, std::vector<std::string>{"w14"});
  }
  for (const XmlChild& child : tree.children_of(id)) {
    if (child.is_element()) {
      walk(tree, child.node, scopes);
    } else {
      (void)unescape_text(tree.span_text(child));
    }
  }
  // Popped only after the children, which inherit these declarations.
  pop_ns_scope(scopes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto tree = velm_xmltree::parse_xml(bytes);
  if (tree) {
    if (velm_xmltree::write_tree(*tree) != bytes) std::abort();
    velm_xmltree::ScopeStack scopes;
    for (const velm_xmltree::XmlChild& child : tree->children) {
      if (child.is_element()) walk(*tree, child.node, scopes);
    }
    // Every walk pops what it pushed, so anything left over means the pushes and pops are out of
    // balance.
    if (!scopes.empty()) std::abort();
    if (tree->root) {
      std::string out;
      const velm_xmltree::NamedInsert named[] = {{"b", "<b/>"}};
      // Ranking by name length gives every name a place, whatever the input calls its elements:
      // "b" ranks 1 and "para" ranks 4.
      velm_xmltree::write_children_ordered(
          *tree, *tree->root, out, {}, named,
          [](std::string_view name) -> std::optional<unsigned> { return name.size(); });
      const velm_xmltree::AnchoredInsert anchored[] = {{std::nullopt, "<z/>"}};
      velm_xmltree::write_children_with_inserts(*tree, *tree->root, out, {}, anchored);
    }
  } else {
    (void)velm_xmltree::display(tree.error());
  }
  (void)velm_xmltree::check_ns_wellformed(bytes);
  auto records = markup_compat::resolve_markup_compat(bytes);
  if (records) {
    const markup_compat::NamespaceSet understood = {"urn:a"};
    for (const auto& record : *records) {
      (void)markup_compat::select_mce_choice(record, understood);
      // Records are offsets into the input; an end equal to size is allowed.
      if (record.start > record.end || record.end > size) std::abort();
    }
  }
  std::string escaped;
  if (velm_xmltree::escape_text(bytes, escaped)) {
    const auto back = velm_xmltree::unescape_text(escaped);
    // XML reads a carriage return at a line end as a line feed, so text holding one is not
    // required to come back unchanged.
    if (bytes.find('\r') == std::string::npos && (!back || *back != bytes)) std::abort();
  }
  return 0;
}

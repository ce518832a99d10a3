#pragma once
// Small helpers over the XML tree and resolved elements shared by the readers
// and writers of this library.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_base/fatal.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_wml::detail {

namespace xt = velm_xmltree;

inline bool is_node(const XmlTree& tree, NodeId id) { return id.value < tree.nodes.size(); }

inline const xt::XmlNode& node_of(const XmlTree& tree, NodeId id) { return tree.node(id); }

using Children = std::span<const xt::XmlChild>;

inline Children children_of(const XmlTree& tree, NodeId id) { return tree.children_of(id); }

// The element a child entry names, or none for a text or markup span.
inline std::optional<NodeId> child_element(const xt::XmlChild& child) {
  if (child.is_element()) return child.node;
  return std::nullopt;
}

// The source range of a tag that is still a span of the source.
inline std::optional<xt::SourceSpan> tag_span(const xt::TagText& tag) {
  if (tag.is_span()) return tag.source_span();
  return std::nullopt;
}

inline std::string_view source_range(const XmlTree& tree, std::uint32_t start, std::uint32_t end) {
  return std::string_view(tree.source).substr(start, end - start);
}

// The local part of a qualified name (after its last colon).
inline std::string_view local_of(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline std::size_t element_child_count(Children children) {
  std::size_t count = 0;
  for (const auto& child : children) count += child.is_element() ? 1 : 0;
  return count;
}

// The qualified name of an element as its start tag writes it, read straight
// from the tag text without building a view; empty when the text does not
// begin like a tag.
inline std::string_view tag_qname(const XmlTree& tree, NodeId id) {
  const std::string_view text = tree.tag_text(node_of(tree, id).start);
  if (text.size() < 2 || text[0] != '<') return {};
  std::size_t end = 1;
  while (end < text.size()) {
    const char c = text[end];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>') break;
    ++end;
  }
  return text.substr(1, end - 1);
}

inline std::string_view tag_local(const XmlTree& tree, NodeId id) { return local_of(tag_qname(tree, id)); }

// The local name of an element's tag, or none when it has no view.
inline std::optional<std::string> element_local(const XmlTree& tree, NodeId id) {
  auto view = xt::element_view(tree, id);
  if (!view) return std::nullopt;
  return std::string(local_of(view->name));
}

inline bool has_leftover(const ResolvedElement& rest) { return !rest.attrs.empty() || !rest.decls.empty(); }

// Takes an attribute of the main namespace.
inline std::optional<std::string> take_w(ResolvedElement& rest, std::string_view local) {
  return xt::take_attr(rest, kNsW, local);
}

inline bool is_w(const EnteredElement& entered, std::string_view local) {
  return entered.namespace_uri == kNsW && entered.local == local;
}

}  // namespace velm_wml::detail

#include "velm_xmltree/nsdecl.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "velm_base/utf8.hpp"
#include "velm_xmltree/reader.hpp"
#include "velm_xmltree/space.hpp"

namespace velm_xmltree {
namespace {

// Offset of the value (just past its opening quote) of the first
// `Ignorable="` outside quoted values, or npos.
std::size_t find_ignorable_value(std::string_view tag) {
  constexpr std::string_view needle = "Ignorable=\"";
  std::size_t i = 0;
  while (i < tag.size()) {
    const char c = tag[i];
    if (tag.compare(i, needle.size(), needle) == 0) return i + needle.size();
    if (c == '"' || c == '\'') {
      const std::size_t close = tag.find(c, i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 1;
      continue;
    }
    ++i;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> split_tokens(std::string_view value) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && is_xml_space(value[i])) ++i;
    const std::size_t start = i;
    while (i < value.size() && !is_xml_space(value[i])) ++i;
    if (i > start) tokens.push_back(value.substr(start, i - start));
  }
  return tokens;
}

// Creates the Ignorable attribute on a tag that has none.
std::string create_ignorable(std::string tag, std::span<const std::string> prefixes) {
  PullReader reader(tag, 0, ReaderOptions{.check_end_names = false});
  const auto event = reader.next();
  if (!event || (event->kind != XmlEventKind::StartTag && event->kind != XmlEventKind::EmptyTag)) return tag;
  std::string mc_prefix;
  bool declare_mc = true;
  AttrIterator attrs(event->attributes, event->attributes_offset);
  AttrEntry entry;
  while (attrs.next(entry)) {
    if (local_part(entry.name) == "Ignorable") return tag;  // present in a form we do not edit
    if (entry.problem != AttrEntry::Problem::None || !entry.name.starts_with("xmlns:")) continue;
    const std::string_view prefix = entry.name.substr(6);
    const auto uri = unescape_text(entry.value);
    if (uri && *uri == markup_compatibility_uri && declare_mc) {
      mc_prefix = std::string(prefix);
      declare_mc = false;
    } else if (prefix == "mc" && declare_mc) {
      return tag;  // "mc" means something else here
    }
  }
  std::vector<std::string_view> tokens;
  for (const std::string& prefix : prefixes) {
    if (!prefix.empty() && std::find(tokens.begin(), tokens.end(), prefix) == tokens.end())
      tokens.push_back(prefix);
  }
  if (tokens.empty()) return tag;
  if (declare_mc) mc_prefix = "mc";
  std::string added;
  if (declare_mc) {
    added += " xmlns:mc=\"";
    added += markup_compatibility_uri;
    added += '"';
  }
  added += ' ';
  added += mc_prefix;
  added += ":Ignorable=\"";
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) added += ' ';
    added += tokens[k];
  }
  added += '"';
  const std::size_t at = event->attributes_offset + event->attributes.size();
  tag.insert(at, added);
  return tag;
}

}  // namespace

XmlnsValue xmlns_value(std::span<const XmlAttr> attrs, std::string_view prefix) {
  for (const XmlAttr& attr : attrs) {
    const std::string_view name = attr.name;
    if (!name.starts_with("xmlns:") || name.substr(6) != prefix) continue;
    if (auto uri = unescape_text(attr.value)) return XmlnsValue{XmlnsValue::State::Declared, std::move(*uri)};
    return XmlnsValue{XmlnsValue::State::Undecodable, {}};
  }
  return XmlnsValue{};
}

bool text_uses_prefix(std::string_view text, std::string_view prefix) noexcept {
  std::size_t at = text.find(prefix);
  while (at != std::string_view::npos) {
    if (at + prefix.size() < text.size() && text[at + prefix.size()] == ':') return true;
    at = text.find(prefix, at + 1);
  }
  return false;
}

std::string add_ns_decls(std::string tag, std::size_t name_length, std::span<const NsDecl> decls) {
  if (decls.empty()) return tag;
  const std::size_t at = std::min(name_length + 1, tag.size());
  std::string added;
  for (const NsDecl& decl : decls) {
    added += " xmlns:";
    added += decl.prefix;
    added += "=\"";
    added += decl.uri;
    added += '"';
  }
  tag.insert(at, added);
  return tag;
}

std::string add_ignorable_prefixes(std::string tag, std::span<const std::string> prefixes) {
  const std::size_t value_start = find_ignorable_value(tag);
  if (value_start == std::string::npos) return create_ignorable(std::move(tag), prefixes);
  const std::size_t value_end = tag.find('"', value_start);
  if (value_end == std::string::npos) return tag;
  const std::string_view value = std::string_view(tag).substr(value_start, value_end - value_start);
  if (!velm_base::is_valid_utf8(value)) return tag;
  std::vector<std::string_view> tokens = split_tokens(value);
  const std::size_t original = tokens.size();
  for (const std::string& prefix : prefixes) {
    if (prefix.empty()) continue;
    if (std::find(tokens.begin(), tokens.end(), prefix) == tokens.end()) tokens.push_back(prefix);
  }
  if (tokens.size() == original) return tag;
  std::string joined;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) joined += ' ';
    joined += tokens[k];
  }
  tag.replace(value_start, value_end - value_start, joined);
  return tag;
}

bool ancestor_declares_prefix(const XmlTree& tree, NodeId id, std::string_view prefix) {
  if (id.is_none() || id.value >= tree.nodes.size()) return false;
  // Ids follow the start tags' document order: the enclosing element at each
  // level is the child element with the largest id not past `id`.
  std::span<const XmlChild> level = tree.children;
  while (true) {
    std::optional<NodeId> holder;
    for (const XmlChild& child : level) {
      if (child.is_element() && child.node.value <= id.value) holder = child.node;
    }
    if (!holder || *holder == id) return false;
    const auto view = element_view(tree, *holder);
    if (view && xmlns_value(view->attrs, prefix).state != XmlnsValue::State::NotDeclared) return true;
    level = tree.children_of(*holder);
  }
}

bool declares_ns(const XmlTree& tree, NodeId id, std::string_view prefix, std::string_view uri) {
  const auto view = element_view(tree, id);
  if (!view) return false;
  const XmlnsValue value = xmlns_value(view->attrs, prefix);
  switch (value.state) {
    case XmlnsValue::State::NotDeclared:
      return false;
    case XmlnsValue::State::Declared:
      return value.uri != uri;
    case XmlnsValue::State::Undecodable:
      return true;
  }
  return false;
}

}  // namespace velm_xmltree

#pragma once
// Namespace declarations edited as text in a start tag, so that new markup
// written into a part has its prefixes declared (and listed as ignorable)
// on the root without re-serialising the root's tag.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {

inline constexpr std::string_view markup_compatibility_uri =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

struct XmlnsValue {
  enum class State : std::uint8_t { NotDeclared, Declared, Undecodable };
  State state = State::NotDeclared;
  std::string uri;  // Declared only
  friend bool operator==(const XmlnsValue&, const XmlnsValue&) = default;
};

// The first "xmlns:<prefix>" attribute (never the default declaration).
XmlnsValue xmlns_value(std::span<const XmlAttr> attrs, std::string_view prefix);

// Whether `text` contains `prefix` immediately followed by ":" (plain
// substring search, no word boundary).
bool text_uses_prefix(std::string_view text, std::string_view prefix) noexcept;

// Inserts ` xmlns:p="uri"` for each pair, in order, right after the
// element's qualified name (`name_length` bytes after the "<"; the end of the
// text when shorter). URIs are inserted unchanged.
std::string add_ns_decls(std::string tag, std::size_t name_length, std::span<const NsDecl> decls);

// Appends each prefix not yet listed to the value of the tag's Ignorable
// attribute (double-quoted, any prefix), tokens then joined by single
// spaces. When the tag has no Ignorable attribute at all, one is created
// after the existing attributes, under the prefix the tag binds to the
// markup-compatibility namespace, declaring "mc" first when it binds none.
// Unchanged when nothing is to be added or the tag cannot be edited safely
// (an Ignorable value in apostrophes, "mc" bound elsewhere, not a start tag).
std::string add_ignorable_prefixes(std::string tag, std::span<const std::string> prefixes);

// Whether an element enclosing element `id` (its parent or any element
// above it, never `id` itself) declares `prefix`, whatever the value; false
// for an id outside the tree or the top-level element.
bool ancestor_declares_prefix(const XmlTree& tree, NodeId id, std::string_view prefix);

// True when element `id` declares `prefix` with a URI other than `uri` or
// with a value that does not decode; false otherwise (no view, not declared
// there, or declared with exactly that URI).
bool declares_ns(const XmlTree& tree, NodeId id, std::string_view prefix, std::string_view uri);

}  // namespace velm_xmltree

#pragma once
// Allocation-free reading of names and attributes straight from a tag's text
// (attributes through the XML reader's own attribute iterator).
// Worksheet parts hold millions of small elements; copying every start tag
// into an element view would cost more than the rest of loading together.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velm_xmltree/space.hpp"
#include "velm_xmltree/tree.hpp"

namespace zuzi_dez::xlsx {

// The qualified name and the attribute bytes of a start or empty-element tag.
struct TagView {
  std::string_view name;
  std::string_view attributes;  // after the name, before ">" or "/>"
};

// None when the text is not a start or empty-element tag.
std::optional<TagView> scan_tag(std::string_view tag_text) noexcept;

// The text after the last ':' of a qualified name.
std::string_view local_name(std::string_view qualified) noexcept;

// The prefix of a qualified name including its ':', or empty.
std::string_view name_prefix(std::string_view qualified) noexcept;

// The raw (still escaped) value of the first attribute whose local name is
// `local`; namespace declarations never match.
std::optional<std::string_view> raw_attr(const TagView& tag, std::string_view local);

// The decoded value: raw when it holds no reference, otherwise unescaped;
// a value whose references do not resolve counts as absent.
std::optional<std::string> attr_text(const TagView& tag, std::string_view local);
// The same for a raw value found otherwise.
std::optional<std::string> raw_text(std::optional<std::string_view> raw);

// The tag view of an element of the tree (none for a broken tag).
std::optional<TagView> element_tag(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId id);

// The local name of an element of the tree; empty when unreadable.
std::string_view element_local_name(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId id);

}  // namespace zuzi_dez::xlsx

namespace zuzi_dez::xlsx {

// None when absent; else the value read as an unsigned decimal (optional
// "+"), `fallback` when it does not read, clamped to [minimum, maximum].
std::optional<std::uint32_t> attr_u32(const TagView& tag, std::string_view local, std::uint32_t fallback,
                                      std::uint32_t minimum, std::uint32_t maximum);

// The value as a 32-bit float, only when it reads, is finite and lies in
// [minimum, maximum]; widened to 64 bits.
std::optional<double> attr_f32_in_range(const TagView& tag, std::string_view local, float minimum,
                                        float maximum);

// Trimmed value: "1"/"true" true, "0"/"false" false, anything else none.
std::optional<bool> attr_bool(const TagView& tag, std::string_view local);

// The three readings above of a raw value found otherwise.
std::optional<std::uint32_t> raw_u32(std::optional<std::string_view> raw, std::uint32_t fallback,
                                     std::uint32_t minimum, std::uint32_t maximum);
std::optional<double> raw_f32_in_range(std::optional<std::string_view> raw, float minimum, float maximum);
std::optional<bool> raw_bool(std::optional<std::string_view> raw);

// Elements inside a text item that hold no text of it: phonetic runs, and run
// properties (whose white space, when pretty-printed, is only layout).
inline bool holds_no_text(std::string_view local) noexcept { return local == "rPh" || local == "rPr"; }

using velm_xmltree::trim_xml_space;

}  // namespace zuzi_dez::xlsx

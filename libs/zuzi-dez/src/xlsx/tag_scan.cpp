/*
 * Takes the text of one start tag apart and turns its attributes into typed values. `scan_tag`
 * splits the name from the attribute text, `raw_attr` finds a value by local name, and the `raw_`
 * readers convert it; the `attr_` functions join those two steps. Tags and raw values are views
 * into the caller's text, which must outlive them. A value is copied for decoding only when it
 * contains `&`. An empty result means the attribute is missing or could not be read, and callers
 * supply their own default.
 */
#include "xlsx/tag_scan.hpp"

#include <algorithm>
#include <cmath>

#include "velm_base/number.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/reader.hpp"
#include "velm_xmltree/space.hpp"

namespace zuzi_dez::xlsx {
namespace {

using velm_xmltree::is_xml_space;

// Keeps declarations out of attribute lookups: by local name alone, `xmlns:r` would answer a
// search for `r`.
bool is_namespace_declaration(std::string_view name) noexcept { return name.starts_with("xmlns"); }

}  // namespace

// For `<x:c r="A1"/>` the name is `x:c` and the attributes are ` r="A1"`, leading space included.
std::optional<TagView> scan_tag(std::string_view text) noexcept {
  // The minimum of three characters also guarantees that the positions examined below exist.
  if (text.size() < 3 || text.front() != '<' || text.back() != '>') return std::nullopt;
  if (text[1] == '/' || text[1] == '!' || text[1] == '?') return std::nullopt;
  std::size_t end = text.size() - 1;
  if (text[end - 1] == '/') --end;
  std::size_t i = 1;
  while (i < end && !is_xml_space(text[i])) ++i;
  // White space right after `<` leaves no name.
  if (i == 1) return std::nullopt;
  return TagView{text.substr(1, i - 1), text.substr(i, end - i)};
}

std::string_view local_name(std::string_view qualified) noexcept {
  return velm_xmltree::local_part(qualified);
}

std::string_view name_prefix(std::string_view qualified) noexcept {
  const auto colon = qualified.rfind(':');
  // The colon stays in the prefix, so `x:row` gives `x:`, ready to be put before another local
  // name.
  return colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon + 1);
}

std::optional<std::string_view> raw_attr(const TagView& tag, std::string_view local) {
  velm_xmltree::AttrIterator attrs(tag.attributes);
  velm_xmltree::AttrEntry entry;
  while (attrs.next(entry)) {
    // The parser accepted the tag; a broken entry is refused anyway.
    if (entry.problem == velm_xmltree::AttrEntry::Problem::Duplicate) continue;
    if (entry.problem != velm_xmltree::AttrEntry::Problem::None) return std::nullopt;
    // Prefixes are ignored and the first match wins, so a search for `id` also accepts `r:id`.
    if (!is_namespace_declaration(entry.name) && local_name(entry.name) == local) return entry.value;
  }
  return std::nullopt;
}

std::optional<std::string> raw_text(std::optional<std::string_view> raw) {
  if (!raw) return std::nullopt;
  if (raw->find('&') == std::string_view::npos) return std::string(*raw);
  return velm_xmltree::unescape_text(*raw);
}

std::optional<std::string> attr_text(const TagView& tag, std::string_view local) {
  return raw_text(raw_attr(tag, local));
}

std::optional<TagView> element_tag(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId id) {
  // An id from outside this tree's node range gives no tag instead of reading past the nodes.
  if (id.value >= tree.nodes.size()) return std::nullopt;
  return scan_tag(tree.tag_text(tree.nodes[id.value].start));
}

std::string_view element_local_name(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId id) {
  const auto tag = element_tag(tree, id);
  return tag ? local_name(tag->name) : std::string_view{};
}

namespace {

// Reads a raw value through `read`, decoding it first only when it holds a
// reference (rows and cells are read by the million: no copy otherwise).
template <typename Read>
auto read_raw(std::optional<std::string_view> raw, Read&& read) -> std::optional<decltype(read(*raw))> {
  if (!raw) return std::nullopt;
  if (raw->find('&') == std::string_view::npos) return read(*raw);
  const auto value = velm_xmltree::unescape_text(*raw);
  if (!value) return std::nullopt;
  return read(std::string_view(*value));
}

}  // namespace

std::optional<std::uint32_t> raw_u32(std::optional<std::string_view> raw, std::uint32_t fallback,
                                     std::uint32_t minimum, std::uint32_t maximum) {
  // Row numbers and style indexes, by the million: up to nine plain digits
  // read here, as `parse_u32_clamped` reads them (they cannot overflow).
  if (raw && !raw->empty() && raw->size() <= 9 && minimum <= maximum) {
    std::uint32_t value = 0;
    bool digits = true;
    for (const char c : *raw) {
      // After a non-digit `value` is meaningless, but the unsigned arithmetic merely wraps and the
      // result is discarded. The text then takes the general path below.
      digits = digits && c >= '0' && c <= '9';
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (digits) return std::clamp(value, minimum, maximum);
  }
  return read_raw(raw, [&](std::string_view value) {
    return velm_base::parse_u32_clamped(value, fallback, minimum, maximum);
  });
}

std::optional<double> raw_f32_in_range(std::optional<std::string_view> raw, float minimum, float maximum) {
  const auto read = read_raw(raw, [&](std::string_view value) -> std::optional<double> {
    const auto number = velm_base::parse_f32(value);
    // Out-of-range numbers are refused here, whereas `raw_u32` clamps them: with a maximum of 409,
    // "500" gives no value.
    if (!number || !std::isfinite(*number) || *number < minimum || *number > maximum) return std::nullopt;
    return static_cast<double>(*number);
  });
  // `read_raw` wraps the reader's own optional in another, so a missing attribute and a refused
  // value are merged into one empty result.
  return read ? *read : std::nullopt;
}

std::optional<bool> raw_bool(std::optional<std::string_view> raw) {
  const auto read = read_raw(raw, [](std::string_view value) -> std::optional<bool> {
    const std::string_view trimmed = trim_xml_space(value);
    // The comparison is case-sensitive: "TRUE" gives no value, and the caller's default applies.
    if (trimmed == "1" || trimmed == "true") return true;
    if (trimmed == "0" || trimmed == "false") return false;
    return std::nullopt;
  });
  return read ? *read : std::nullopt;
}

std::optional<std::uint32_t> attr_u32(const TagView& tag, std::string_view local, std::uint32_t fallback,
                                      std::uint32_t minimum, std::uint32_t maximum) {
  return raw_u32(raw_attr(tag, local), fallback, minimum, maximum);
}

std::optional<double> attr_f32_in_range(const TagView& tag, std::string_view local, float minimum,
                                        float maximum) {
  return raw_f32_in_range(raw_attr(tag, local), minimum, maximum);
}

std::optional<bool> attr_bool(const TagView& tag, std::string_view local) {
  return raw_bool(raw_attr(tag, local));
}

}  // namespace zuzi_dez::xlsx

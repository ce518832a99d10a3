/*
 * Turns the raw text of a start tag into a name and attributes, reads typed values from them and
 * resolves prefixes to namespace URIs. Tag text passes through a PullReader and an AttrIterator
 * into an XmlElement, whose attribute values stay escaped until attr_value, collect_ns_decls or
 * resolve_element decodes them. The numeric and boolean readers build on attr_value and return
 * none when the attribute is missing or does not decode. Prefixes are looked up in a ScopeStack,
 * whose scopes must be closed in the reverse of the order they were opened.
 */
#include "velm_xmltree/node.hpp"

#include <cmath>

#include "node_internal.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/hex.hpp"
#include "velm_base/number.hpp"
#include "velm_base/same_bytes.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "velm_xmltree/reader.hpp"

namespace velm_xmltree {
namespace {

bool is_declaration_name(std::string_view name) noexcept {
  return velm_base::starts_with_bytes(name, "xmlns");
}

// End-name checking is off because a lone tag has no partner here. The tag must be the very first
// event, so leading white space gives none. The returned views point into tag_text.
std::optional<XmlEvent> first_start_tag(std::string_view tag_text) {
  PullReader reader(tag_text, 0, ReaderOptions{.check_end_names = false});
  auto event = reader.next();
  if (!event) return std::nullopt;
  if (event->kind != XmlEventKind::StartTag && event->kind != XmlEventKind::EmptyTag) return std::nullopt;
  return *event;
}

// Appends the UTF-8 of a character reference's digits; false when they do
// not name an allowed scalar value.
bool append_char_reference(std::string_view digits, std::string& out) {
  std::uint32_t base = 10;
  if (!digits.empty() && digits.front() == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = velm_base::hex_digit_value(c);
    // The base test is what refuses a to f in a decimal reference, as hex_digit_value accepts
    // them.
    if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) return false;
    value = value * base + static_cast<std::uint32_t>(digit);
    // Testing inside the loop keeps value from overflowing however many digits follow: the largest
    // value carried on is 0x10FFFF, and 16 times that plus 15 still fits 32 bits. For "x41" the
    // steps are 4, then 4 * 16 + 15 at most, here 65, which is "A".
    if (value > 0x10FFFF) return false;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
  velm_base::append_utf8(out, static_cast<char32_t>(value));
  return true;
}

}  // namespace

namespace detail {

// Decoding is all or nothing: one unknown reference leaves the whole value as written, including
// references that would have decoded.
std::string decode_value_lossy(std::string_view raw) {
  if (auto decoded = unescape_text(raw)) return std::move(*decoded);
  return velm_base::to_utf8_lossy(raw);
}

std::optional<std::string_view> start_tag_name(std::string_view tag_text) {
  const auto event = first_start_tag(tag_text);
  if (!event) return std::nullopt;
  return event->name;
}

}  // namespace detail

std::optional<XmlElement> parse_start_tag(std::string_view tag_text) {
  const auto event = first_start_tag(tag_text);
  if (!event) return std::nullopt;
  XmlElement element;
  element.name = std::string(event->name);
  // Room for the few attributes most tags carry at once, not grown one by one.
  if (!event->attributes.empty()) element.attrs.reserve(4);
  AttrIterator attrs(event->attributes, event->attributes_offset);
  AttrEntry entry;
  while (attrs.next(entry)) {
    // Malformed attributes are dropped without failing the tag. Of two attributes with the same
    // name the first is kept, because the iterator marks the later one as the duplicate.
    if (entry.problem != AttrEntry::Problem::None) continue;
    XmlAttr& attr = element.attrs.emplace_back();
    attr.name.assign(entry.name);
    attr.value.assign(entry.value);
  }
  return element;
}

std::optional<XmlElement> element_view(const XmlTree& tree, NodeId id) {
  if (id.value >= tree.nodes.size()) return std::nullopt;
  return parse_start_tag(tree.tag_text(tree.nodes[id.value].start));
}

std::optional<std::string_view> element_tag_name(const XmlTree& tree, NodeId id) {
  if (id.value >= tree.nodes.size()) return std::nullopt;
  return detail::start_tag_name(tree.tag_text(tree.nodes[id.value].start));
}

// Cuts at the last colon, so a:b:c gives c, whereas resolve_element cuts at the first and gives
// b:c.
std::string_view local_part(std::string_view qualified_name) noexcept {
  const std::size_t colon = qualified_name.rfind(':');
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

std::string_view element_local_name(const XmlElement& element) noexcept { return local_part(element.name); }

bool name_local_is(const XmlElement& element, std::string_view local_name) noexcept {
  return element_local_name(element) == local_name;
}

std::optional<std::string> attr_value(const XmlElement& element, std::string_view local) {
  for (const XmlAttr& attr : element.attrs) {
    // Without this skip, a declaration such as xmlns:id would answer a request for the local name
    // id.
    if (is_declaration_name(attr.name)) continue;
    // The prefix is ignored and the first match decides: if its value does not decode, the result
    // is none even when a later attribute would match too.
    if (velm_base::same_bytes(local_part(attr.name), local)) return unescape_text(attr.value);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> attr_u32(const XmlElement& element, std::string_view local,
                                      std::uint32_t fallback, std::uint32_t minimum, std::uint32_t maximum) {
  const auto value = attr_value(element, local);
  if (!value) return std::nullopt;
  // None means only that the attribute is missing or undecodable; what to do with text that is no
  // number or lies out of range is left to the parser, which gets the fallback and both bounds.
  return velm_base::parse_u32_clamped(*value, fallback, minimum, maximum);
}

std::optional<std::int64_t> attr_i64(const XmlElement& element, std::string_view local, std::int64_t minimum,
                                     std::int64_t maximum) {
  const auto value = attr_value(element, local);
  if (!value) return std::nullopt;
  const auto number = velm_base::parse_signed<std::int64_t>(velm_base::trim_unicode_white_space(*value));
  // Out-of-range numbers give none and are not clamped: with bounds 0 and 10, "12" is treated like
  // a missing attribute.
  if (!number || *number < minimum || *number > maximum) return std::nullopt;
  return number;
}

std::optional<float> attr_f32(const XmlElement& element, std::string_view local, float minimum,
                              float maximum) {
  const auto value = attr_value(element, local);
  if (!value) return std::nullopt;
  const auto number = velm_base::parse_f32(*value);
  // The finite test is needed for NaN, which would pass both range comparisons because each of
  // them is false for it.
  if (!number || !std::isfinite(*number) || *number < minimum || *number > maximum) return std::nullopt;
  return number;
}

std::optional<bool> attr_bool(const XmlElement& element, std::string_view local) {
  const auto value = attr_value(element, local);
  if (!value) return std::nullopt;
  const std::string_view text = velm_base::trim_unicode_white_space(*value);
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

// Copies the stretches between references and decodes each reference in between. For "a&lt;b" the
// ampersand is at 1 and the semicolon at 4, the name is "lt", and copying resumes at 5. Only the
// five predefined entities and character references are known; an unknown name, a missing
// semicolon or invalid UTF-8 gives none for the whole text.
std::optional<std::string> unescape_text(std::string_view bytes) {
  if (!velm_base::is_valid_utf8(bytes)) return std::nullopt;
  std::size_t amp = bytes.find('&');
  if (amp == std::string_view::npos) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  std::size_t copied = 0;
  while (amp != std::string_view::npos) {
    const std::size_t semicolon = bytes.find(';', amp + 1);
    if (semicolon == std::string_view::npos) return std::nullopt;
    out.append(bytes.substr(copied, amp - copied));
    const std::string_view name = bytes.substr(amp + 1, semicolon - amp - 1);
    if (name == "lt") {
      out.push_back('<');
    } else if (name == "gt") {
      out.push_back('>');
    } else if (name == "amp") {
      out.push_back('&');
    } else if (name == "apos") {
      out.push_back('\'');
    } else if (name == "quot") {
      out.push_back('"');
    } else if (name.starts_with('#')) {
      if (!append_char_reference(name.substr(1), out)) return std::nullopt;
    } else {
      return std::nullopt;
    }
    copied = semicolon + 1;
    amp = bytes.find('&', copied);
  }
  out.append(bytes.substr(copied));
  return out;
}

std::vector<NsDecl> collect_ns_decls(const XmlElement& element) {
  std::vector<NsDecl> decls;
  for (const XmlAttr& attr : element.attrs) {
    if (attr.name == "xmlns") {
      decls.push_back(NsDecl{std::string(), detail::decode_value_lossy(attr.value)});
    } else if (attr.name.starts_with("xmlns:")) {
      decls.push_back(NsDecl{velm_base::to_utf8_lossy(std::string_view(attr.name).substr(6)),
                             detail::decode_value_lossy(attr.value)});
    }
  }
  return decls;
}

// All scopes share one flat list, and the start index marks where this one begins. The index is
// pushed for an empty scope too, so that the matching pop does not remove the declarations of the
// scope outside it. With 3 declarations present and 2 added, the pop cuts the list back to 3.
void push_ns_scope(ScopeStack& stack, std::vector<NsDecl> scope) {
  stack.scope_starts.push_back(stack.decls.size());
  for (NsDecl& decl : scope) stack.decls.push_back(std::move(decl));
}

void pop_ns_scope(ScopeStack& stack) {
  if (stack.scope_starts.empty()) return;
  stack.decls.resize(stack.scope_starts.back());
  stack.scope_starts.pop_back();
}

NsScope::NsScope(ScopeStack& stack, std::vector<NsDecl> scope) : stack_(&stack) {
  push_ns_scope(stack, std::move(scope));
}

NsScope& NsScope::operator=(NsScope&& other) noexcept {
  if (this == &other) return *this;
  // Overwriting an open scope would lose the only handle that closes it and leave its declarations
  // on the stack.
  if (stack_ != nullptr) velm_base::fatal("namespace scope replaced while still open");
  stack_ = std::exchange(other.stack_, nullptr);
  return *this;
}

void NsScope::pop() noexcept {
  // Clearing the pointer first makes a second call do nothing. The pop removes the innermost
  // scope, whichever object opened it, hence the need for reverse order.
  if (stack_ != nullptr) pop_ns_scope(*std::exchange(stack_, nullptr));
}

std::optional<std::string_view> lookup_ns(const ScopeStack& stack, std::string_view prefix) {
  // Searching from the back lets an inner declaration hide an outer one with the same prefix. The
  // result points into the stack, so do not keep it across a push or a pop.
  for (auto it = stack.decls.rbegin(); it != stack.decls.rend(); ++it) {
    if (it->prefix == prefix) return std::string_view(it->uri);
  }
  if (prefix == "xml") return xml_namespace_uri;
  return std::nullopt;
}

// The element's own declarations are collected but not pushed here, so a prefix declared on this
// very element resolves only if the caller has already put it on the stack. An unknown prefix is
// kept in the result with its uri left unset.
ResolvedElement resolve_element(const XmlElement& element, const ScopeStack& stack) {
  ResolvedElement resolved;
  resolved.decls = collect_ns_decls(element);
  for (const XmlAttr& attr : element.attrs) {
    if (attr.name == "xmlns" || attr.name.starts_with("xmlns:")) continue;
    ResolvedAttr out;
    out.value = detail::decode_value_lossy(attr.value);
    const std::string_view name = attr.name;
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
      out.local = velm_base::to_utf8_lossy(name);
    } else if (colon == 0) {
      out.local = velm_base::to_utf8_lossy(name.substr(1));
    } else {
      out.prefix = velm_base::to_utf8_lossy(name.substr(0, colon));
      out.local = velm_base::to_utf8_lossy(name.substr(colon + 1));
      // Looked up in its repaired form, the form the declarations were stored in.
      if (const auto uri = lookup_ns(stack, out.prefix)) out.uri = std::string(*uri);
    }
    resolved.attrs.push_back(std::move(out));
  }
  return resolved;
}

// Removes the attribute it returns, so after a series of calls the list holds just the attributes
// nobody asked for.
std::optional<std::string> take_attr(ResolvedElement& element, std::string_view uri, std::string_view local) {
  for (auto it = element.attrs.begin(); it != element.attrs.end(); ++it) {
    if (it->uri == uri && it->local == local) {
      std::string value = std::move(it->value);
      element.attrs.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace velm_xmltree

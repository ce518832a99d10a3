#pragma once
// Element views parsed on demand from tag text, the attribute readers, and
// namespace resolution for readers that keep what they do not understand.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {

// One attribute as written: qualified name and raw value (references not
// decoded). Namespace declarations are attributes like any other here.
struct XmlAttr {
  std::string name;
  std::string value;
  friend bool operator==(const XmlAttr&, const XmlAttr&) = default;
};

// An element's qualified name and attributes, copied out of its start tag;
// independent of the tree once made. A repeated attribute keeps only its
// first occurrence.
struct XmlElement {
  std::string name;
  std::vector<XmlAttr> attrs;
  friend bool operator==(const XmlElement&, const XmlElement&) = default;
};

// The view of an element, parsed anew from its start tag (span or owned) on
// every call; none for an id outside `nodes` or a tag that does not read as a
// start or empty-element tag.
std::optional<XmlElement> element_view(const XmlTree& tree, NodeId id);
// The same for a start-tag text that is not in a tree.
std::optional<XmlElement> parse_start_tag(std::string_view tag_text);
// Only the qualified name of `element_view`, borrowed from the tree: writers
// that need just the name skip copying the attributes. None exactly when
// `element_view` gives none.
std::optional<std::string_view> element_tag_name(const XmlTree& tree, NodeId id);

// The text after the last ":" of a qualified name, or the whole name.
std::string_view local_part(std::string_view qualified_name) noexcept;
std::string_view element_local_name(const XmlElement& element) noexcept;
bool name_local_is(const XmlElement& element, std::string_view local_name) noexcept;

// The decoded value of the first attribute whose local part equals `local`
// (any prefix; namespace declarations never match). None when there is none
// or when that first match does not decode.
std::optional<std::string> attr_value(const XmlElement& element, std::string_view local);

// None when the attribute is absent; otherwise the value read as an unsigned
// decimal (optional "+", no trimming), or `fallback` when it does not read,
// clamped to [minimum, maximum]. A minimum above the maximum is a caller's bug.
std::optional<std::uint32_t> attr_u32(const XmlElement& element, std::string_view local,
                                      std::uint32_t fallback, std::uint32_t minimum, std::uint32_t maximum);
// The value trimmed of Unicode white space and read as a signed decimal;
// none when absent, unreadable or outside [minimum, maximum].
std::optional<std::int64_t> attr_i64(const XmlElement& element, std::string_view local, std::int64_t minimum,
                                     std::int64_t maximum);
// The value (not trimmed) read as the nearest 32-bit float; none when absent,
// unreadable, infinite, NaN or outside [minimum, maximum].
std::optional<float> attr_f32(const XmlElement& element, std::string_view local, float minimum,
                              float maximum);
// The value trimmed of Unicode white space: "1"/"true" true, "0"/"false"
// false, anything else none.
std::optional<bool> attr_bool(const XmlElement& element, std::string_view local);

// Decodes the five predefined entities and decimal or hexadecimal ("&#x")
// character references. None for bytes that are not UTF-8, an "&" without
// ";", another entity name, a malformed or signed number, U+0000 or a value
// that is not a Unicode scalar value.
std::optional<std::string> unescape_text(std::string_view bytes);

// One namespace declaration; the default namespace has the empty prefix.
struct NsDecl {
  std::string prefix;
  std::string uri;
  friend bool operator==(const NsDecl&, const NsDecl&) = default;
};

// The element's "xmlns" and "xmlns:p" attributes in order, values decoded
// (or, when that fails, raw with invalid UTF-8 replaced by U+FFFD).
std::vector<NsDecl> collect_ns_decls(const XmlElement& element);

// The namespace scopes of one reading pass: one scope per open element,
// innermost last, each the element's declarations in attribute order.
struct ScopeStack {
  std::vector<NsDecl> decls;              // all scopes, outermost first
  std::vector<std::size_t> scope_starts;  // index in `decls` where each scope begins

  std::size_t depth() const noexcept { return scope_starts.size(); }
  bool empty() const noexcept { return scope_starts.empty(); }
};

void push_ns_scope(ScopeStack& stack, std::vector<NsDecl> scope);
// Removes the innermost scope; nothing when the stack is empty.
void pop_ns_scope(ScopeStack& stack);

// One scope pushed for an element being read and popped when the object
// goes (or at `pop`), so that no exit path of a reader can leave it behind.
// Scopes must end innermost first, as C++ scopes do.
class NsScope {
 public:
  NsScope() = default;
  NsScope(ScopeStack& stack, std::vector<NsDecl> scope);
  NsScope(NsScope&& other) noexcept : stack_(std::exchange(other.stack_, nullptr)) {}
  // Takes over a scope into an empty object; replacing an open scope would
  // end one that is not the innermost, which stops the program.
  NsScope& operator=(NsScope&& other) noexcept;
  NsScope(const NsScope&) = delete;
  NsScope& operator=(const NsScope&) = delete;
  ~NsScope() { pop(); }

  // Pops the scope now; nothing when it is already popped.
  void pop() noexcept;
  bool active() const noexcept { return stack_ != nullptr; }

 private:
  ScopeStack* stack_ = nullptr;
};

// The URI of the innermost declaration of `prefix` (the empty prefix is the
// default namespace); an empty text for a declaration with an empty URI;
// none when no scope declares it. The "xml" prefix needs no declaration.
std::optional<std::string_view> lookup_ns(const ScopeStack& stack, std::string_view prefix);

struct ResolvedAttr {
  std::string uri;     // empty when the attribute has no namespace
  std::string local;   // after the first ":"
  std::string prefix;  // as written, empty when there is none
  std::string value;   // decoded
  friend bool operator==(const ResolvedAttr&, const ResolvedAttr&) = default;
};

// An element's own declarations and its other attributes resolved; readers
// take what they understand and write the rest back.
struct ResolvedElement {
  std::vector<NsDecl> decls;
  std::vector<ResolvedAttr> attrs;
  friend bool operator==(const ResolvedElement&, const ResolvedElement&) = default;
};

// Resolves the attributes against the scopes (the element's own
// declarations count once pushed). Unprefixed attributes have no namespace.
ResolvedElement resolve_element(const XmlElement& element, const ScopeStack& stack);

// Removes the first attribute with exactly this namespace and local name and
// returns its value; none when there is none.
std::optional<std::string> take_attr(ResolvedElement& element, std::string_view uri, std::string_view local);

}  // namespace velm_xmltree

#pragma once
// The span-preserving XML tree: every tag, run of character data and piece of
// other markup of a part is a byte range of the part's own bytes, so a tree
// that nobody edited writes back exactly as it was read. Names and attributes
// are never stored; the views in node.hpp parse them from the tag text on
// demand.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "velm_base/text_sink.hpp"
#include "velm_xmltree/escape.hpp"  // IWYU pragma: export

namespace velm_xmltree {

// Index of an element in its tree's `nodes`. The all-ones value names no
// element (records the editor makes carry it).
struct NodeId {
  std::uint32_t value = 0;

  static constexpr NodeId none() noexcept { return NodeId{0xFFFFFFFFu}; }
  constexpr bool is_none() const noexcept { return value == 0xFFFFFFFFu; }
  friend constexpr bool operator==(NodeId, NodeId) noexcept = default;
  friend constexpr auto operator<=>(NodeId, NodeId) noexcept = default;
};

// Half-open byte range [start, end) of a tree's source.
struct SourceSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend constexpr bool operator==(SourceSpan, SourceSpan) noexcept = default;
};

// The text of one tag: still exactly a span of the source, or replacement
// text an editor set. Only edited tags pay for a heap string.
class TagText {
 public:
  TagText() = default;
  static TagText span(std::uint32_t start, std::uint32_t end) noexcept;
  static TagText owned(std::string text);

  TagText(const TagText& other);
  TagText& operator=(const TagText& other);
  TagText(TagText&&) noexcept = default;
  TagText& operator=(TagText&&) noexcept = default;
  ~TagText() = default;

  bool is_span() const noexcept { return owned_ == nullptr; }
  bool is_owned() const noexcept { return owned_ != nullptr; }
  // The source range; stops the program when the text is owned.
  SourceSpan source_span() const;
  // The replacement text; stops the program when the tag is still a span.
  const std::string& owned_text() const;
  // The tag's bytes, from `source` for a span.
  std::string_view text(std::string_view source) const;

  friend bool operator==(const TagText& a, const TagText& b);

 private:
  SourceSpan span_{};
  std::unique_ptr<std::string> owned_;
};

// One content entry: an element, or a source range of character data
// (`Text`: text, whitespace, CDATA sections, entity and character references)
// or of markup copied verbatim (`Verbatim`: comments, processing
// instructions, the XML declaration, the document type declaration, the
// byte-order mark). Adjacent ranges are never merged.
struct XmlChild {
  enum class Kind : std::uint8_t { Element, Text, Verbatim };

  Kind kind = Kind::Text;
  NodeId node{};            // Element only
  std::uint32_t start = 0;  // Text and Verbatim only
  std::uint32_t end = 0;

  static constexpr XmlChild element(NodeId id) noexcept { return {Kind::Element, id, 0, 0}; }
  static constexpr XmlChild text(std::uint32_t start, std::uint32_t end) noexcept {
    return {Kind::Text, NodeId{}, start, end};
  }
  static constexpr XmlChild verbatim_span(std::uint32_t start, std::uint32_t end) noexcept {
    return {Kind::Verbatim, NodeId{}, start, end};
  }
  constexpr bool is_element() const noexcept { return kind == Kind::Element; }
  constexpr bool is_span() const noexcept { return kind != Kind::Element; }
  constexpr bool verbatim() const noexcept { return kind == Kind::Verbatim; }
  friend constexpr bool operator==(const XmlChild&, const XmlChild&) noexcept = default;
};

// Where one element's children sit in the tree's shared child arena.
struct ChildRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// One element: its children, its start tag (or empty-element tag) from "<"
// to ">", and its end tag (none for an empty-element tag).
struct XmlNode {
  ChildRange children;
  TagText start;
  std::optional<TagText> end;
};

// One parsed XML part. The element arena and the child arena are single
// vectors, so a parse does no allocation per node.
struct XmlTree {
  std::string source;                 // the part's bytes, byte-order mark included
  std::vector<XmlNode> nodes;         // indexed by NodeId, in document order of start tags
  std::vector<XmlChild> children;     // top-level entries in document order
  std::optional<NodeId> root;         // the first complete top-level element
  std::vector<XmlChild> child_arena;  // every element's children, by ChildRange

  // The node of an id; an id outside `nodes` stops the program.
  const XmlNode& node(NodeId id) const;
  XmlNode& node(NodeId id);
  // The children of an element; an id outside `nodes` stops the program.
  std::span<const XmlChild> children_of(NodeId id) const;
  // The bytes of a Text or Verbatim child (empty for an element child).
  std::string_view span_text(const XmlChild& child) const;
  std::string_view tag_text(const TagText& tag) const { return tag.text(source); }
};

// Errors of the tree and of the document readers.
struct XmlError {
  enum class Kind : std::uint8_t { Xml, Unclosed, UnmatchedEnd, TooDeep };

  Kind kind = Kind::Xml;
  std::uint64_t at = 0;     // Xml, Unclosed, UnmatchedEnd, TooDeep
  std::uint64_t depth = 0;  // TooDeep
  std::string msg;          // Xml

  static XmlError xml(std::uint64_t at, std::string msg);
  static XmlError unclosed(std::uint64_t at);
  static XmlError unmatched_end(std::uint64_t at);
  static XmlError too_deep(std::uint64_t at, std::uint64_t depth);

  friend bool operator==(const XmlError&, const XmlError&) = default;
};

// "xml error at {}: {}", "unclosed element at {}", "unmatched end tag at {}",
// "element nesting too deep ({}) at {}".
std::string display(const XmlError& error);
// Variant and field names: `TooDeep { at: 9, depth: 768 }`.
std::string debug_form(const XmlError& error);
std::string_view kind_name(XmlError::Kind kind) noexcept;

// Open elements allowed at once; the writer's and readers' recursion depth.
inline constexpr std::size_t max_open_elements = 768;

// Parses one part. Takes the bytes; on success they become the tree's
// `source`, on failure they are dropped. Parts of 4 GiB or more fail.
std::expected<XmlTree, XmlError> parse_xml(std::string bytes);

// ---------------------------------------------------------------------------
// Writing

// Replacement texts by element: the text replaces the element whole (start
// tag, content and end tag); an empty text writes nothing.
using NodeOverrides = std::unordered_map<NodeId, std::string>;

// The replacement of an element, or null when it is written from the tree.
const std::string* override_text(const NodeOverrides& overrides, NodeId id);

// Appends one child entry: a span as its bytes; an element as its override
// text, or else its start tag, its children (recursively) and its end tag.
void write_node(const XmlTree& tree, const XmlChild& child, std::string& out, const NodeOverrides& overrides);
void write_node(const XmlTree& tree, const XmlChild& child, std::string& out);
// The same text given to `sink` in pieces.
void write_node(const XmlTree& tree, const XmlChild& child, const NodeOverrides& overrides,
                const velm_base::TextSink& sink);

// Appends the whole part: every top-level child in order.
void write_tree(const XmlTree& tree, std::string& out, const NodeOverrides& overrides);
std::string write_tree(const XmlTree& tree);
// The same text given to `sink` in pieces, never held whole; the pieces are
// never empty, and source ranges that touch go as one piece.
void write_tree(const XmlTree& tree, const NodeOverrides& overrides, const velm_base::TextSink& sink);

struct TagTexts {
  std::string start;
  std::string end;  // empty for an empty-element tag
};
// Copies of an element's start and end tag texts.
TagTexts tag_texts(const XmlTree& tree, NodeId id);

// The source bytes between an element's start and end tags while both are
// spans; empty for an empty-element tag; none once either tag is owned.
std::optional<std::string_view> inner_source(const XmlTree& tree, NodeId id);

// A new child element for `write_children_ordered`: its local name and text.
struct NamedInsert {
  std::string_view name;
  std::string_view text;
};

// A new child for `write_children_with_inserts`: written before the child
// element `anchor`, or after the last child when it has none.
struct AnchoredInsert {
  std::optional<NodeId> anchor;
  std::string_view text;
};

// Canonical rank of a child's local name; smaller ranks come first, none for
// a name the order does not list.
using CanonicalOrder = std::optional<unsigned> (*)(std::string_view local_name);

// Appends the children of `id` with the inserts placed by canonical order:
// each insert lands before the first child element of greater rank, and
// unlisted names sort last; inserts of equal rank keep the given order.
void write_children_ordered(const XmlTree& tree, NodeId id, std::string& out, const NodeOverrides& overrides,
                            std::span<const NamedInsert> inserts, CanonicalOrder order);

// Appends the children of `id` with each anchored insert before its anchor
// (inserts on one anchor in list order) and the unanchored ones at the end.
// An anchor that is not a direct child element of `id` is a caller's bug and
// stops the program.
void write_children_with_inserts(const XmlTree& tree, NodeId id, std::string& out,
                                 const NodeOverrides& overrides, std::span<const AnchoredInsert> inserts);
// The same text given to `sink` in pieces.
void write_children_with_inserts(const XmlTree& tree, NodeId id, const NodeOverrides& overrides,
                                 std::span<const AnchoredInsert> inserts, const velm_base::TextSink& sink);

}  // namespace velm_xmltree

template <>
struct std::hash<velm_xmltree::NodeId> {
  std::size_t operator()(velm_xmltree::NodeId id) const noexcept {
    return std::hash<std::uint32_t>{}(id.value);
  }
};

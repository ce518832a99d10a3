#include "velm_xmltree/tree.hpp"

#include "velm_xmltree/format.hpp"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "velm_base/fatal.hpp"
#include "velm_xmltree/reader.hpp"

namespace velm_xmltree {

TagText TagText::span(std::uint32_t start, std::uint32_t end) noexcept {
  TagText tag;
  tag.span_ = SourceSpan{start, end};
  return tag;
}

TagText TagText::owned(std::string text) {
  TagText tag;
  tag.owned_ = std::make_unique<std::string>(std::move(text));
  return tag;
}

TagText::TagText(const TagText& other)
    : span_(other.span_), owned_(other.owned_ ? std::make_unique<std::string>(*other.owned_) : nullptr) {}

TagText& TagText::operator=(const TagText& other) {
  if (this != &other) {
    span_ = other.span_;
    owned_ = other.owned_ ? std::make_unique<std::string>(*other.owned_) : nullptr;
  }
  return *this;
}

SourceSpan TagText::source_span() const {
  if (owned_) velm_base::fatal("TagText::source_span on an owned tag");
  return span_;
}

const std::string& TagText::owned_text() const {
  if (!owned_) velm_base::fatal("TagText::owned_text on a span tag");
  return *owned_;
}

std::string_view TagText::text(std::string_view source) const {
  if (owned_) return *owned_;
  if (span_.start > span_.end || span_.end > source.size()) {
    velm_base::fatal(
        fmt::format("tag span {}..{} outside a source of {} bytes", span_.start, span_.end, source.size()));
  }
  return source.substr(span_.start, span_.end - span_.start);
}

bool operator==(const TagText& a, const TagText& b) {
  if (a.is_owned() != b.is_owned()) return false;
  return a.is_owned() ? *a.owned_ == *b.owned_ : a.span_ == b.span_;
}

const XmlNode& XmlTree::node(NodeId id) const {
  if (id.value >= nodes.size())
    velm_base::fatal(fmt::format("{} outside a tree of {} nodes", id, nodes.size()));
  return nodes[id.value];
}

XmlNode& XmlTree::node(NodeId id) {
  if (id.value >= nodes.size())
    velm_base::fatal(fmt::format("{} outside a tree of {} nodes", id, nodes.size()));
  return nodes[id.value];
}

std::span<const XmlChild> XmlTree::children_of(NodeId id) const {
  const ChildRange range = node(id).children;
  if (static_cast<std::size_t>(range.first) + range.count > child_arena.size()) {
    velm_base::fatal(fmt::format("children of {} outside the child arena", id));
  }
  return std::span<const XmlChild>(child_arena).subspan(range.first, range.count);
}

std::string_view XmlTree::span_text(const XmlChild& child) const {
  if (child.is_element()) return {};
  if (child.start > child.end || child.end > source.size()) {
    velm_base::fatal(
        fmt::format("span {}..{} outside a source of {} bytes", child.start, child.end, source.size()));
  }
  return std::string_view(source).substr(child.start, child.end - child.start);
}

// ---------------------------------------------------------------------------

XmlError XmlError::xml(std::uint64_t at, std::string msg) {
  XmlError e;
  e.kind = Kind::Xml;
  e.at = at;
  e.msg = std::move(msg);
  return e;
}

XmlError XmlError::unclosed(std::uint64_t at) {
  XmlError e;
  e.kind = Kind::Unclosed;
  e.at = at;
  return e;
}

XmlError XmlError::unmatched_end(std::uint64_t at) {
  XmlError e;
  e.kind = Kind::UnmatchedEnd;
  e.at = at;
  return e;
}

XmlError XmlError::too_deep(std::uint64_t at, std::uint64_t depth) {
  XmlError e;
  e.kind = Kind::TooDeep;
  e.at = at;
  e.depth = depth;
  return e;
}

std::string_view kind_name(XmlError::Kind kind) noexcept {
  switch (kind) {
    case XmlError::Kind::Xml:
      return "Xml";
    case XmlError::Kind::Unclosed:
      return "Unclosed";
    case XmlError::Kind::UnmatchedEnd:
      return "UnmatchedEnd";
    case XmlError::Kind::TooDeep:
      return "TooDeep";
  }
  return "?";
}

std::string display(const XmlError& error) {
  switch (error.kind) {
    case XmlError::Kind::Xml:
      return fmt::format("xml error at {}: {}", error.at, error.msg);
    case XmlError::Kind::Unclosed:
      return fmt::format("unclosed element at {}", error.at);
    case XmlError::Kind::UnmatchedEnd:
      return fmt::format("unmatched end tag at {}", error.at);
    case XmlError::Kind::TooDeep:
      return fmt::format("element nesting too deep ({}) at {}", error.depth, error.at);
  }
  return {};
}

std::string debug_form(const XmlError& error) {
  switch (error.kind) {
    case XmlError::Kind::Xml:
      return fmt::format("Xml {{ at: {}, msg: {:?} }}", error.at, error.msg);
    case XmlError::Kind::Unclosed:
      return fmt::format("Unclosed {{ at: {} }}", error.at);
    case XmlError::Kind::UnmatchedEnd:
      return fmt::format("UnmatchedEnd {{ at: {} }}", error.at);
    case XmlError::Kind::TooDeep:
      return fmt::format("TooDeep {{ at: {}, depth: {} }}", error.at, error.depth);
  }
  return {};
}

// ---------------------------------------------------------------------------

namespace {

struct MarkupCounts {
  std::size_t angles = 0;      // "<"
  std::size_t ampersands = 0;  // "&"
};

// Counts "<" and "&" in one pass, sixteen bytes at a time where SSE2 is
// there: byte-wise compare results accumulate in byte lanes, folded into
// the totals before any lane can overflow.
MarkupCounts count_markup(std::string_view text) noexcept {
  MarkupCounts counts;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= text.size()) {
    __m128i lt_lanes = zero;
    __m128i amp_lanes = zero;
    const std::size_t blocks = std::min<std::size_t>((text.size() - i) / 16, 255);
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      lt_lanes = _mm_sub_epi8(lt_lanes, _mm_cmpeq_epi8(chunk, lt));
      amp_lanes = _mm_sub_epi8(amp_lanes, _mm_cmpeq_epi8(chunk, amp));
    }
    const __m128i lt_sums = _mm_sad_epu8(lt_lanes, zero);
    const __m128i amp_sums = _mm_sad_epu8(amp_lanes, zero);
    counts.angles += static_cast<std::size_t>(_mm_cvtsi128_si64(lt_sums) + _mm_extract_epi16(lt_sums, 4));
    counts.ampersands +=
        static_cast<std::size_t>(_mm_cvtsi128_si64(amp_sums) + _mm_extract_epi16(amp_sums, 4));
  }
#endif
  for (; i < text.size(); ++i) {
    counts.angles += text[i] == '<' ? 1 : 0;
    counts.ampersands += text[i] == '&' ? 1 : 0;
  }
  return counts;
}

}  // namespace

std::expected<XmlTree, XmlError> parse_xml(std::string bytes) {
  if (bytes.size() >= (std::uint64_t{1} << 32))
    return std::unexpected(XmlError::xml(0, "part larger than 4GiB"));

  XmlTree tree;
  tree.source = std::move(bytes);
  const std::string_view input = tree.source;
  const auto offset = [](std::size_t value) { return static_cast<std::uint32_t>(value); };

  // Children collected for the open elements, innermost last; an element's
  // children move to the arena in one piece when its end tag is read.
  struct Open {
    NodeId id;
    std::size_t first_child;
  };
  std::vector<Open> open;
  open.reserve(64);
  std::vector<XmlChild> pending;
  pending.reserve(256);
  // Every element starts with "<" and every child is an element, a reference
  // or the text before a "<" or "&", so these bounds hold; reserving them
  // once avoids copying the arenas while they grow, and pages that stay
  // unused are never touched. A start tag takes at least three bytes and a
  // child at least one, which keeps the reservation for hostile input (all
  // "<" or "&") in proportion to the input.
  const MarkupCounts counts = count_markup(input);
  tree.nodes.reserve(std::min(counts.angles, input.size() / 3) + 1);
  tree.child_arena.reserve(std::min(2 * (counts.angles + counts.ampersands), input.size()) + 2);

  const auto add_element = [&](NodeId id) {
    pending.push_back(XmlChild::element(id));
    if (open.empty() && !tree.root) tree.root = id;
  };
  const auto new_node = [&](const XmlEvent& e) {
    const NodeId id{offset(tree.nodes.size())};
    XmlNode& node = tree.nodes.emplace_back();
    node.start = TagText::span(offset(e.start), offset(e.end));
    return id;
  };

  std::size_t bom = 0;
  if (input.size() >= 3 && input.substr(0, 3) == "\xEF\xBB\xBF") {
    bom = 3;
    pending.push_back(XmlChild::verbatim_span(0, 3));
  }

  PullReader reader(input, bom);
  while (true) {
    if (!reader.advance()) return std::unexpected(XmlError::xml(reader.error().at, reader.error().message));
    const XmlEvent& e = reader.event();
    switch (e.kind) {
      case XmlEventKind::StartTag: {
        if (open.size() >= max_open_elements)
          return std::unexpected(XmlError::too_deep(e.start, open.size()));
        open.push_back({new_node(e), pending.size()});
        break;
      }
      case XmlEventKind::EndTag: {
        if (open.empty()) return std::unexpected(XmlError::unmatched_end(e.start));
        const Open top = open.back();
        open.pop_back();
        XmlNode& node = tree.nodes[top.id.value];
        node.end = TagText::span(offset(e.start), offset(e.end));
        node.children = ChildRange{offset(tree.child_arena.size()), offset(pending.size() - top.first_child)};
        // Most elements hold one or two children; a loop beats a library copy.
        if (pending.size() - top.first_child <= 4) {
          for (std::size_t k = top.first_child; k < pending.size(); ++k)
            tree.child_arena.push_back(pending[k]);
        } else {
          tree.child_arena.insert(tree.child_arena.end(),
                                  pending.begin() + static_cast<std::ptrdiff_t>(top.first_child),
                                  pending.end());
        }
        pending.resize(top.first_child);
        add_element(top.id);
        break;
      }
      case XmlEventKind::EmptyTag: {
        add_element(new_node(e));
        break;
      }
      case XmlEventKind::Text:
      case XmlEventKind::CData:
      case XmlEventKind::Reference:
        pending.push_back(XmlChild::text(offset(e.start), offset(e.end)));
        break;
      case XmlEventKind::Comment:
      case XmlEventKind::Declaration:
      case XmlEventKind::ProcessingInstruction:
      case XmlEventKind::DocType:
        pending.push_back(XmlChild::verbatim_span(offset(e.start), offset(e.end)));
        break;
      case XmlEventKind::Eof:
        if (!open.empty()) {
          return std::unexpected(
              XmlError::unclosed(tree.nodes[open.front().id.value].start.source_span().start));
        }
        tree.children = std::move(pending);
        return tree;
    }
  }
}

}  // namespace velm_xmltree

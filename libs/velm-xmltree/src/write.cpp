// Writing a tree back: untouched ranges are copied as they stand, adjacent
// ranges of the source in one piece, so an unedited part is a few copies.

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "node_internal.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/text_sink.hpp"
#include "velm_base/utf8.hpp"
#include "velm_xmltree/format.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {
namespace {

const NodeOverrides& no_overrides() {
  static const NodeOverrides empty;
  return empty;
}

// Where the writer's text goes: appended to a string, or given to a sink.
class Output {
 public:
  explicit Output(std::string& text) : text_(&text) {}
  explicit Output(const velm_base::TextSink& sink) : sink_(&sink) {}

  void append(std::string_view text) {
    if (text_ != nullptr) {
      text_->append(text);
    } else if (!text.empty()) {
      (*sink_)(text);
    }
  }

 private:
  std::string* text_ = nullptr;
  const velm_base::TextSink* sink_ = nullptr;
};

// Appends source ranges lazily so that touching ranges become one append.
class SpanWriter {
 public:
  SpanWriter(const XmlTree& tree, Output out, const NodeOverrides& overrides)
      : tree_(tree), source_(tree.source), out_(out), overrides_(overrides) {}
  SpanWriter(const SpanWriter&) = delete;
  SpanWriter& operator=(const SpanWriter&) = delete;
  ~SpanWriter() { flush(); }

  void range(std::uint32_t start, std::uint32_t end) {
    if (start > end || end > source_.size()) {
      velm_base::fatal(fmt::format("span {}..{} outside a source of {} bytes", start, end, source_.size()));
    }
    if (start == end) return;
    if (pending_end_ == start && pending_start_ != pending_end_) {
      pending_end_ = end;
      return;
    }
    flush();
    pending_start_ = start;
    pending_end_ = end;
  }

  void text(std::string_view text) {
    flush();
    out_.append(text);
  }

  void tag(const TagText& tag) {
    if (tag.is_owned()) {
      text(tag.owned_text());
    } else {
      const SourceSpan span = tag.source_span();
      range(span.start, span.end);
    }
  }

  void child(const XmlChild& child) {
    if (child.is_span()) {
      range(child.start, child.end);
      return;
    }
    element(child.node);
  }

  void element(NodeId id) {
    const XmlNode& node = tree_.node(id);
    if (!overrides_.empty()) {
      if (const std::string* replacement = override_text(overrides_, id)) {
        text(*replacement);
        return;
      }
    }
    tag(node.start);
    for (const XmlChild& c : tree_.children_of(id)) child(c);
    if (node.end) tag(*node.end);
  }

  void flush() {
    if (pending_start_ != pending_end_)
      out_.append(source_.substr(pending_start_, pending_end_ - pending_start_));
    pending_start_ = pending_end_ = 0;
  }

  const NodeOverrides& overrides() const { return overrides_; }

 private:
  const XmlTree& tree_;
  std::string_view source_;
  Output out_;
  const NodeOverrides& overrides_;
  std::uint32_t pending_start_ = 0;
  std::uint32_t pending_end_ = 0;
};

std::string optional_node_debug(const std::optional<NodeId>& id) {
  return id ? fmt::format("Some({})", *id) : std::string("None");
}

}  // namespace

const std::string* override_text(const NodeOverrides& overrides, NodeId id) {
  const auto it = overrides.find(id);
  return it == overrides.end() ? nullptr : &it->second;
}

void write_node(const XmlTree& tree, const XmlChild& child, std::string& out,
                const NodeOverrides& overrides) {
  SpanWriter writer(tree, Output(out), overrides);
  writer.child(child);
}

void write_node(const XmlTree& tree, const XmlChild& child, std::string& out) {
  write_node(tree, child, out, no_overrides());
}

void write_node(const XmlTree& tree, const XmlChild& child, const NodeOverrides& overrides,
                const velm_base::TextSink& sink) {
  SpanWriter writer(tree, Output(sink), overrides);
  writer.child(child);
}

void write_tree(const XmlTree& tree, std::string& out, const NodeOverrides& overrides) {
  SpanWriter writer(tree, Output(out), overrides);
  for (const XmlChild& child : tree.children) writer.child(child);
}

void write_tree(const XmlTree& tree, const NodeOverrides& overrides, const velm_base::TextSink& sink) {
  SpanWriter writer(tree, Output(sink), overrides);
  for (const XmlChild& child : tree.children) writer.child(child);
}

std::string write_tree(const XmlTree& tree) {
  std::string out;
  out.reserve(tree.source.size());
  write_tree(tree, out, no_overrides());
  return out;
}

TagTexts tag_texts(const XmlTree& tree, NodeId id) {
  const XmlNode& node = tree.node(id);
  TagTexts texts;
  texts.start = std::string(tree.tag_text(node.start));
  if (node.end) texts.end = std::string(tree.tag_text(*node.end));
  return texts;
}

std::optional<std::string_view> inner_source(const XmlTree& tree, NodeId id) {
  const XmlNode& node = tree.node(id);
  if (node.start.is_owned()) return std::nullopt;
  const SourceSpan start = node.start.source_span();
  if (!node.end)
    return std::string_view(tree.source).substr(std::min<std::size_t>(start.end, tree.source.size()), 0);
  if (node.end->is_owned()) return std::nullopt;
  const SourceSpan end = node.end->source_span();
  if (start.end > end.start || end.start > tree.source.size()) {
    velm_base::fatal(fmt::format("inner range {}..{} of {} is not a source range", start.end, end.start, id));
  }
  return std::string_view(tree.source).substr(start.end, end.start - start.end);
}

void write_children_ordered(const XmlTree& tree, NodeId id, std::string& out, const NodeOverrides& overrides,
                            std::span<const NamedInsert> inserts, CanonicalOrder order) {
  constexpr unsigned last = std::numeric_limits<unsigned>::max();
  const auto rank = [&](std::string_view local_name) -> unsigned {
    if (!order) return last;
    return order(local_name).value_or(last);
  };
  struct Keyed {
    unsigned key;
    std::string_view text;
  };
  std::vector<Keyed> sorted;
  sorted.reserve(inserts.size());
  for (const NamedInsert& insert : inserts) sorted.push_back({rank(insert.name), insert.text});
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

  SpanWriter writer(tree, Output(out), overrides);
  std::size_t cursor = 0;
  for (const XmlChild& child : tree.children_of(id)) {
    if (child.is_element()) {
      const auto name = detail::start_tag_name(tree.tag_text(tree.node(child.node).start));
      const unsigned key = name ? rank(local_part(*name)) : last;
      while (cursor < sorted.size() && sorted[cursor].key < key) writer.text(sorted[cursor++].text);
    }
    writer.child(child);
  }
  while (cursor < sorted.size()) writer.text(sorted[cursor++].text);
}

namespace {

void children_with_inserts(const XmlTree& tree, NodeId id, Output out, const NodeOverrides& overrides,
                           std::span<const AnchoredInsert> inserts) {
  const std::span<const XmlChild> children = tree.children_of(id);
  // Inserts by anchor, list order kept among equal anchors.
  std::vector<std::pair<NodeId, std::size_t>> anchored;
  for (std::size_t k = 0; k < inserts.size(); ++k) {
    if (inserts[k].anchor) anchored.emplace_back(*inserts[k].anchor, k);
  }
  std::stable_sort(anchored.begin(), anchored.end(),
                   [](const auto& a, const auto& b) { return a.first.value < b.first.value; });
  if (!anchored.empty()) {
    std::vector<NodeId> element_children;
    for (const XmlChild& child : children) {
      if (child.is_element()) element_children.push_back(child.node);
    }
    std::sort(element_children.begin(), element_children.end());
    for (const auto& [anchor, index] : anchored) {
      if (!std::binary_search(element_children.begin(), element_children.end(), anchor)) {
        velm_base::fatal(fmt::format("anchor {} không phải con trực tiếp của {} — lỗi ở người gọi",
                                     optional_node_debug(inserts[index].anchor), id));
      }
    }
  }

  SpanWriter writer(tree, out, overrides);
  for (const XmlChild& child : children) {
    if (child.is_element() && !anchored.empty()) {
      auto it =
          std::lower_bound(anchored.begin(), anchored.end(), child.node,
                           [](const auto& entry, NodeId value) { return entry.first.value < value.value; });
      for (; it != anchored.end() && it->first == child.node; ++it) writer.text(inserts[it->second].text);
    }
    writer.child(child);
  }
  for (const AnchoredInsert& insert : inserts) {
    if (!insert.anchor) writer.text(insert.text);
  }
}

}  // namespace

void write_children_with_inserts(const XmlTree& tree, NodeId id, std::string& out,
                                 const NodeOverrides& overrides, std::span<const AnchoredInsert> inserts) {
  children_with_inserts(tree, id, Output(out), overrides, inserts);
}

void write_children_with_inserts(const XmlTree& tree, NodeId id, const NodeOverrides& overrides,
                                 std::span<const AnchoredInsert> inserts, const velm_base::TextSink& sink) {
  children_with_inserts(tree, id, Output(sink), overrides, inserts);
}

}  // namespace velm_xmltree

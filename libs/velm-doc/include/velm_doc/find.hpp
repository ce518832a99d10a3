#pragma once
// Find and replace over the open document: the body paragraphs through the
// editing model, the header and footer parts through their XML texts, whose
// per-char byte sources let replace-all edit them in place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_find/matcher.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_doc {

// A body match: global paragraph index and char range.
struct FindHit {
  std::size_t para = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const FindHit&, const FindHit&) = default;
};

// Hits in document order and the edit generation they were found at.
struct FindResults {
  std::vector<FindHit> hits;
  std::uint64_t revision = 0;
};

// Anchor and focus of a selection, in either order.
using FindSelection = std::pair<TextPos, TextPos>;

// One part to search: its name in the package and its XML text.
struct PartTextEntry {
  std::string part_name;
  std::string xml;
};

// A match in another part: the part and a short context around it.
struct AltHit {
  std::string part_name;
  std::string context;
  friend bool operator==(const AltHit&, const AltHit&) = default;
};

// Where one char of a part paragraph's text is spelled in the XML source:
// the text element and the byte span of exactly that char (one UTF-8 char
// or one reference); not editable for tabs, breaks and unmappable text.
struct CharSource {
  bool editable = false;
  NodeId text_element = velm_xmltree::NodeId::none();
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

FindResults doc_find_all(const Doc& doc, const velm_find::FindQuery& query,
                         const std::optional<FindSelection>& selection);
std::vector<std::pair<std::size_t, std::string>> body_para_texts(const Doc& doc);
std::vector<std::uint8_t> para_in_table_flags(const Doc& doc);

void collect_para_nodes(const velm_xmltree::XmlTree& tree, NodeId node, std::vector<NodeId>& out);
void part_para_text(const velm_xmltree::XmlTree& tree, NodeId paragraph, std::string& text,
                    std::vector<CharSource>& sources);
std::vector<AltHit> find_in_alt_content(const std::vector<PartTextEntry>& parts,
                                        const velm_find::FindQuery& query);

// ---------------------------------------------------------------------------
// Replace all

struct ReplaceOutcome {
  std::size_t replaced = 0;
  std::size_t skipped = 0;
  friend bool operator==(const ReplaceOutcome&, const ReplaceOutcome&) = default;
};

struct ReplaceReport {
  ReplaceOutcome body;
  std::size_t hf_replaced = 0;
  std::size_t hf_skipped = 0;
  friend bool operator==(const ReplaceReport&, const ReplaceReport&) = default;
};

enum class ReplaceError : std::uint8_t { StaleRevision = 0, DisallowedText = 1, NoEditableHit = 2 };

// An edit of one part's XML source: bytes [start, end) become `text`.
struct TextEdit {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string text;
};

// Replaces the body hits and, with a query, every match in the header and
// footer parts, as one step; a refusal changes nothing.
std::expected<ReplaceReport, ReplaceError> replace_all(Doc& doc, const FindResults& hits,
                                                       std::string_view replacement, bool keep_case,
                                                       const std::optional<velm_find::FindQuery>& query);

}  // namespace velm_doc

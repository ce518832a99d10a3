// Text and per-char byte sources of paragraphs in other parts (headers and
// footers), and finding in them.

#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/find.hpp>
#include <velm_find/fold.hpp>
#include <velm_xmltree/node.hpp>

#include "part_matches.hpp"

namespace velm_doc {

namespace {

using velm_xmltree::XmlTree;

// Walks the XML of header and footer parts, builds the text of each paragraph and notes for each
// char which source bytes spell it. part_matches runs the matcher over that text and returns
// matches, chars and sources together, for finding here and for replacing elsewhere. Text and
// sources must grow in step, one source per decoded char, because match positions index into both.
// Both tree walks pass over Fallback elements, so the alternative copy of some content is not
// counted as well.
std::string local_name(const XmlTree& tree, NodeId node) {
  const auto view = velm_xmltree::element_view(tree, node);
  return view ? std::string(velm_xmltree::element_local_name(*view)) : std::string();
}

// Gives each char a default source, which keeps the two lists aligned where no byte span is known.
void append_unmapped(std::string_view decoded, std::string& text, std::vector<CharSource>& sources) {
  text += decoded;
  sources.insert(sources.end(), velm_find::decode_chars(decoded).size(), CharSource{});
}

// Rebuilds a text child char by char from its raw bytes, each char with the
// span that spells it; none when a reference does not map to one char.
bool append_mapped(std::string_view raw, std::uint32_t base, NodeId element, std::string_view decoded,
                   std::string& text, std::vector<CharSource>& sources) {
  // The work is done in locals, so a false return leaves the caller's text and sources untouched
  // and the text can still be added without spans.
  std::string rebuilt;
  std::vector<CharSource> spans;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t end = 0;
    std::string piece;
    if (raw[at] == '&') {
      const auto semicolon = raw.find(';', at);
      if (semicolon == std::string_view::npos) return false;
      end = semicolon + 1;
      const auto resolved = velm_xmltree::unescape_text(raw.substr(at, end - at));
      // A reference must stand for exactly one char, or one span could not belong to one char.
      if (!resolved || velm_find::decode_chars(*resolved).size() != 1) return false;
      piece = *resolved;
    } else {
      const auto scalar = velm_base::decode_utf8_at(raw, at);
      if (!scalar) return false;
      end = at + scalar->length;
      piece = std::string(raw.substr(at, end - at));
    }
    rebuilt += piece;
    // Spans count from the start of the part, not of this text. With base 100, the raw text
    // "a&lt;" gives 100 to 101 for the letter and 101 to 105 for the reference.
    spans.push_back(
        {true, element, base + static_cast<std::uint32_t>(at), base + static_cast<std::uint32_t>(end)});
    at = end;
  }
  // If the pieces do not add up to the text decoded as a whole, the spans cannot be relied on and
  // none are kept.
  if (rebuilt != decoded) return false;
  text += rebuilt;
  sources.insert(sources.end(), spans.begin(), spans.end());
  return true;
}

void append_text_child(const XmlTree& tree, NodeId element, const velm_xmltree::XmlChild& child,
                       std::string& text, std::vector<CharSource>& sources) {
  std::string_view raw = tree.span_text(child);
  constexpr std::string_view kCdataOpen = "<![CDATA[";
  constexpr std::string_view kCdataClose = "]]>";
  if (raw.starts_with(kCdataOpen) && raw.ends_with(kCdataClose) &&
      raw.size() >= kCdataOpen.size() + kCdataClose.size()) {
    // Inside CDATA an ampersand is plain text, so the content is taken without unescaping.
    const auto inner = raw.substr(kCdataOpen.size(), raw.size() - kCdataOpen.size() - kCdataClose.size());
    if (velm_base::is_valid_utf8(inner)) append_unmapped(inner, text, sources);
    return;
  }
  const auto decoded = velm_xmltree::unescape_text(raw);
  if (!decoded) return;
  // Raw text with markup in it, or with a char that cannot be mapped, is still added and can be
  // found, but it carries no byte spans.
  if (raw.find('<') != std::string_view::npos ||
      !append_mapped(raw, child.start, element, *decoded, text, sources)) {
    append_unmapped(*decoded, text, sources);
  }
}

void visit(const XmlTree& tree, NodeId node, std::string& text, std::vector<CharSource>& sources) {
  for (const auto& child : tree.children_of(node)) {
    if (!child.is_element()) continue;
    const std::string name = local_name(tree, child.node);
    if (name == "t") {
      for (const auto& inner : tree.children_of(child.node)) {
        if (inner.kind == velm_xmltree::XmlChild::Kind::Text)
          append_text_child(tree, child.node, inner, text, sources);
      }
    } else if (name == "tab") {
      // A tab or a break counts as one char of text although no text bytes spell it, so it needs a
      // source entry too.
      text += '\t';
      sources.push_back({});
    } else if (name == "br" || name == "cr") {
      text += '\n';
      sources.push_back({});
    } else if (name != "pPr" && name != "rPr" && name != "Fallback") {
      // Other elements are entered at any depth. Paragraph properties are left out because their
      // tab stops are also elements named tab and would add tab chars to the text.
      visit(tree, child.node, text, sources);
    }
  }
}

// Chars [from, to) of the text with every run of white space made one
// space and none at either end.
std::string collapsed_context(const std::vector<char32_t>& chars, std::size_t from, std::size_t to) {
  std::string out;
  bool pending_space = false;
  for (std::size_t i = from; i < to; ++i) {
    if (velm_base::is_unicode_white_space(chars[i])) {
      // White space before the first kept char is dropped, and a space is written only once
      // another char follows. So "  a \t b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    velm_base::append_utf8(out, chars[i]);
  }
  return out;
}

// Counted on each side of the match, before white space is collapsed, so the context shown can be
// shorter.
constexpr std::size_t kContextChars = 30;

}  // namespace

namespace detail {

std::vector<ParagraphMatches> part_matches(const XmlTree& tree, const velm_find::FindMatcher& matcher) {
  std::vector<ParagraphMatches> out;
  if (!tree.root) return out;
  std::vector<NodeId> paragraphs;
  collect_para_nodes(tree, *tree.root, paragraphs);
  for (const NodeId paragraph : paragraphs) {
    std::string text;
    ParagraphMatches found;
    part_para_text(tree, paragraph, text, found.sources);
    found.matches = velm_find::find_matches(matcher, text);
    if (found.matches.empty()) continue;
    // Decoded only once a match is known, so other paragraphs are spared the work.
    found.chars = velm_find::decode_chars(text);
    out.push_back(std::move(found));
  }
  return out;
}

}  // namespace detail

void collect_para_nodes(const XmlTree& tree, NodeId node, std::vector<NodeId>& out) {
  for (const auto& child : tree.children_of(node)) {
    if (!child.is_element()) continue;
    const std::string name = local_name(tree, child.node);
    if (name == "p") {
      // A found paragraph is not searched for further ones. Its text already takes in paragraphs
      // nested inside it, and listing those as well would report their matches twice.
      out.push_back(child.node);
    } else if (name != "Fallback") {
      collect_para_nodes(tree, child.node, out);
    }
  }
}

void part_para_text(const XmlTree& tree, NodeId paragraph, std::string& text,
                    std::vector<CharSource>& sources) {
  visit(tree, paragraph, text, sources);
}

std::vector<AltHit> find_in_alt_content(const std::vector<PartTextEntry>& parts,
                                        const velm_find::FindQuery& query) {
  std::vector<AltHit> hits;
  const auto matcher = velm_find::build_matcher(query);
  if (!matcher) return hits;
  for (const PartTextEntry& part : parts) {
    const auto tree = velm_xmltree::parse_xml(part.xml);
    // A part that does not parse is passed over, and the others are still searched.
    if (!tree) continue;
    for (const auto& [chars, sources, matches] : detail::part_matches(*tree, *matcher)) {
      for (const auto& match : matches) {
        // The test keeps the unsigned subtraction from wrapping: a match at 12 starts its context
        // at 0, one at 45 starts at 15.
        const std::size_t from = match.start > kContextChars ? match.start - kContextChars : 0;
        const std::size_t to = std::min<std::size_t>(chars.size(), std::size_t{match.end} + kContextChars);
        hits.push_back({part.part_name, collapsed_context(chars, from, to)});
      }
    }
  }
  return hits;
}

}  // namespace velm_doc

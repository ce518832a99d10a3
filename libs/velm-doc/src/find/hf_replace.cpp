// Replace-all in header and footer parts.

#include "hf_replace.hpp"

#include "part_matches.hpp"

#include <algorithm>
#include <unordered_set>

#include <velm_base/utf8.hpp>
#include <velm_find/fold.hpp>
#include <velm_xmltree/node.hpp>

namespace velm_doc::detail {

namespace {

using velm_xmltree::XmlTree;

// Replaces matches in header and footer parts by splicing the bytes of their XML, so the tree is
// only read and never written back. The sources of a match are joined into segments, each a
// stretch of adjoining bytes in one text element, and each segment becomes an edit. Edits carry
// offsets into the unchanged source, so a part's edits are gathered first and applied in one pass.
// A part takes its edits together or not at all, and the new text is handed back while the input
// parts stay as they were.
struct Segment {
  NodeId element;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The edit that makes a text element keep its spaces, if it needs one.
std::optional<TextEdit> preserve_spaces_edit(const XmlTree& tree, NodeId element) {
  const auto view = velm_xmltree::element_view(tree, element);
  if (!view) return std::nullopt;
  const auto& tag = tree.node(element).start;
  // Only a tag that still points into the source has offsets an edit can use.
  if (!tag.is_span()) return std::nullopt;
  const auto span = tag.source_span();
  const std::string_view text = tree.tag_text(tag);
  for (const auto& attr : view->attrs) {
    if (attr.name.starts_with("xmlns") || velm_xmltree::local_part(attr.name) != "space") continue;
    if (attr.value == "preserve") return std::nullopt;
    const auto name_at = text.find("xml:space");
    if (name_at == std::string_view::npos) return std::nullopt;
    const auto equals = text.find('=', name_at);
    if (equals == std::string_view::npos) return std::nullopt;
    const auto open = text.find_first_of("\"'", equals);
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = text.find(text[open], open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // Just the value between the quotes is replaced, so the quotes keep their style.
    return TextEdit{span.start + static_cast<std::uint32_t>(open + 1),
                    span.start + static_cast<std::uint32_t>(close), "preserve"};
  }
  auto at = text.rfind('>');
  if (at == std::string_view::npos) return std::nullopt;
  // Steps back over the slash of an empty element, so the attribute goes inside the tag. For
  // "<w:t>" starting at byte 200 the bracket is at 4, so the insertion goes in at 204.
  if (at > 0 && text[at - 1] == '/') --at;
  const auto where = span.start + static_cast<std::uint32_t>(at);
  return TextEdit{where, where, " xml:space=\"preserve\""};
}

std::string escaped(std::string_view text) {
  std::string out;
  velm_xmltree::escape_text_replacing(text, out);
  return out;
}

std::string chars_slice(const std::vector<char32_t>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) velm_base::append_utf8(out, chars[i]);
  return out;
}

}  // namespace

std::optional<std::string> apply_text_edits(std::string_view source, std::vector<TextEdit> edits) {
  // At the same start the shorter edit comes first, so an insertion precedes a replacement that
  // begins there.
  std::ranges::sort(edits, [](const TextEdit& a, const TextEdit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::string out;
  out.reserve(source.size() + 64);
  std::size_t copied = 0;
  for (const TextEdit& edit : edits) {
    // Edits may touch but not overlap: after 5 to 8, one starting at 8 is fine and one starting at
    // 7 fails the whole call.
    if (edit.start < copied || edit.end < edit.start || edit.end > source.size()) return std::nullopt;
    out.append(source.substr(copied, edit.start - copied));
    out += edit.text;
    copied = edit.end;
  }
  out.append(source.substr(copied));
  return out;
}

HfReplacePass replace_in_parts(const HfParts& parts, const velm_find::FindQuery& query,
                               std::string_view replacement, bool keep_case) {
  HfReplacePass pass;
  const auto matcher = velm_find::build_matcher(query);
  if (!matcher) return pass;
  for (const auto& [name, shared_text] : parts) {
    if (!shared_text) continue;
    const auto tree = velm_xmltree::parse_xml(*shared_text);
    if (!tree || !tree->root) continue;
    std::size_t replaced = 0;
    std::size_t skipped = 0;
    std::vector<TextEdit> edits;
    // Spans several matches, so an element hit twice gets its space attribute only once.
    std::unordered_set<NodeId> touched;
    for (const auto& [chars, sources, matches] : part_matches(*tree, *matcher)) {
      for (const auto& match : matches) {
        const std::size_t start = match.start;
        const std::size_t end = std::min<std::size_t>(match.end, chars.size());
        // One char that is not editable is enough to skip the whole match; it is never replaced in
        // part.
        if (start >= end || end > sources.size() ||
            !std::all_of(sources.begin() + static_cast<std::ptrdiff_t>(start),
                         sources.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const CharSource& source) { return source.editable; })) {
          ++skipped;
          continue;
        }
        std::vector<Segment> segments;
        for (std::size_t i = start; i < end; ++i) {
          const CharSource& source = sources[i];
          // Adjoining spans in the same element merge, so 100 to 101 and 101 to 105 become 100 to
          // 105. A new element or a gap opens another segment.
          if (!segments.empty() && segments.back().element == source.text_element &&
              segments.back().end == source.start) {
            segments.back().end = source.end;
          } else {
            segments.push_back({source.text_element, source.start, source.end});
          }
        }
        const std::string matched = chars_slice(chars, start, end);
        const std::string new_text =
            keep_case ? velm_find::apply_keep_case(matched, replacement) : std::string(replacement);
        for (const Segment& segment : segments) {
          if (!touched.insert(segment.element).second) continue;
          if (auto edit = preserve_spaces_edit(*tree, segment.element)) edits.push_back(std::move(*edit));
        }
        // The first segment receives the whole new text and the others are emptied. If "Hello" is
        // split as "He" and "llo", the replacement stands where "He" was and the second element
        // stays without those chars. The match is not empty, so there is a first segment.
        edits.push_back({segments.front().start, segments.front().end, escaped(new_text)});
        for (std::size_t s = 1; s < segments.size(); ++s)
          edits.push_back({segments[s].start, segments[s].end, {}});
        ++replaced;
      }
    }
    // Added before the test for edits, so skipped matches also count in a part where nothing could
    // be replaced.
    pass.skipped += skipped;
    if (edits.empty()) continue;
    auto rebuilt = apply_text_edits(*shared_text, std::move(edits));
    if (!rebuilt) {
      // None of the part's edits took effect, so its matches count as skipped instead of replaced.
      pass.skipped += replaced;
      continue;
    }
    pass.replaced += replaced;
    pass.changed.emplace_back(name, std::move(*rebuilt));
  }
  return pass;
}

}  // namespace velm_doc::detail

/*
 * Runs XML bytes through the reader and reports the first problem in syntax or namespace use as a
 * message, or no value when none is found. Both public functions share one loop: it pulls events
 * from a PullReader, opens a scope in NamespaceBindings for a start or empty-element tag, tests
 * the tag's names against the scopes now open, and closes the scope again at the end of the
 * element. Names taken from the input are repaired to valid UTF-8 before they go into a message.
 */
#include "velm_xmltree/check.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "velm_base/text_repair.hpp"
#include "velm_xmltree/reader.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_xmltree {
namespace {

std::string reader_failure(const ReaderError& error) {
  return fmt::format("XML không parse được: {} at {}", error.message, error.at);
}

// An empty URI counts as unbound: after xmlns:p="" resolve still finds an entry for p, but its URI
// is the empty string.
bool bound(const NamespaceBindings& bindings, std::string_view prefix) {
  const auto uri = bindings.resolve(prefix);
  return uri && !uri->empty();
}

// The namespace tests of one start or empty-element tag, its own
// declarations already in scope.
std::optional<std::string> check_tag(const XmlEvent& tag, const NamespaceBindings& bindings) {
  const std::string_view name = tag.name;
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view prefix = name.substr(0, colon);
    if (!bound(bindings, prefix)) {
      return fmt::format("phần tử <{}> (prefix {} chưa khai)", velm_base::to_utf8_lossy(name),
                         velm_base::to_utf8_lossy(prefix));
    }
    // The prefix ends at the first colon, so a:b:c is looked up under a first and, when a is
    // bound, refused here for its second colon.
    if (name.find(':', colon + 1) != std::string_view::npos) {
      return fmt::format("phần tử <{}> (tên có hai dấu hai chấm)", velm_base::to_utf8_lossy(name));
    }
  }
  AttrIterator attrs(tag.attributes, tag.attributes_offset);
  AttrEntry entry;
  while (attrs.next(entry)) {
    if (entry.problem != AttrEntry::Problem::None) {
      return fmt::format("attribute lỗi (vd trùng tên): {}", velm_base::to_utf8_lossy(describe(entry)));
    }
    const std::string_view attr = entry.name;
    if (attr.size() >= 5 && attr.starts_with("xmlns")) continue;
    const std::size_t attr_colon = attr.find(':');
    if (attr_colon == std::string_view::npos) continue;
    if (attr.find(':', attr_colon + 1) != std::string_view::npos) {
      return fmt::format("attribute {} (tên có hai dấu hai chấm)", velm_base::to_utf8_lossy(attr));
    }
    const std::string_view prefix = attr.substr(0, attr_colon);
    // Unprefixed attribute names never take the default namespace.
    if (prefix.empty() || !bound(bindings, prefix)) {
      return fmt::format("attribute {} (prefix {} chưa khai)", velm_base::to_utf8_lossy(attr),
                         velm_base::to_utf8_lossy(prefix));
    }
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The check, refusing start tags nested deeper than `depth_limit` open
// elements when one is given.
std::optional<std::string> check_with_depth(std::string_view bytes, std::optional<std::size_t> depth_limit) {
  // Starting the reader behind the byte order mark, instead of cutting the mark off, keeps
  // reported offsets relative to the whole input.
  const std::size_t bom = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  PullReader reader(bytes, bom);
  NamespaceBindings bindings;
  std::size_t depth = 0;
  bool seen_top_level_element = false;
  while (true) {
    if (!reader.advance()) return reader_failure(reader.error());
    const XmlEvent& e = reader.event();
    switch (e.kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag: {
        if (depth == 0) {
          // A part has one document element; a second one makes it malformed.
          if (seen_top_level_element) {
            return reader_failure(ReaderError{
                e.start, fmt::format("second top-level element <{}>", velm_base::to_utf8_lossy(e.name))});
          }
          seen_top_level_element = true;
        }
        // With a limit of 2, <a><b> is accepted and a third nested start tag is refused. An
        // empty-element tag stays allowed at that depth because it opens nothing.
        if (e.kind == XmlEventKind::StartTag && depth_limit && depth >= *depth_limit) {
          return fmt::format("XML lồng quá sâu (quá {} phần tử mở) at {}", *depth_limit, e.start);
        }
        // The scope has to be pushed before check_tag, since a tag may use a prefix that it
        // declares itself.
        if (auto declared = bindings.push_element(e); !declared) return reader_failure(declared.error());
        if (e.kind == XmlEventKind::StartTag) ++depth;
        if (auto problem = check_tag(e, bindings)) return problem;
        // No end-tag event follows an empty-element tag, so its scope is closed at once.
        if (e.kind == XmlEventKind::EmptyTag) bindings.pop_element();
        break;
      }
      case XmlEventKind::EndTag:
        if (depth > 0) --depth;
        bindings.pop_element();
        break;
      case XmlEventKind::Eof:
        // The reader reports the end of input without looking at its open elements, so missing end
        // tags show up only in this count: <a><b></b> ends with depth 1.
        if (depth > 0) return fmt::format("XML thiếu thẻ đóng (còn {} phần tử chưa đóng)", depth);
        return std::nullopt;
      default:
        break;
    }
  }
}

}  // namespace

std::optional<std::string> check_ns_wellformed(std::string_view bytes) {
  return check_with_depth(bytes, std::nullopt);
}

std::optional<std::string> check_parse_and_ns(std::string_view bytes) {
  // Name positions are stored in the reader as 32-bit offsets, so input of 2^32 bytes or more is
  // turned away before parsing.
  if (bytes.size() >= (std::uint64_t{1} << 32)) return "part larger than 4GiB";
  return check_with_depth(bytes, max_open_elements);
}

}  // namespace velm_xmltree

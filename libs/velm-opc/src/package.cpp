/*
 * Reads a package's relationships and edits its relationship and content type parts as XML text.
 * An edit parses the part, rebuilds only the root element with one more child, and writes the tree
 * out again; text without the expected root gets the element put at its end instead. Saving with
 * new parts first registers each of them in the content types, then passes that text on as one
 * more replacement beside the additions. The remaining helpers pick a free relationship id and
 * resolve a target to a part name.
 */
#include "velm_opc/package.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "velm_base/ascii.hpp"
#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"
#include "velm_base/utf8.hpp"
#include "velm_xmltree/node.hpp"
#include "velm_xmltree/reader.hpp"
#include "velm_xmltree/tree.hpp"

namespace velm_opc {
namespace {

namespace xml = velm_xmltree;

// A text may open with these three bytes; `read_relationships` starts its reader after them.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The name after its first ":", or the whole name.
std::string_view after_first_colon(std::string_view name) noexcept {
  // Names are compared without their prefix, so "x:Override" and "Override" count as the same
  // element; the namespace behind the prefix is not looked at.
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view prefix_of(std::string_view qualified_name) noexcept {
  const auto colon = qualified_name.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified_name.substr(0, colon);
}

// An attribute value as text: references decoded; a value whose references
// do not decode is kept as written. Never anything but UTF-8.
std::string decoded_value(std::string_view raw) {
  if (auto decoded = xml::unescape_text(raw)) return std::move(*decoded);
  return entry_text(raw);
}

// Attribute text for a value between double quotes; what XML cannot carry
// becomes U+FFFD.
std::string escape_for_attr(std::string_view text) {
  std::string out;
  xml::escape_attr_replacing(text, out);
  return out;
}

// The part text with `element` as the last child of the root, when the text
// parses and its root has the expected local name; none otherwise.
struct RootEdit {
  // `root` is an id within `tree`, so the two must stay together.
  xml::XmlTree tree;
  xml::NodeId root;
  std::string prefix;  // the root's prefix with its ":", or empty
};

std::optional<RootEdit> parse_root(std::string_view text, std::string_view root_local_name) {
  auto tree = xml::parse_xml(std::string(text));
  if (!tree || !tree->root) return std::nullopt;
  const auto view = xml::element_view(*tree, *tree->root);
  if (!view || after_first_colon(view->name) != root_local_name) return std::nullopt;
  const std::string_view prefix = prefix_of(view->name);
  // The prefix is kept so that a new child matches its root: under "x:Types" it is "x:", and the
  // child is written as "x:Override". Without it, the child could land in another namespace.
  RootEdit edit{std::move(*tree), {}, prefix.empty() ? std::string() : std::string(prefix) + ":"};
  edit.root = *edit.tree.root;
  return edit;
}

// Builds the root's new text from its start tag, its present children, `element` and the end tag,
// then writes the tree with that text in the root's place. `element` goes in as it is, so the
// caller must have escaped its values.
std::string append_to_root(const RootEdit& edit, std::string_view element) {
  const xml::XmlTree& tree = edit.tree;
  const xml::XmlNode& root = tree.node(edit.root);
  std::string replacement;
  const std::string_view start = tree.tag_text(root.start);
  std::string end_tag;
  if (root.end) {
    replacement.append(start);
    end_tag = std::string(tree.tag_text(*root.end));
  } else {
    // An empty-element root opens up to take its first child.
    std::string_view open = start;
    // "<Types/>" loses its last two characters and gains ">", giving "<Types>". It has no end tag
    // to copy, so one is made from the root's full name, prefix included.
    open.remove_suffix(2);  // "/>"
    replacement.append(open);
    replacement.push_back('>');
    const auto view = xml::element_view(tree, edit.root);
    end_tag = fmt::format("</{}>", view ? view->name : std::string());
  }
  const xml::AnchoredInsert inserts[] = {{std::nullopt, element}};
  xml::write_children_with_inserts(tree, edit.root, replacement, {}, inserts);
  replacement += end_tag;

  xml::NodeOverrides overrides;
  overrides.emplace(edit.root, std::move(replacement));
  std::string out;
  xml::write_tree(tree, out, overrides);
  // The text parsed and only a child was added: output that does not parse
  // is a fault of this edit, never of the input.
  if (const auto check = xml::parse_xml(out); !check) {
    velm_base::fatal(
        fmt::format("part edited into text that does not parse: {}", xml::display(check.error())));
  }
  return out;
}

}  // namespace

// A part that is not in the archive gives an empty list, while one that is there but cannot be
// read gives an error. Malformed XML is no error: the relationships before the fault are returned.
std::expected<std::vector<Relationship>, PackageError> read_relationships(const ZipArchive& archive,
                                                                          std::string_view part_name) {
  std::vector<Relationship> relationships;
  const auto index = find_entry(archive, part_name);
  if (!index) return relationships;
  auto bytes = read_entry(archive, *index);
  if (!bytes) return std::unexpected(std::move(bytes.error()));

  const std::string_view text = as_text(*bytes);
  const std::size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  xml::PullReader reader(text, start, {.check_end_names = false});
  for (;;) {
    const auto event = reader.next();
    if (!event || event->kind == xml::XmlEventKind::Eof) break;  // malformed: keep what was found
    // A relationship may be written as an empty element or with a separate end tag, so both kinds
    // of start count. Depth is not checked.
    if (event->kind != xml::XmlEventKind::StartTag && event->kind != xml::XmlEventKind::EmptyTag) continue;
    if (after_first_colon(event->name) != "Relationship") continue;
    Relationship relationship;
    xml::AttrIterator attributes(event->attributes, event->attributes_offset);
    xml::AttrEntry entry;
    while (attributes.next(entry)) {
      // Attributes with other problems are skipped, but a duplicate is let through. As each
      // assignment replaces the one before, the last duplicate wins.
      if (entry.problem != xml::AttrEntry::Problem::None &&
          entry.problem != xml::AttrEntry::Problem::Duplicate) {
        continue;
      }
      const std::string_view local = after_first_colon(entry.name);
      if (local == "Id") {
        relationship.id = decoded_value(entry.value);
      } else if (local == "Type") {
        relationship.rel_type = decoded_value(entry.value);
      } else if (local == "Target") {
        relationship.target = decoded_value(entry.value);
      } else if (local == "TargetMode") {
        // Only the exact text "External" sets this; another value, or none, leaves the
        // relationship internal.
        relationship.external = decoded_value(entry.value) == "External";
      }
    }
    // Added even when attributes are missing, so callers may meet an empty id, type or target.
    relationships.push_back(std::move(relationship));
  }
  return relationships;
}

std::string write_relationships(std::string_view part_text, std::string_view id, std::string_view rel_type,
                                std::string_view target) {
  // Takes the prefix as an argument because it depends on where the element goes: the existing
  // root's own, or none where the root declares the default namespace.
  const auto element_named = [&](std::string_view prefix) {
    return fmt::format("<{}Relationship Id=\"{}\" Type=\"{}\" Target=\"{}\"/>", prefix, escape_for_attr(id),
                       escape_for_attr(rel_type), escape_for_attr(target));
  };
  const auto fresh_part = [&] {
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\"{}\">{}"
        "</Relationships>",
        kRelationshipsNamespace, element_named(""));
  };
  // Empty text means there is no part yet, so a whole one is made around the single element.
  if (part_text.empty()) return fresh_part();
  if (const auto edit = parse_root(part_text, "Relationships"))
    return append_to_root(*edit, element_named(edit->prefix));
  // Not a relationships part: the element goes at the end, and the check of
  // written parts refuses the result.
  return std::string(part_text) + element_named("");
}

std::string write_content_types(std::string_view types_text, std::string_view part_name,
                                std::string_view content_type) {
  std::string name;
  name.reserve(part_name.size() + 1);
  // Content types name parts from the package root: "xl/a.xml" is registered as "/xl/a.xml".
  if (!part_name.starts_with('/')) name.push_back('/');
  name.append(part_name);
  const auto edit = parse_root(types_text, "Types");
  if (!edit) {
    return std::string(types_text) + fmt::format("<Override PartName=\"{}\" ContentType=\"{}\"/>",
                                                 escape_for_attr(name), escape_for_attr(content_type));
  }
  for (const xml::XmlChild& child : edit->tree.children_of(edit->root)) {
    if (!child.is_element()) continue;
    const auto view = xml::element_view(edit->tree, child.node);
    if (!view || after_first_colon(view->name) != "Override") continue;
    const auto registered = xml::attr_value(*view, "PartName");
    // Names that differ only in ASCII case count as the same part. The text then comes back
    // unchanged, even if the registered content type is another one, so adding a part twice leaves
    // one Override.
    if (registered && velm_base::ascii_iequals(*registered, name)) return std::string(types_text);
  }
  return append_to_root(*edit, fmt::format("<{}Override PartName=\"{}\" ContentType=\"{}\"/>", edit->prefix,
                                           escape_for_attr(name), escape_for_attr(content_type)));
}

// Gives the lowest free number from 1 up, over the ids already in the part and those in `given`.
std::string next_relationship_id(std::span<const Relationship> existing, std::span<const std::string> given) {
  std::set<std::uint64_t> used;
  const auto note = [&used](std::string_view id) {
    if (!id.starts_with("rId")) return;
    const std::string_view digits = id.substr(3);
    // Ids of another form, such as "rId2a", cannot clash with a generated one and are left out.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return;
    }
    if (const auto number = velm_base::parse_unsigned<std::uint64_t>(digits)) used.insert(*number);
  };
  for (const Relationship& relationship : existing) note(relationship.id);
  for (const std::string& id : given) note(id);
  std::uint64_t candidate = 1;
  // The set is sorted, so one pass finds the first gap. With 0, 1, 2 and 4 used, 0 is skipped, 1
  // and 2 move the candidate to 3, and 4 ends the search: the result is "rId3".
  for (const std::uint64_t number : used) {
    if (number < candidate) continue;
    if (number > candidate) break;
    ++candidate;
  }
  return fmt::format("rId{}", candidate);
}

std::expected<Bytes, PackageError> save_with_content_types(const ZipArchive& archive,
                                                           std::span<const PartEdit> replacements,
                                                           std::span<const NewPart> new_parts) {
  return save_with_content_types(archive, replacements, {}, new_parts);
}

std::expected<Bytes, PackageError> save_with_content_types(
    const ZipArchive& archive, std::span<const PartEdit> replacements,
    std::span<const DeflatedEdit> deflated_replacements, std::span<const NewPart> new_parts) {
  // With nothing to register, the content types part is neither looked up nor edited, so its
  // absence is no error here.
  if (new_parts.empty()) return save_package(archive, replacements, deflated_replacements, {});
  const auto types_index =
      std::find_if(archive.entries.begin(), archive.entries.end(),
                   [](const ZipEntry& entry) { return entry.name == kContentTypesPart; });
  if (types_index == archive.entries.end()) {
    return std::unexpected(PackageError{PackageError::PartNotFound{std::string(kContentTypesPart)}});
  }
  auto types = read_entry(archive, types_index->index);
  if (!types) return std::unexpected(std::move(types.error()));

  std::string text(as_text(*types));
  // Each pass works on the text the last one returned, so the registrations add up in one
  // replacement.
  for (const NewPart& part : new_parts) text = write_content_types(text, part.name, part.content_type);

  std::vector<PartEdit> all_replacements(replacements.begin(), replacements.end());
  all_replacements.push_back({kContentTypesPart, as_bytes(text)});
  // New parts go in a list of their own, apart from edits to parts the archive already has.
  std::vector<PartEdit> additions;
  additions.reserve(new_parts.size());
  for (const NewPart& part : new_parts) additions.push_back({part.name, part.data});
  return save_package(archive, all_replacements, deflated_replacements, additions);
}

// Resolves "../media/a.png" against "xl/worksheets" to "xl/media/a.png". A target that starts with
// "/" ignores the folder, and the result has no leading slash either way.
std::string join_part_name(std::string_view source_folder, std::string_view target) {
  const bool absolute = target.starts_with('/');
  std::vector<std::string_view> segments;
  const auto walk = [&segments](std::string_view text) {
    std::size_t start = 0;
    // At the last segment `find` gives npos, which `min` turns into the text's size; `start` then
    // becomes size + 1 and ends the loop.
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      const std::string_view segment = text.substr(start, end - start);
      if (segment == "..") {
        // A ".." with nothing left to drop is ignored, so the name cannot climb above the package
        // root.
        if (!segments.empty()) segments.pop_back();
      } else if (!segment.empty() && segment != ".") {
        segments.push_back(segment);
      }
      start = end + 1;
    }
  };
  if (!absolute) walk(source_folder);
  walk(target);
  std::string joined;
  for (const std::string_view segment : segments) {
    if (!joined.empty()) joined.push_back('/');
    joined.append(segment);
  }
  return joined;
}

}  // namespace velm_opc

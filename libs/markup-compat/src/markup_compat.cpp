/*
 * Finds alternate-content elements in one forward pass over the XML and later picks a branch from
 * what was recorded, without going back to the bytes. The pass keeps a stack of namespace bindings
 * in step with the open elements, and uses a depth counter to tell the direct children of the
 * outermost element from anything nested deeper. Prefixes are resolved during the pass, while
 * their bindings are in force, so the selection only has to compare namespace names.
 */
#include "markup_compat/markup_compat.hpp"

#include <fmt/format.h>

#include "velm_base/text_repair.hpp"
#include "velm_xmltree/reader.hpp"

namespace markup_compat {
namespace {

using velm_xmltree::AttrEntry;
using velm_xmltree::AttrIterator;
using velm_xmltree::NamespaceBindings;
using velm_xmltree::XmlEvent;
using velm_xmltree::XmlEventKind;

// The local name of a tag when its namespace is the markup-compatibility
// one (whatever the prefix, or through the default namespace).
std::optional<std::string_view> mc_local_name(const XmlEvent& tag, const NamespaceBindings& bindings) {
  const std::string_view name = tag.name;
  // "mc:Choice" splits into "mc" and "Choice". A name without a colon gets the empty prefix, which
  // looks up the default namespace. The tag's own declarations must already be pushed.
  const std::size_t colon = name.find(':');
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  const auto uri = bindings.resolve(prefix);
  if (!uri || *uri != mc_namespace) return std::nullopt;
  return local;
}

// Fills in everything but the end offset, which the caller sets once it is known. The two vectors
// stay parallel, one namespace entry per prefix.
AltChoice read_choice(const XmlEvent& tag, const NamespaceBindings& bindings) {
  AltChoice choice;
  choice.start = tag.start;
  AttrIterator attrs(tag.attributes, tag.attributes_offset);
  AttrEntry entry;
  while (attrs.next(entry)) {
    // Only an unprefixed, well-formed Requires counts, and the first one found ends the search.
    if (entry.problem != AttrEntry::Problem::None || entry.name != "Requires") continue;
    const std::string value = velm_base::to_utf8_lossy(entry.value);
    for (const std::string_view prefix : velm_base::split_unicode_white_space(value))
      choice.requires_prefixes.emplace_back(prefix);
    break;
  }
  for (const std::string& prefix : choice.requires_prefixes) {
    const auto uri = bindings.resolve(prefix);
    // An empty binding undeclares the prefix.
    if (uri && !uri->empty()) {
      choice.namespaces.emplace_back(std::string(*uri));
    } else {
      // The gap is kept, not dropped: "a b" with only a bound gives {uri of a, none}. Leaving it
      // out would let the choice apply on a alone.
      choice.namespaces.emplace_back(std::nullopt);
    }
  }
  return choice;
}

}  // namespace

std::string display(const MceError& error) {
  switch (error.kind) {
    case MceError::Kind::UnclosedAlternateContent:
      return fmt::format("unclosed AlternateContent at {}", error.at);
    case MceError::Kind::Reader:
      return fmt::format("xml error at {}: {}", error.at, error.message);
  }
  // Reached only if kind holds a value outside the enumerators.
  return {};
}

std::expected<std::vector<AltContent>, MceError> resolve_markup_compat(std::string_view bytes) {
  const std::size_t bom = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // The reader gets the whole input plus a starting position, which keeps offsets counted from the
  // first byte. End-tag names go unchecked, and the loop below pairs end tags purely by depth.
  velm_xmltree::PullReader reader(bytes, bom, velm_xmltree::ReaderOptions{.check_end_names = false});
  NamespaceBindings bindings;

  std::vector<AltContent> finished;
  std::optional<AltContent> open;  // the outermost AlternateContent being read
  std::size_t depth = 0;           // elements open inside it
  // The Choice or Fallback being read. Its depth is the level outside the branch, so the branch is
  // over when the counter falls back to that value.
  struct Branch {
    bool is_choice;
    std::size_t depth;
    AltChoice choice;  // is_choice only
    std::uint64_t start;
  };
  std::optional<Branch> branch;

  while (true) {
    if (!reader.advance()) {
      return std::unexpected(MceError{MceError::Kind::Reader, reader.error().at, reader.error().message});
    }
    const XmlEvent& e = reader.event();
    switch (e.kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag: {
        const bool empty = e.kind == XmlEventKind::EmptyTag;
        // Must come before the name lookup, since a tag may declare the very prefix it uses.
        if (auto pushed = bindings.push_element(e); !pushed) {
          return std::unexpected(MceError{MceError::Kind::Reader, pushed.error().at, pushed.error().message});
        }
        const auto local = mc_local_name(e, bindings);
        if (!open) {
          // An empty AlternateContent has no branches and no end tag, so it is not recorded.
          if (!empty && local == "AlternateContent") {
            open = AltContent{};
            open->start = e.start;
            depth = 0;
          }
        } else if (depth == 0 && !branch && local == "Fallback") {
          if (empty) {
            open->fallback = std::pair<std::uint64_t, std::uint64_t>{e.start, e.end};
          } else {
            branch = Branch{false, 0, {}, e.start};
            // Counts the branch element itself. Until its end tag brings this back to 0, a Choice
            // or Fallback further down is treated as ordinary content.
            depth = 1;
          }
        } else if (depth == 0 && !branch && local == "Choice") {
          AltChoice choice = read_choice(e, bindings);
          if (empty) {
            choice.end = e.end;
            open->choices.push_back(std::move(choice));
          } else {
            branch = Branch{true, 0, std::move(choice), e.start};
            depth = 1;
          }
        } else if (!empty) {
          // Covers nested AlternateContent and unrelated children too. Empty tags are left out
          // because no end tag would undo the count.
          ++depth;
        }
        // No end event follows an empty tag, so its bindings are dropped here to balance the push.
        if (empty) bindings.pop_element();
        break;
      }
      case XmlEventKind::EndTag:
        if (open) {
          // For an AlternateContent holding a Choice with one paragraph, depth runs 0, 1, 2, then
          // 1 and 0 on the end tags. That 0 closes the Choice, and the next end tag, met at depth
          // 0, closes the AlternateContent.
          if (depth == 0) {
            open->end = e.end;
            finished.push_back(std::move(*open));
            open.reset();
          } else {
            --depth;
            if (branch && depth == branch->depth) {
              if (branch->is_choice) {
                branch->choice.end = e.end;
                open->choices.push_back(std::move(branch->choice));
              } else {
                open->fallback = std::pair<std::uint64_t, std::uint64_t>{branch->start, e.end};
              }
              branch.reset();
            }
          }
        }
        // Runs for every end tag, inside or outside an AlternateContent, since every start tag was
        // pushed.
        bindings.pop_element();
        break;
      case XmlEventKind::Eof:
        // Reports where the element began, not where the input ran out. Elements finished earlier
        // are discarded with it.
        if (open) return std::unexpected(MceError{MceError::Kind::UnclosedAlternateContent, open->start, {}});
        return finished;
      default:
        break;
    }
  }
}

MceBranch select_mce_choice(const AltContent& content, const NamespaceSet& understood) {
  if (!content.choices.empty() && !understood.empty()) {
    for (std::size_t index = 0; index < content.choices.size(); ++index) {
      const AltChoice& choice = content.choices[index];
      // Without this, the loop below would have nothing to reject and the choice would apply.
      if (choice.namespaces.empty()) continue;
      bool applies = true;
      for (const auto& uri : choice.namespaces) {
        if (!uri || !understood.contains(std::string_view(*uri))) {
          applies = false;
          break;
        }
      }
      // Document order decides: with choices needing x, then y, then y again, and only y
      // understood, index 1 is returned.
      if (applies) return MceBranch{MceBranch::Kind::Choice, index};
    }
  }
  if (content.fallback) return MceBranch{MceBranch::Kind::Fallback, 0};
  return MceBranch{MceBranch::Kind::None, 0};
}

}  // namespace markup_compat

#pragma once
// The numbering part as the editor holds it: the part exactly as read, plus
// the list definitions that list commands appended since. The read model is
// never changed; the appended definitions are element texts spliced in when
// the part is written.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/list_types.hpp>
#include <velm_numbering/defs.hpp>
#include <velm_wml/numbering.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_doc {

struct Doc;

inline constexpr std::string_view kNumberingPartName = "word/numbering.xml";
inline constexpr std::string_view kNumberingContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
inline constexpr std::string_view kNumberingRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr std::string_view kNumberingRelationshipTarget = "numbering.xml";

// The last definitions built, with the counts of additions they were built
// for (none: built from the read model alone).
struct NumberingDefsCache {
  bool filled = false;
  std::optional<std::pair<std::size_t, std::size_t>> key;
  velm_numbering::NumberingDefs defs;
};

struct NumberingPartEdit {
  velm_wml::WmlNumberingPart model;
  std::vector<AddedDefinition> added_abstracts;
  std::vector<AddedDefinition> added_nums;
  std::int64_t last_abstract_id = -1;
  std::int64_t last_num_id = 0;
  // Filled lazily by `numbering_defs`, which only reads the document.
  mutable NumberingDefsCache defs_cache;
  std::uint64_t edit_count = 0;
  bool created = false;

  // The complete part text: the read part with the additions before the
  // root's end tag, and the namespace declarations they need.
  std::string serialize() const;
};

// A part the editor made, for the saver: it adds the part, a document
// relationship of `kNumberingRelationshipType` with target
// `kNumberingRelationshipTarget`, and the content-type override.
struct PartText {
  std::string name;
  std::string xml;
  std::string content_type;
};

std::expected<void, velm_wml::WmlError> read_numbering_part(Doc& doc, std::string bytes);
NumberingPartEdit minimal_numbering_xml();
// A w:numbering root around `body`, declaring the main, Word 2012 and Word
// 2016 durable-id namespaces and listing the last two as ignorable.
std::string numbering_root_xml(std::string_view body);
// A copy of the list definitions; none without a numbering part.
std::optional<velm_numbering::NumberingDefs> numbering_defs(const Doc& doc);
std::optional<PartText> numbering_part_xml(const Doc& doc);

// An id text read the way the part's ids are counted: unsigned decimal with
// an optional "+", anything unreadable 0, at most 2147483647.
std::int64_t numbering_id_value(std::string_view text) noexcept;

// Appends one abstract definition and one instance to the document's part,
// creating the part when it has none; records them in `pending_numbering`.
// None, with nothing changed, when the part cannot be created or the part
// with the additions does not read back.
std::optional<std::int64_t> append_list_definition(Doc& doc, const velm_wml::XmlTree& tree,
                                                   velm_wml::WmlAbstractNum abstract_num);

// Undo and redo of a step's numbering change.
void revert_numbering_delta(Doc& doc, const NumberingDelta& delta);
void reapply_numbering_delta(Doc& doc, const NumberingDelta& delta);

}  // namespace velm_doc

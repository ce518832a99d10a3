#pragma once
// The Open Packaging Conventions layer over the zip reader and writer:
// relationships parts, content-type registrations, and a save pass that adds
// new parts together with their content types.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velm_opc/deflate_stream.hpp"
#include "velm_opc/error.hpp"
#include "velm_opc/raw.hpp"
#include "velm_opc/save.hpp"

namespace velm_opc {

// One relationship as read; attribute values are decoded ("&amp;" in a
// Target reads as "&"), and bytes that are not UTF-8 become U+FFFD.
struct Relationship {
  std::string id;         // `Id`, empty when absent
  std::string rel_type;   // `Type`, empty when absent
  std::string target;     // `Target`, empty when absent
  bool external = false;  // `TargetMode` is exactly "External"
  bool operator==(const Relationship&) const = default;
};

// One part added by `save_with_content_types`, borrowed for the call.
struct NewPart {
  std::string_view name;  // one leading "/" ignored for the zip entry
  std::span<const std::uint8_t> data;
  std::string_view content_type;
};

inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// The relationships of a relationships part in document order. An absent part
// gives an empty list; a part that cannot be read gives its read error;
// malformed XML ends the list where reading stops.
std::expected<std::vector<Relationship>, PackageError> read_relationships(const ZipArchive& archive,
                                                                          std::string_view part_name);

// The part name a relationship target names, relative to `source_folder`
// (the folder of the part owning the relationships, "" for the package
// root, else ending in "/"): a leading "/" makes the target absolute, "."
// and empty segments are dropped and ".." removes the segment before it (at
// the root it removes nothing). The result has no leading "/".
std::string join_part_name(std::string_view source_folder, std::string_view target);

// The part text with one internal relationship added as the last child of
// its root (an empty text gives a complete new part). Never fails; a text
// that is not a relationships part gets the element appended at its end.
std::string write_relationships(std::string_view part_text, std::string_view id, std::string_view rel_type,
                                std::string_view target);

// The "[Content_Types].xml" text with an `Override` for the part, or the text
// unchanged when an `Override` already names it (part names compare without
// ASCII case). Never fails, like `write_relationships`.
std::string write_content_types(std::string_view types_text, std::string_view part_name,
                                std::string_view content_type);

// "rId" and the smallest positive number that neither an existing
// relationship nor an Id already given out in this save uses.
std::string next_relationship_id(std::span<const Relationship> existing, std::span<const std::string> given);

// A save pass that also registers every new part in "[Content_Types].xml".
// Without new parts it is `save_package` with the replacements alone.
std::expected<Bytes, PackageError> save_with_content_types(const ZipArchive& archive,
                                                           std::span<const PartEdit> replacements,
                                                           std::span<const NewPart> new_parts);
// The same with some replacements given already deflated.
std::expected<Bytes, PackageError> save_with_content_types(
    const ZipArchive& archive, std::span<const PartEdit> replacements,
    std::span<const DeflatedEdit> deflated_replacements, std::span<const NewPart> new_parts);

}  // namespace velm_opc

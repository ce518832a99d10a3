#pragma once
// Document defaults: body font, size, line spacing and first-line indent,
// heading styles, and page size and margins of every section, applied as
// one undoable edit; and the styles part text for saving.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/para_props.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/styles.hpp>

namespace velm_doc {

struct DefaultsRequest {
  std::vector<HeadingDefaults> headings;
  std::optional<std::string> font;
  std::optional<std::uint32_t> size_half_pt;
  std::optional<std::uint32_t> first_line;
  std::optional<LineSpacing> line;
  std::optional<PageSetup> page;
};

// False, changing nothing, when nothing is asked, when a page setup is
// asked of a document without closing section properties, when style
// defaults are asked of a document without a styles part, or when nothing
// would change.
bool rebuild_doc_defaults(Doc& doc, const DefaultsRequest& request, bool fallback_has_size,
                          std::uint32_t fallback_size);
// The styles part with its pending edits, or none when there is nothing to
// write.
std::optional<std::string> styles_part_xml(const Doc& doc);
std::optional<std::uint8_t> heading_level_of_style(const Doc& doc, std::string_view style_id);

}  // namespace velm_doc

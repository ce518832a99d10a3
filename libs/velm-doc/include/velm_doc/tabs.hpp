#pragma once
// Custom tab stops of paragraphs, written so that together with the stops
// inherited from the document defaults and the style chain the paragraph
// has exactly the requested ones.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_wml/props.hpp>

namespace velm_doc {

using velm_wml::TabKind;

struct TabSpec {
  TabKind kind = TabKind::Left;
  std::int32_t position = 0;
  std::optional<std::string> leader;
};

// The positions a paragraph inherits: the defaults' stops, then its style
// chain from the root down, "clear" entries taking positions away.
std::set<std::int32_t> inherited_tab_stops(const Doc& doc, const velm_wml::WmlParagraph& paragraph);

// False, changing nothing, for an unresolvable range, a kind out of range
// or a request that changes no paragraph.
bool set_tabs(Doc& doc, TextPos a, TextPos b, std::vector<TabSpec> tabs);

}  // namespace velm_doc

#pragma once
// Hidden rows and columns read straight from a worksheet part's XML, apart
// from the model's own reading of them.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include <velm_xmltree/reader.hpp>

namespace viewer::oracles {

// Calls `visit(name, tag text)` for every start or empty tag of `part`, in
// order: the raw reading the checks compare the model's with, by the pull
// reader, with no tree built.
template <class Visit>
void for_each_raw_tag(std::string_view part, Visit&& visit) {
  velm_xmltree::PullReader reader(part, 0, velm_xmltree::ReaderOptions{false});
  while (reader.advance()) {
    const velm_xmltree::XmlEvent& event = reader.event();
    if (event.kind == velm_xmltree::XmlEventKind::Eof) break;
    if (event.kind != velm_xmltree::XmlEventKind::StartTag &&
        event.kind != velm_xmltree::XmlEventKind::EmptyTag)
      continue;
    visit(event.name, part.substr(event.start, event.end - event.start));
  }
}

// Hidden column ranges stop at the sheet's last column.
inline constexpr std::uint32_t kHiddenColumnCap = 16384;

struct HiddenRowsCols {
  std::set<std::uint32_t> rows;  // 0-based
  std::set<std::uint32_t> cols;
};

HiddenRowsCols read_hidden_rows_cols(std::string_view part);

// Trimmed of Unicode white space, an optional "+", then decimal digits that
// fit 32 bits; anything else (and invalid UTF-8) is none.
std::optional<std::uint32_t> parse_u32_attr(std::string_view value);

}  // namespace viewer::oracles

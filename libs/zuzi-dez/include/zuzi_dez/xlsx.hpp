#pragma once
// Reading SpreadsheetML packages: the part readers, styles, worksheets and
// the whole workbook. Elements and attributes are matched by local name;
// package entries by exact full name.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velm_opc/raw.hpp"
#include "velm_xmltree/tree.hpp"
#include "zuzi_dez/errors.hpp"
#include "zuzi_dez/limits.hpp"
#include "zuzi_dez/model.hpp"
#include "zuzi_dez/styles.hpp"
#include "zuzi_dez/theme.hpp"

namespace zuzi_dez {

// ---------------------------------------------------------------------------
// Part reading routines

// Parses one workbook part: "xml part bytes" over 67108864 bytes and
// "xml elements in one part" are refused before parsing; a parse failure
// becomes `Xml` naming the part.
[[nodiscard]] std::expected<velm_xmltree::XmlTree, WorkbookError> read_xml_part(std::string bytes,
                                                                                std::string_view part_name);

// Appends the text of the element and its descendants in document order,
// leaving out phonetic runs (`rPh`), never growing `buffer` past 1048576
// bytes (cut at a character boundary).
void collect_text(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId element, std::string& buffer);

[[nodiscard]] std::optional<velm_xmltree::NodeId> child_by_name(const velm_xmltree::XmlTree& tree,
                                                                velm_xmltree::NodeId element,
                                                                std::string_view local_name);
[[nodiscard]] std::vector<velm_xmltree::NodeId> children_named(const velm_xmltree::XmlTree& tree,
                                                               velm_xmltree::NodeId element,
                                                               std::string_view local_name);

// ---------------------------------------------------------------------------
// Styles and theme

// Number formats, fonts, borders and cell formats; fails only on the record
// limits.
[[nodiscard]] std::expected<WorkbookStyles, WorkbookError> read_styles(const velm_xmltree::XmlTree& tree,
                                                                       const ThemeColors& theme);

// The colour of a `color`-like element: `rgb`, then `theme` with `tint`,
// then `indexed`.
[[nodiscard]] std::optional<Rgba> read_color(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId element,
                                             const ThemeColors& theme);

[[nodiscard]] std::optional<BorderSide> read_border_side(const velm_xmltree::XmlTree& tree,
                                                         velm_xmltree::NodeId border, std::string_view side,
                                                         const ThemeColors& theme);

// The colour scheme of a theme part; none when it has no complete scheme.
[[nodiscard]] std::optional<ThemeColors> parse_theme_colors(const velm_xmltree::XmlTree& tree);

// The theme colours of a theme part's bytes; the defaults whenever the part
// cannot be used.
[[nodiscard]] ThemeColors load_theme_colors(std::string bytes, std::string_view part_name);

// ---------------------------------------------------------------------------
// Worksheets

// "B2:C3" -> ((1,1), (2,2)); none without ':', with a bad end or reversed.
[[nodiscard]] std::optional<std::pair<CellKey, CellKey>> parse_range_ref(std::string_view text);

// One worksheet part; inline strings are interned into `pool` (which keeps
// them even when reading fails later).
[[nodiscard]] std::expected<Worksheet, WorkbookError> read_worksheet(std::string name, std::string part_name,
                                                                     std::string bytes, StringPool& pool,
                                                                     const LoadLimits& limits = {});

// ---------------------------------------------------------------------------
// Workbook

// A relationship Target of the workbook part, as the package reader gives it
// (references decoded), as a package part name: percent-escapes are
// decoded; "/x" is absolute, anything else relative to "xl/".
[[nodiscard]] std::string resolve_part_target(std::string_view target);

// How `load_workbook` reads a large worksheet part: from its declared size
// of `stream_from_bytes` on, a window of about `window_bytes` at a time, so
// its text is never held whole; such a sheet keeps no `part` (saving reads
// it from the package again). A part out of the ordinary is read whole. A
// window of a quarter megabyte stays in the processor's cache between being
// inflated and being read.
struct SheetReading {
  std::uint64_t stream_from_bytes = std::uint64_t{8} << 20;
  std::size_t window_bytes = std::size_t{256} << 10;
};

// The part a sheet was read from: the bytes it keeps, else its part read
// from the package again (the same bytes the load read); none for a sheet
// without either.
[[nodiscard]] std::expected<std::shared_ptr<const std::string>, WorkbookError> sheet_part_text(
    const Workbook& workbook, const Worksheet& sheet);

// The whole package; all or nothing.
[[nodiscard]] std::expected<Workbook, WorkbookError> load_workbook(velm_opc::Bytes bytes,
                                                                   const LoadLimits& limits = {},
                                                                   const SheetReading& reading = {});

}  // namespace zuzi_dez

/*
 * Scans a worksheet part tag by tag and gathers the 0-based rows and columns marked hidden,
 * without going through the workbook model, so the two readings can be compared.
 */
#include "viewer/oracles/sheet_open_oracle/hidden_rows.hpp"

#include <algorithm>

#include <velm_base/number.hpp>
#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/reader.hpp>

namespace viewer::oracles {

std::optional<std::uint32_t> parse_u32_attr(std::string_view value) {
  // Checked first, so the trim and the parse see only valid text.
  if (!velm_base::is_valid_utf8(value)) return std::nullopt;
  return velm_base::parse_unsigned<std::uint32_t>(velm_base::trim_unicode_white_space(value));
}

namespace {

struct RowColAttrs {
  std::optional<std::uint32_t> r;
  std::optional<std::uint32_t> min;
  std::optional<std::uint32_t> max;
  bool hidden = false;
};

RowColAttrs attrs_of(const velm_xmltree::XmlElement& element) {
  RowColAttrs out;
  for (const velm_xmltree::XmlAttr& attr : element.attrs) {
    // Names are matched without their prefix, and a later attribute of the same local name
    // replaces an earlier one.
    const std::string_view local = velm_xmltree::local_part(attr.name);
    if (local == "r") out.r = parse_u32_attr(attr.value);
    if (local == "min") out.min = parse_u32_attr(attr.value);
    if (local == "max") out.max = parse_u32_attr(attr.value);
    if (local == "hidden") out.hidden = attr.value == "true" || attr.value == "1";
  }
  return out;
}

}  // namespace

HiddenRowsCols read_hidden_rows_cols(std::string_view part) {
  HiddenRowsCols out;
  for_each_raw_tag(part, [&out](std::string_view name, std::string_view tag) {
    const std::string_view local = velm_xmltree::local_part(name);
    if (local != "row" && local != "col") return;
    const auto element = velm_xmltree::parse_start_tag(tag);
    if (!element) return;
    const RowColAttrs attrs = attrs_of(*element);
    if (!attrs.hidden) return;
    if (local == "row") {
      // XML rows count from 1; r = 0 is dropped because 0 - 1 would wrap to 4294967295.
      if (attrs.r && *attrs.r != 0) out.rows.insert(*attrs.r - 1);
    } else if (attrs.min && attrs.max && *attrs.min >= 1 && *attrs.min <= *attrs.max) {
      // min 3, max 5 adds columns 2, 3 and 4. The cap also ends the loop: with max 4294967295, `c
      // <= last` could never turn false.
      const std::uint32_t last = std::min(*attrs.max, kHiddenColumnCap);
      for (std::uint32_t c = *attrs.min; c <= last; ++c) out.cols.insert(c - 1);
    }
  });
  return out;
}

}  // namespace viewer::oracles

// Writers of run, paragraph and section properties and of the shared groups.

#include "child_fields.hpp"

namespace velm_wml {

using detail::add_attr;

namespace {

// Writes run, paragraph and section properties, plus the border, width, margin and shading pieces
// they are built from. The three property writers pass a rank function, a name function and a
// field table to the same write_fields, so element order and names are governed by those and not
// by code here. The smaller writers work from attribute tables or lists of sides, and the
// functions in detail write nested children using the prefix, tree and output held in a
// ChildWrite.
std::string qualified(std::string_view prefix, std::string_view local) {
  return detail::attr_name(prefix, local);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared groups

void write_border(std::string_view prefix, std::string_view name, const WmlBorder& border, std::string& out) {
  detail::write_attr_element(prefix, name, border, detail::kBorderAttrs, out);
}

// The side list and name function determine which children can appear, and write_border is the
// callback that writes a single side.
void write_border_group(std::string_view prefix, std::string_view name, const WmlBorderGroup& group,
                        std::string& out) {
  detail::write_side_group<BorderSide>(prefix, name, group, kBorderSides, border_side_name, write_border,
                                       out);
}

void write_width(std::string_view prefix, std::string_view name, const WmlWidth& width, std::string& out) {
  detail::write_attr_element(prefix, name, width, detail::kWidthAttrs, out);
}

// Works like write_border_group, but each side is a width element, so write_width is the callback.
void write_margins(std::string_view prefix, std::string_view name, const WmlMargins& margins,
                   std::string& out) {
  detail::write_side_group<MarginSide>(prefix, name, margins, kMarginSides, margin_side_name, write_width,
                                       out);
}

void write_shading(std::string_view prefix, const WmlShading& shading, std::string& out) {
  detail::write_attr_element(prefix, "shd", shading, detail::kShadingAttrs, out);
}

void write_val_element(std::string_view prefix, std::string_view name, std::string_view value,
                       std::string& out) {
  detail::open_empty_element(prefix, name, out);
  // An empty value drops the attribute and leaves a bare element, so callers cannot use this to
  // write an empty val.
  if (!value.empty()) detail::append_new_attr(prefix, "val", value, out);
  out += "/>";
}

// ---------------------------------------------------------------------------
// Run properties

void write_on_off(std::string_view prefix, std::string_view name, bool value, std::string& out) {
  detail::open_empty_element(prefix, name, out);
  // The element's presence alone means true, so true needs no attribute. False must be spelled
  // out: with prefix "w" and name "b" it gives a w:b element with w:val="0".
  if (!value) detail::append_new_attr(prefix, "val", "0", out);
  out += "/>";
}

// Also reached from write_level_child, for the run properties of a numbering level.
void write_rpr(const XmlTree& tree, const WmlRPr& rpr, std::string& out) {
  detail::write_fields(tree, rpr, "w:rPr", rpr_rank, rpr_kind_name, detail::rpr_fields(), out);
}

// ---------------------------------------------------------------------------
// Section properties

void write_sect_pr(const XmlTree& tree, const WmlSection& section, std::string& out) {
  detail::write_fields(tree, section, "w:sectPr", sectpr_rank, sectpr_kind_name, detail::sect_pr_fields(),
                       out);
}

// ---------------------------------------------------------------------------
// Paragraph properties

namespace detail {

// Children follow a fixed order: ilvl, numId, numberingChange, ins. With none of them set, a start
// and end tag pair is still written.
void write_num_pr_child(const WmlNumPr& num_pr, std::string_view name, const ChildWrite& to) {
  const std::string element = element_name(to.prefix, name);
  to.out += '<' + element + '>';
  if (num_pr.ilvl)
    write_empty_element(to.prefix, "ilvl", {{qualified(to.prefix, "val"), *num_pr.ilvl}}, to.out);
  if (num_pr.numId)
    write_empty_element(to.prefix, "numId", {{qualified(to.prefix, "val"), *num_pr.numId}}, to.out);
  // These two are node handles and not values, so to.tree must be the tree they refer to.
  if (num_pr.numberingChange) write_kept_node(to.tree, *num_pr.numberingChange, to.out);
  if (num_pr.ins) write_kept_node(to.tree, *num_pr.ins, to.out);
  write_end_tag(element, to.out);
}

void write_tabs_child(const std::vector<WmlTabStop>& tabs, std::string_view name, const ChildWrite& to) {
  const std::string element = element_name(to.prefix, name);
  to.out += '<' + element + '>';
  // Stops are written in vector order without sorting or removing duplicates; an empty vector
  // leaves just the enclosing tags.
  for (const auto& tab : tabs) {
    std::vector<NewAttr> attrs{{qualified(to.prefix, "val"), tab.val.text()}};
    add_attr(attrs, to.prefix, "leader", tab.leader);
    attrs.push_back({qualified(to.prefix, "pos"), tab.pos.text()});
    write_empty_element(to.prefix, "tab", attrs, to.out);
  }
  write_end_tag(element, to.out);
}

void write_para_borders_child(const WmlParaBorders& borders, std::string_view name, const ChildWrite& to) {
  write_side_group<ParaBorderSide>(to.prefix, name, borders, kParaBorderSides, para_border_side_name,
                                   write_border, to.out);
}

}  // namespace detail

void write_ppr(const XmlTree& tree, const WmlPPr& ppr, std::string& out) {
  detail::write_fields(tree, ppr, "w:pPr", ppr_rank, ppr_kind_name, detail::ppr_fields(), out);
}

}  // namespace velm_wml

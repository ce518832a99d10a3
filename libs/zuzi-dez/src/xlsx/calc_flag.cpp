// The recalculation flag of the workbook part: a saved workbook asks the
// next program that opens it to compute every formula again.

#include <fmt/format.h>

#include "velm_opc/raw.hpp"
#include "velm_xmltree/reader.hpp"
#include "xlsx/tag_scan.hpp"
#include "xlsx/write_parts.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez::xlsx {
namespace {

using velm_xmltree::NodeId;

// The workbook part with `fullCalcOnLoad="1"` on its calculation properties,
// added when missing.
std::optional<std::string> with_full_calc(const velm_xmltree::XmlTree& part);

}  // namespace

std::optional<std::string> workbook_part_with_full_calc(const Workbook& workbook) {
  if (workbook.workbook_part) return with_full_calc(*workbook.workbook_part);
  const auto bytes = velm_opc::read_part(workbook.package, "xl/workbook.xml");
  if (!bytes) return std::nullopt;
  auto tree = read_xml_part(std::string(velm_opc::as_text(*bytes)), "xl/workbook.xml");
  if (!tree) return std::nullopt;
  return with_full_calc(*tree);
}

namespace {

std::optional<std::string> with_full_calc(const velm_xmltree::XmlTree& part) {
  const velm_xmltree::XmlTree* tree = &part;
  if (!tree->root) return std::nullopt;
  const NodeId root = *tree->root;
  const auto root_tag = xlsx::element_tag(*tree, root);
  if (!root_tag) return std::nullopt;
  const std::string prefix(xlsx::name_prefix(root_tag->name));
  velm_xmltree::NodeOverrides overrides;
  if (const auto calc = child_by_name(*tree, root, "calcPr")) {
    const auto tag = xlsx::element_tag(*tree, *calc);
    if (!tag) return std::nullopt;
    if (xlsx::attr_text(*tag, "fullCalcOnLoad") == "1") return std::nullopt;  // already asks for it
    // Rebuild the start tag without any old flag, then add it.
    std::string start = "<";
    start += tag->name;
    // Every other attribute is kept in its written form.
    const std::string_view attributes = tag->attributes;
    std::string rest;
    velm_xmltree::AttrIterator attrs(attributes);
    velm_xmltree::AttrEntry entry;
    while (attrs.next(entry)) {
      if (entry.problem != velm_xmltree::AttrEntry::Problem::None) continue;
      if (xlsx::local_name(entry.name) == "fullCalcOnLoad") continue;
      // The entry runs from its name to the closing quote of its value.
      const std::size_t end =
          static_cast<std::size_t>(entry.value.data() - attributes.data()) + entry.value.size() + 1;
      rest += ' ';
      rest += attributes.substr(entry.offset, end - entry.offset);
    }
    start += rest + " fullCalcOnLoad=\"1\"";
    const auto [open, end] = velm_xmltree::tag_texts(*tree, *calc);
    if (end.empty()) {
      start += "/>";
      std::string whole = start;
      overrides.emplace(*calc, std::move(whole));
    } else {
      start += ">";
      std::string whole = start;
      if (const auto inner = velm_xmltree::inner_source(*tree, *calc)) whole += *inner;
      whole += end;
      overrides.emplace(*calc, std::move(whole));
    }
    std::string out;
    velm_xmltree::write_tree(*tree, out, overrides);
    return out;
  }
  // No calcPr: one goes before the first element the schema puts after it.
  static constexpr std::string_view kAfterCalc[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                                    "smartTagPr",     "smartTagTypes",       "webPublishing",
                                                    "fileRecoveryPr", "webPublishObjects",   "extLst"};
  std::optional<NodeId> anchor;
  for (const auto& child : tree->children_of(root)) {
    if (!child.is_element()) continue;
    const auto name = xlsx::element_local_name(*tree, child.node);
    for (const auto after : kAfterCalc) {
      if (name == after) anchor = child.node;
    }
    if (anchor) break;
  }
  const std::string calc_text = fmt::format("<{}calcPr fullCalcOnLoad=\"1\"/>", prefix);
  if (!tree->nodes[root.value].end) return std::nullopt;  // <workbook/>: nothing to add to
  const velm_xmltree::AnchoredInsert insert{anchor, calc_text};
  std::string inner;
  velm_xmltree::write_children_with_inserts(*tree, root, inner, overrides, std::span(&insert, 1));
  const auto [open, end] = velm_xmltree::tag_texts(*tree, root);
  overrides.emplace(root, open + inner + end);
  std::string out;
  velm_xmltree::write_tree(*tree, out, overrides);
  return out;
}

}  // namespace

}  // namespace zuzi_dez::xlsx

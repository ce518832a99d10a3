// Paragraph and run property children read by local name.

#include <velm_wml/props_by_name.hpp>

#include <velm_base/number.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_wml {

namespace xt = velm_xmltree;

namespace {

// A switch without val is on. Just the exact spellings "0", "off" and "false" turn it off, so an
// empty value or "False" still counts as on.
bool switch_on(const xt::XmlElement& element) {
  const auto val = xt::attr_value(element, "val");
  return !val || !(*val == "0" || *val == "off" || *val == "false");
}

// Reads tab stops leniently: a child that is not a tab, or a tab without val or pos, is skipped
// and the others stay. read_tabs in props.cpp refuses the whole list in the same case.
PprTabs read_tab_children(const XmlTree& tree, NodeId tabs) {
  PprTabs out;
  for_each_child_element(tree, tabs, [&](NodeId, const xt::XmlElement& tab, std::string_view local) {
    if (local != "tab") return;
    auto val = xt::attr_value(tab, "val");
    auto pos = xt::attr_value(tab, "pos");
    if (!val || !pos) return;
    // Each stop gets position 0, so the order of the stops is told by the vector and not by that
    // field.
    out.stops.push_back(
        {0, std::move(*val), WmlMeasure::from_text(std::move(*pos)), xt::attr_value(tab, "leader")});
  });
  return out;
}

// Order and repeats do not matter here, unlike in read_num_pr. A value that is missing or not a
// number is passed over and leaves the earlier one: ilvl "1" followed by ilvl "x" stays 1, while a
// following "2" replaces it.
PprNumbering read_numbering_children(const XmlTree& tree, NodeId num_pr) {
  PprNumbering out;
  for_each_child_element(tree, num_pr, [&](NodeId, const xt::XmlElement& item, std::string_view local) {
    if (local != "ilvl" && local != "numId") return;
    const auto val = xt::attr_value(item, "val");
    if (!val) return;
    const auto number = velm_base::parse_signed_i64(*val);
    if (!number) return;
    (local == "ilvl" ? out.ilvl : out.num_id) = *number;
  });
  return out;
}

WmlParaBorders read_border_children(const XmlTree& tree, NodeId pbdr) {
  WmlParaBorders out;
  for_each_child_element(tree, pbdr, [&](NodeId, const xt::XmlElement& edge, std::string_view local) {
    for (const ParaBorderSide side : kParaBorderSides) {
      // The element is compared with each side name in turn, so a child that names no side of a
      // paragraph border is passed over.
      if (local != para_border_side_name(side)) continue;
      WmlBorder border = read_border(edge);
      // An edge without val is ignored and does not clear a border read earlier for the same side.
      // A later edge with val replaces the earlier one.
      if (border.val) out.side(side) = std::move(border);
    }
  });
  return out;
}

// Every element child of `parent` that `read` gives a value for, in order.
template <class Value>
std::vector<Value> read_each_child(const XmlTree& tree, NodeId parent,
                                   std::optional<Value> (*read)(const XmlTree&, NodeId)) {
  // `read` parses the child's start tag itself and gives none for one that
  // does not read, so the children are not parsed twice.
  const auto children = tree.children_of(parent);
  std::vector<Value> out;
  // The number of children is an upper bound, since text and elements without a value add nothing.
  out.reserve(children.size());
  for (const auto& child : children) {
    if (!child.is_element()) continue;
    // Elements without a value leave no gap, so an index into the result is not the child's
    // position under its parent.
    if (auto value = read(tree, child.node)) out.push_back(std::move(*value));
  }
  return out;
}

}  // namespace

std::optional<PprChildValue> read_ppr_child(const XmlTree& tree, NodeId child) {
  // The id indexes the node table, so one past its end gives no value instead of reading outside
  // the table.
  if (child.value >= tree.nodes.size()) return std::nullopt;
  const auto view = xt::element_view(tree, child);
  if (!view) return std::nullopt;
  const std::string_view local = xt::element_local_name(*view);
  if (local == "jc" || local == "pStyle") {
    auto val = xt::attr_value(*view, "val");
    // Alignment and style mean nothing without val, so such a child gives no value at all, not an
    // empty one.
    if (!val) return std::nullopt;
    if (local == "jc") return PprChildValue{WmlJc(std::move(*val))};
    return PprChildValue{PprStyleRef{std::move(*val)}};
  }
  if (local == "ind") {
    const auto side = [&](std::string_view name) -> std::optional<WmlMeasure> {
      auto text = xt::attr_value(*view, name);
      return text ? std::optional(WmlMeasure::from_text(std::move(*text))) : std::nullopt;
    };
    // The start and end indents are handed over beside the record from read_ind and are not merged
    // with it. Each one stays empty when its attribute is missing.
    return PprChildValue{PprInd{read_ind(*view), side("start"), side("end")}};
  }
  if (local == "spacing") return PprChildValue{read_spacing(*view)};
  // The three group readers called from here on cannot fail. A group without a readable entry
  // still gives a value, with nothing set in it, so the caller can tell it from a group that is
  // absent.
  if (local == "tabs") return PprChildValue{read_tab_children(tree, child)};
  if (local == "numPr") return PprChildValue{read_numbering_children(tree, child)};
  if (local == "pBdr") return PprChildValue{read_border_children(tree, child)};
  if (local == "framePr") return PprChildValue{PprFrame{xt::attr_value(*view, "dropCap")}};
  if (local == "widowControl")
    return PprChildValue{PprSwitchValue{PprSwitch::WidowControl, switch_on(*view)}};
  if (local == "pageBreakBefore")
    return PprChildValue{PprSwitchValue{PprSwitch::PageBreakBefore, switch_on(*view)}};
  if (local == "contextualSpacing")
    return PprChildValue{PprSwitchValue{PprSwitch::ContextualSpacing, switch_on(*view)}};
  // An unknown name gives no value, and read_ppr_children then leaves the child out of its list.
  return std::nullopt;
}

std::vector<PprChildValue> read_ppr_children(const XmlTree& tree, NodeId ppr) {
  return read_each_child(tree, ppr, &read_ppr_child);
}

// Tests the children in two stages: first those that have a meaning without val, then, after one
// shared check, those that need it.
std::optional<RprChildValue> read_rpr_child(const XmlTree& tree, NodeId child) {
  if (child.value >= tree.nodes.size()) return std::nullopt;
  const auto view = xt::element_view(tree, child);
  if (!view) return std::nullopt;
  const std::string_view local = xt::element_local_name(*view);
  const auto attr = [&](std::string_view name) { return xt::attr_value(*view, name); };
  if (local == "b") return RprChildValue{RprSwitchValue{RprSwitch::Bold, switch_on(*view)}};
  if (local == "i") return RprChildValue{RprSwitchValue{RprSwitch::Italic, switch_on(*view)}};
  if (local == "strike") return RprChildValue{RprSwitchValue{RprSwitch::Strike, switch_on(*view)}};
  // An underline without val is read as "single". A run style without val, on the next line, is
  // still reported, but with an empty word.
  if (local == "u") return RprChildValue{RprWordValue{RprWord::Underline, attr("val").value_or("single")}};
  if (local == "rStyle") return RprChildValue{RprWordValue{RprWord::Style, attr("val")}};
  if (local == "rFonts") {
    // The values are matched to the fields of RprFonts by position, so this order must follow the
    // order of its members. Missing attributes stay empty.
    return RprChildValue{RprFonts{attr("ascii"), attr("hAnsi"), attr("eastAsia"), attr("cs"),
                                  attr("asciiTheme"), attr("hAnsiTheme"), attr("eastAsiaTheme"),
                                  attr("cstheme")}};
  }
  if (local == "shd") {
    // The paint comes from fill alone, so shading that has just a val gives no value.
    auto fill = attr("fill");
    if (!fill) return std::nullopt;
    return RprChildValue{RprPaintValue{RprPaint::ShadingFill, WmlColour(std::move(*fill))}};
  }
  // Everything below needs val. A child that may come without one has to be tested above this
  // line, or it would be dropped here. Unknown names end with no value either here or at the last
  // return.
  auto val = attr("val");
  if (!val) return std::nullopt;
  if (local == "sz") return RprChildValue{RprWordValue{RprWord::Size, std::move(val)}};
  if (local == "highlight") return RprChildValue{RprWordValue{RprWord::Highlight, std::move(val)}};
  if (local == "vertAlign") return RprChildValue{RprWordValue{RprWord::VertAlign, std::move(val)}};
  if (local == "color") return RprChildValue{RprPaintValue{RprPaint::Color, WmlColour(std::move(*val))}};
  if (local == "w")
    return RprChildValue{RprLengthValue{RprLength::Scale, WmlMeasure::from_text(std::move(*val))}};
  // Under run properties spacing is a single length in val, whereas read_ppr_child reads an
  // element of the same name as a record of attributes.
  if (local == "spacing")
    return RprChildValue{RprLengthValue{RprLength::Spacing, WmlMeasure::from_text(std::move(*val))}};
  return std::nullopt;
}

std::vector<RprChildValue> read_rpr_children(const XmlTree& tree, NodeId rpr) {
  return read_each_child(tree, rpr, &read_rpr_child);
}

}  // namespace velm_wml

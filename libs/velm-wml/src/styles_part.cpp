// The styles part read into typed records.

#include <velm_wml/styles_part.hpp>

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_xmltree/node.hpp>
#include <velm_xmltree/tree.hpp>

#include "side_groups.hpp"

namespace velm_wml {

namespace {

namespace xt = velm_xmltree;

// The `val` of a child whose start tag has already read by name.
std::optional<std::string> val_of(const XmlTree& tree, NodeId node) {
  const auto view = xt::element_view(tree, node);
  return view ? xt::attr_value(*view, "val") : std::nullopt;
}

// The comparison is exact, so "TRUE" gives Other. Other keeps unknown text apart from a missing
// attribute, which gives Absent.
StyleDefaultMark default_mark_of(const std::optional<std::string>& text) noexcept {
  if (!text) return StyleDefaultMark::Absent;
  if (*text == "1" || *text == "on" || *text == "true") return StyleDefaultMark::On;
  if (*text == "0" || *text == "off" || *text == "false") return StyleDefaultMark::Off;
  return StyleDefaultMark::Other;
}

void read_style_table_props(const XmlTree& tree, NodeId tbl_pr, WmlStyleTableProps& table) {
  detail::for_each_child_name(tree, tbl_pr, [&](NodeId group, std::string_view local) {
    if (local == "tblCellMar") {
      // Margins from repeated tblCellMar groups add up in order, whereas a repeated tblBorders
      // replaces the borders read before it.
      for (auto& side : detail::read_margin_sides(tree, group)) table.cell_margins.push_back(std::move(side));
    } else if (local == "tblBorders") {
      table.borders = detail::read_border_sides(tree, group);
    }
  });
}

// `element` must be the view of `node`. Repeated children follow different rules: the last pPr,
// rPr or basedOn wins, the first name counts, and next and link take the first one that has a val.
WmlStyle read_one_style(const XmlTree& tree, NodeId node, const xt::XmlElement& element,
                        std::string style_id) {
  WmlStyle style;
  style.node = node;
  style.style_id = std::move(style_id);
  style.type = xt::attr_value(element, "type");
  style.default_mark = default_mark_of(xt::attr_value(element, "default"));
  bool named = false;
  detail::for_each_child_name(tree, node, [&](NodeId id, std::string_view local) {
    if (local == "pPr") {
      style.ppr = read_ppr_children(tree, id);
    } else if (local == "rPr") {
      style.rpr = read_rpr_children(tree, id);
    } else if (local == "basedOn") {
      style.based_on = val_of(tree, id);
    } else if (local == "tblPr") {
      read_style_table_props(tree, id, style.table);
    } else if (local == "name") {
      if (!named) style.name = val_of(tree, id);
      // Set even when the name had no val, so a later name element cannot fill the gap.
      named = true;
    } else if (local == "next" || local == "link") {
      std::optional<std::string>& target = local == "next" ? style.next : style.link;
      // Unlike name, an element without a val leaves the target open for the next one.
      if (!target) target = val_of(tree, id);
    }
  });
  return style;
}

// An rPr counts just inside rPrDefault and a pPr just inside pPrDefault. A repeated one overwrites
// the earlier.
void read_styles_doc_defaults(const XmlTree& tree, NodeId node, WmlDocDefaults& defaults) {
  detail::for_each_child_name(tree, node, [&](NodeId id, std::string_view local) {
    if (local != "rPrDefault" && local != "pPrDefault") return;
    const bool run = local == "rPrDefault";
    detail::for_each_child_name(tree, id, [&](NodeId inner, std::string_view name) {
      if (run && name == "rPr") defaults.rpr = read_rpr_children(tree, inner);
      if (!run && name == "pPr") defaults.ppr = read_ppr_children(tree, inner);
    });
  });
}

}  // namespace

WmlStylesPart read_styles_part(const XmlTree& tree, NodeId root) {
  WmlStylesPart part;
  detail::for_each_child_name(tree, root, [&](NodeId id, std::string_view local) {
    if (local == "docDefaults") {
      read_styles_doc_defaults(tree, id, part.doc_defaults);
      // With several docDefaults the last node is recorded, yet the properties gather in one
      // record: values from the first stay unless a later one replaces them.
      part.doc_defaults_node = id;
      return;
    }
    if (local != "style") return;
    const auto element = xt::element_view(tree, id);
    if (!element) return;
    auto style_id = xt::attr_value(*element, "styleId");
    // A style without a styleId is left out. Styles that share an id are all kept, in document
    // order, so resolving duplicates falls to the user of the list.
    if (!style_id) return;
    part.styles.push_back(read_one_style(tree, id, *element, std::move(*style_id)));
  });
  return part;
}

std::optional<WmlStylesRead> read_styles_text(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  auto tree = xt::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(fmt::format("styles part unreadable, document defaults and styles left empty: {}",
                                     display(tree.error())));
    return std::nullopt;
  }
  if (!tree->root) {
    velm_base::diag_line("styles part has no root element, document defaults and styles left empty");
    return std::nullopt;
  }
  // The tree travels with the model because the node ids in the model mean something just together
  // with it. It is moved into place first, and the model is then read from that final copy.
  WmlStylesRead read{std::move(*tree), {}};
  read.model = read_styles_part(read.tree, *read.tree.root);
  return read;
}

}  // namespace velm_wml

#include "velm_style/para_props.hpp"

#include <algorithm>
#include <string_view>

#include <velm_base/ascii.hpp>
#include <velm_base/number.hpp>
#include <velm_dml/theme.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/node.hpp>

#include "read_util.hpp"

namespace velm_style {

namespace xt = velm_xmltree;

BorderStyle border_style_from_val(std::string_view val) noexcept {
  if (val == "single") return BorderStyle::Single;
  if (val == "double") return BorderStyle::Double;
  if (val == "dotted") return BorderStyle::Dotted;
  if (val == "wave") return BorderStyle::Wave;
  if (val == "thinThickThinMediumGap") return BorderStyle::ThinThickThinMediumGap;
  if (val == "none" || val == "nil") return BorderStyle::None;
  return BorderStyle::Other;
}

namespace {

// An unsigned count capped at `cap`; 0 when absent or not a number.
// A border count (eighths of a point, points): its whole value at most `cap`,
// 0 when absent, negative or no number.
std::int64_t capped_count(const std::optional<velm_wml::WmlMeasure>& measure, std::int64_t cap) {
  if (!measure) return 0;
  return std::clamp<std::int64_t>(measure->whole().value_or(0), 0, cap);
}

std::optional<BorderSide> border_side_from_name(std::string_view local) noexcept {
  if (local == "top") return BorderSide::Top;
  if (local == "left") return BorderSide::Left;
  if (local == "bottom") return BorderSide::Bottom;
  if (local == "right") return BorderSide::Right;
  if (local == "between") return BorderSide::Between;
  if (local == "bar") return BorderSide::Bar;
  return std::nullopt;
}

// A length within [minimum, 31680] twips, or none.
std::optional<float> para_length(const std::optional<velm_wml::WmlMeasure>& measure, float minimum) {
  return measure ? detail::measure_in_range(*measure, minimum, kMaxParaTwips) : std::nullopt;
}

// The indentation rules shared by the element reader and the typed model
// values: a side that does not read leaves the layer's value.
void apply_ind(const velm_wml::WmlInd& ind, PPrLayer& layer) {
  if (auto v = para_length(ind.left, -kMaxParaTwips)) layer.ind_left = v;
  if (auto v = para_length(ind.right, -kMaxParaTwips)) layer.ind_right = v;
  if (auto v = para_length(ind.firstLine, 0.0f)) layer.ind_first_line = v;
  if (auto v = para_length(ind.hanging, 0.0f)) layer.ind_hanging = v;
}

// The spacing rules shared by the element reader and the typed model values.
void apply_spacing(const velm_wml::WmlSpacing& s, PPrLayer& layer) {
  if (auto v = para_length(s.before, 0.0f)) layer.space_before = v;
  if (auto v = para_length(s.after, 0.0f)) layer.space_after = v;
  if (s.beforeAutospacing) layer.before_autospacing = detail::is_true_text(*s.beforeAutospacing);
  if (s.afterAutospacing) layer.after_autospacing = detail::is_true_text(*s.afterAutospacing);
  if (auto v = para_length(s.line, 0.0f)) {
    layer.line = v;
    // A rule without a readable line means nothing on its own.
    if (s.lineRule) layer.line_rule = s.lineRule;
  }
}

void append_tab(PPrLayer& layer, velm_wml::WmlTabVal val, const velm_wml::WmlMeasure& pos,
                std::optional<std::string> leader) {
  const auto position = detail::measure_in_range(pos, -kMaxParaTwips, kMaxParaTwips);
  if (!position) return;
  layer.tabs->push_back(TabStopDef{std::move(val), std::move(leader), *position});
}

// One child of a `pPr`. `read_jc` is false for the verbatim children of a
// body paragraph, whose `jc` the model has already typed.
void apply_ppr_child(const XmlTree& tree, NodeId id, const xt::XmlElement& e, std::string_view local,
                     PPrLayer& layer, bool read_jc) {
  if (local == "jc") {
    if (!read_jc) return;
    if (auto val = xt::attr_value(e, "val")) layer.jc = std::move(val);
  } else if (local == "ind") {
    apply_ind(velm_wml::read_ind(e), layer);
  } else if (local == "pBdr") {
    auto borders = read_para_borders(tree, id);
    if (layer.borders) {
      merge_borders(*layer.borders, borders);
    } else {
      layer.borders = std::move(borders);
    }
  } else if (local == "tabs") {
    if (!layer.tabs) layer.tabs.emplace();
    detail::for_each_child_element(tree, id, [&](NodeId, const xt::XmlElement& tab, std::string_view name) {
      if (name != "tab") return;
      auto val = xt::attr_value(tab, "val");
      auto pos = xt::attr_value(tab, "pos");
      if (!val || !pos) return;
      append_tab(layer, std::move(*val), velm_wml::WmlMeasure::from_text(std::move(*pos)),
                 xt::attr_value(tab, "leader"));
    });
  } else if (local == "numPr") {
    detail::for_each_child_element(tree, id, [&](NodeId, const xt::XmlElement& item, std::string_view name) {
      if (name != "ilvl" && name != "numId") return;
      const auto val = xt::attr_value(item, "val");
      if (!val) return;
      const auto number = velm_base::parse_signed_i64(*val);
      if (!number) return;
      (name == "ilvl" ? layer.ilvl : layer.num_id) = *number;
    });
  } else if (local == "spacing") {
    apply_spacing(velm_wml::read_spacing(e), layer);
  } else if (local == "widowControl") {
    layer.widow_control = detail::element_toggle(e);
  } else if (local == "pageBreakBefore") {
    layer.page_break_before = detail::element_toggle(e);
  } else if (local == "contextualSpacing") {
    layer.contextual_spacing = detail::element_toggle(e);
  } else if (local == "framePr") {
    layer.drop_cap = drop_cap_from_val(xt::attr_value(e, "dropCap"));
  }
}

// The model's numbering reference: an unsigned number capped at `cap`, 0
// when it does not read as one of 32 bits.
std::int64_t typed_num_value(std::string_view text, std::uint32_t cap) {
  return std::min(velm_base::parse_unsigned<std::uint32_t>(text).value_or(0), cap);
}

}  // namespace

DropCap drop_cap_from_val(const std::optional<std::string>& val) noexcept {
  if (val == "drop") return DropCap::Drop;
  if (val == "margin") return DropCap::Margin;
  return DropCap::None;
}

std::optional<BorderSpec> convert_border(const velm_wml::WmlBorder& border) {
  if (!border.val) return std::nullopt;
  BorderSpec spec;
  spec.style = border_style_from_val(*border.val);
  spec.width = static_cast<float>(capped_count(border.sz, 1584)) * 2.5f;
  spec.space = static_cast<float>(capped_count(border.space, 31)) * 20.0f;
  if (border.color && !border.color->is_auto()) spec.color = border.color;
  return spec;
}

void merge_borders(ParaBorders& target, const ParaBorders& source) {
  for (const auto side : velm_wml::kParaBorderSides) {
    if (source.side(side)) target.side(side) = source.side(side);
  }
}

ParaBorders read_para_borders(const XmlTree& tree, NodeId pbdr) {
  ParaBorders borders;
  detail::for_each_child_element(tree, pbdr, [&](NodeId, const xt::XmlElement& e, std::string_view local) {
    const auto side = border_side_from_name(local);
    if (!side) return;
    if (auto edge = convert_border(velm_wml::read_border(e))) borders.side(*side) = std::move(edge);
  });
  return borders;
}

ParaBorders borders_from_model(const velm_wml::WmlParaBorders& model) {
  ParaBorders borders;
  for (const auto side : velm_wml::kParaBorderSides) {
    if (model.side(side)) borders.side(side) = convert_border(*model.side(side));
  }
  return borders;
}

PPrLayer parse_ppr_element(const XmlTree& tree, NodeId ppr) {
  PPrLayer layer;
  detail::for_each_child_element(tree, ppr, [&](NodeId id, const xt::XmlElement& e, std::string_view local) {
    apply_ppr_child(tree, id, e, local, layer, true);
  });
  return layer;
}

DirectParaProps parse_paragraph_props(const XmlTree& tree, NodeId ppr) {
  DirectParaProps result;
  detail::for_each_child_element(tree, ppr, [&](NodeId id, const xt::XmlElement& e, std::string_view local) {
    if (local == "pStyle") {
      if (auto val = xt::attr_value(e, "val")) result.style_id = std::move(val);
      return;
    }
    apply_ppr_child(tree, id, e, local, result.layer, true);
  });
  return result;
}

DirectParaProps parse_paragraph_props(const XmlTree& tree, const velm_wml::WmlParagraph& paragraph) {
  DirectParaProps result;
  if (!paragraph.ppr) return result;
  const velm_wml::WmlPPr& ppr = *paragraph.ppr;
  PPrLayer& layer = result.layer;
  result.style_id = ppr.pStyle;
  layer.jc = ppr.jc;
  if (ppr.spacing) apply_spacing(*ppr.spacing, layer);
  if (ppr.ind) apply_ind(*ppr.ind, layer);
  if (ppr.tabs) {
    layer.tabs.emplace();
    for (const auto& tab : *ppr.tabs) append_tab(layer, tab.val, tab.pos, tab.leader);
  }
  if (ppr.pBdr) layer.borders = borders_from_model(*ppr.pBdr);
  if (ppr.numPr) {
    if (ppr.numPr->numId) layer.num_id = typed_num_value(*ppr.numPr->numId, 2147483647u);
    if (ppr.numPr->ilvl) layer.ilvl = typed_num_value(*ppr.numPr->ilvl, 8u);
  }
  // Children the model did not type (repeated or unusual elements) are read
  // from the tree and override the typed values.
  for (const auto& kept : ppr.kept) {
    if (kept.node.value >= tree.nodes.size()) continue;
    const auto view = xt::element_view(tree, kept.node);
    if (!view) continue;
    const auto local = xt::element_local_name(*view);
    static constexpr std::string_view kRead[] = {
        "numPr",   "tabs",   "pBdr", "ind", "pageBreakBefore", "widowControl", "contextualSpacing",
        "spacing", "framePr"};
    if (std::ranges::find(kRead, local) == std::end(kRead)) continue;
    apply_ppr_child(tree, kept.node, *view, local, layer, false);
  }
  return result;
}

}  // namespace velm_style

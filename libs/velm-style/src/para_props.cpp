#include "velm_style/para_props.hpp"

#include <algorithm>
#include <string_view>
#include <variant>

#include <velm_base/ascii.hpp>
#include <velm_base/number.hpp>
#include <velm_base/overloaded.hpp>
#include <velm_dml/theme.hpp>
#include <velm_wml/kept_values.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/props_by_name.hpp>

#include "read_util.hpp"

namespace velm_style {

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

// An `ind` element: "start" and "end", the spellings that name no side,
// count where the side's own attribute does not read.
void apply_ind_element(const velm_wml::PprInd& element, PPrLayer& layer) {
  apply_ind(element.ind, layer);
  if (!para_length(element.ind.left, -kMaxParaTwips)) {
    if (auto v = para_length(element.start, -kMaxParaTwips)) layer.ind_left = v;
  }
  if (!para_length(element.ind.right, -kMaxParaTwips)) {
    if (auto v = para_length(element.end, -kMaxParaTwips)) layer.ind_right = v;
  }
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

// One child of a `pPr` as the model reads it by name.
void apply_ppr_value(const velm_wml::PprChildValue& value, PPrLayer& layer) {
  std::visit(velm_base::Overloaded{
                 [&](const velm_wml::WmlJc& jc) { layer.jc = jc; },
                 [&](const velm_wml::PprInd& ind) { apply_ind_element(ind, layer); },
                 [&](const velm_wml::WmlSpacing& spacing) { apply_spacing(spacing, layer); },
                 [&](const velm_wml::PprTabs& tabs) {
                   if (!layer.tabs) layer.tabs.emplace();
                   for (const velm_wml::WmlTabStop& tab : tabs.stops)
                     append_tab(layer, tab.val, tab.pos, tab.leader);
                 },
                 [&](const velm_wml::PprNumbering& numbering) {
                   if (numbering.ilvl) layer.ilvl = numbering.ilvl;
                   if (numbering.num_id) layer.num_id = numbering.num_id;
                 },
                 [&](const velm_wml::WmlParaBorders& model) {
                   const ParaBorders borders = borders_from_model(model);
                   if (layer.borders) {
                     merge_borders(*layer.borders, borders);
                   } else {
                     layer.borders = borders;
                   }
                 },
                 [&](const velm_wml::PprSwitchValue& flag) {
                   switch (flag.which) {
                     case velm_wml::PprSwitch::WidowControl:
                       layer.widow_control = flag.on;
                       break;
                     case velm_wml::PprSwitch::PageBreakBefore:
                       layer.page_break_before = flag.on;
                       break;
                     case velm_wml::PprSwitch::ContextualSpacing:
                       layer.contextual_spacing = flag.on;
                       break;
                   }
                 },
                 [&](const velm_wml::PprFrame& frame) { layer.drop_cap = drop_cap_from_val(frame.drop_cap); },
                 [](const velm_wml::PprStyleRef&) {},
             },
             value);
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

ParaBorders borders_from_model(const velm_wml::WmlParaBorders& model) {
  ParaBorders borders;
  for (const auto side : velm_wml::kParaBorderSides) {
    if (model.side(side)) borders.side(side) = convert_border(*model.side(side));
  }
  return borders;
}

PPrLayer ppr_layer_from_values(std::span<const velm_wml::PprChildValue> values) {
  PPrLayer layer;
  for (const auto& value : values) apply_ppr_value(value, layer);
  return layer;
}

DirectParaProps parse_paragraph_props(const velm_wml::WmlParagraph& paragraph) {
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
  // Children the record keeps as written (repeated or unusual elements), as
  // the model read them by name, override the typed values; their `jc` is
  // the record's already.
  velm_wml::for_each_kept_value(ppr, [&](const velm_wml::PprChildValue& value) {
    if (std::holds_alternative<velm_wml::WmlJc>(value) ||
        std::holds_alternative<velm_wml::PprStyleRef>(value))
      return;
    apply_ppr_value(value, layer);
  });
  // The frame the record keeps (the last `framePr`), while it keeps it.
  if (ppr.framePr && std::ranges::any_of(ppr.kept, [&](const velm_wml::KeptChild& kept) {
        return kept.node == ppr.framePr->node;
      })) {
    layer.drop_cap = drop_cap_from_val(ppr.framePr->dropCap);
  }
  return result;
}

}  // namespace velm_style

#include "velm_style/run_props.hpp"

#include <algorithm>
#include <string_view>

#include <velm_base/number.hpp>
#include <velm_dml/theme.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/node.hpp>

#include "read_util.hpp"

namespace velm_style {

namespace xt = velm_xmltree;

namespace {

constexpr float kMaxCharSpacing = 31680.0f;

// The font size rule: unreadable reads as 1, then 1 to 3276.
std::uint32_t size_from_text(std::string_view text) {
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(kMinFontHalfPoints);
  return std::clamp(value, kMinFontHalfPoints, kMaxFontHalfPoints);
}

template <class Field>
void set_if_present(std::optional<Field>& field, std::optional<std::string> value) {
  if (value) field = Field(std::move(*value));
}

void apply_rpr_child(const xt::XmlElement& e, std::string_view local, RPrLayer& layer) {
  if (local == "b") {
    layer.bold = detail::element_toggle(e);
  } else if (local == "i") {
    layer.italic = detail::element_toggle(e);
  } else if (local == "strike") {
    layer.strike = detail::element_toggle(e);
  } else if (local == "u") {
    layer.underline = xt::attr_value(e, "val").value_or("single");
  } else if (local == "w") {
    if (auto v = detail::attr_float_in_range(e, "val", 1.0f, 600.0f)) layer.char_scale = v;
  } else if (local == "sz") {
    if (auto val = xt::attr_value(e, "val")) layer.sz = size_from_text(*val);
  } else if (local == "shd") {
    set_if_present(layer.shd_fill, xt::attr_value(e, "fill"));
  } else if (local == "color") {
    set_if_present(layer.color, xt::attr_value(e, "val"));
  } else if (local == "rFonts") {
    set_if_present(layer.ascii, xt::attr_value(e, "ascii"));
    set_if_present(layer.h_ansi, xt::attr_value(e, "hAnsi"));
    set_if_present(layer.east_asia, xt::attr_value(e, "eastAsia"));
    set_if_present(layer.cs, xt::attr_value(e, "cs"));
    set_if_present(layer.ascii_theme, xt::attr_value(e, "asciiTheme"));
    set_if_present(layer.h_ansi_theme, xt::attr_value(e, "hAnsiTheme"));
    set_if_present(layer.east_asia_theme, xt::attr_value(e, "eastAsiaTheme"));
    set_if_present(layer.cs_theme, xt::attr_value(e, "cstheme"));
  } else if (local == "spacing") {
    if (auto v = detail::attr_float_in_range(e, "val", -kMaxCharSpacing, kMaxCharSpacing))
      layer.char_spacing = v;
  } else if (local == "highlight") {
    set_if_present(layer.highlight, xt::attr_value(e, "val"));
  } else if (local == "vertAlign") {
    set_if_present(layer.vert_align, xt::attr_value(e, "val"));
  }
}

// `rStyle` is read beside the layer for body runs only.
void apply_run_child(const xt::XmlElement& e, std::string_view local, DirectRunProps& result) {
  if (local == "rStyle") {
    result.style_id = xt::attr_value(e, "val");
    return;
  }
  apply_rpr_child(e, local, result.layer);
}

void resolve_slot(std::optional<std::string>& slot, const std::optional<std::string>& explicit_name,
                  const std::optional<std::string>& theme_name, const velm_dml::ThemeFonts* theme_fonts,
                  std::optional<std::string_view> theme_script) {
  if (theme_fonts && theme_name) {
    if (auto typeface = velm_dml::theme_font_typeface(*theme_fonts, *theme_name, theme_script)) {
      slot = std::move(typeface);
      return;
    }
  }
  if (explicit_name) slot = explicit_name;
}

template <class Field>
void override_text(std::optional<Field>& field, const std::optional<Field>& value) {
  if (value) field = value;
}

}  // namespace

RPrLayer parse_rpr_element(const XmlTree& tree, NodeId rpr) {
  RPrLayer layer;
  detail::for_each_child_element(tree, rpr, [&](NodeId, const xt::XmlElement& e, std::string_view local) {
    apply_rpr_child(e, local, layer);
  });
  return layer;
}

DirectRunProps parse_run_props(const XmlTree& tree, NodeId rpr) {
  DirectRunProps result;
  detail::for_each_child_element(tree, rpr, [&](NodeId, const xt::XmlElement& e, std::string_view local) {
    apply_run_child(e, local, result);
  });
  return result;
}

DirectRunProps parse_run_props(const XmlTree& tree, const velm_wml::WmlRun& run) {
  DirectRunProps result;
  if (!run.rpr) return result;
  const velm_wml::WmlRPr& rpr = *run.rpr;
  RPrLayer& layer = result.layer;
  if (rpr.rFonts) {
    layer.ascii = rpr.rFonts->ascii;
    layer.h_ansi = rpr.rFonts->hAnsi;
    layer.east_asia = rpr.rFonts->eastAsia;
    layer.cs = rpr.rFonts->cs;
  }
  layer.bold = rpr.b;
  layer.italic = rpr.i;
  layer.strike = rpr.strike;
  layer.underline = rpr.u;
  layer.color = rpr.color;
  layer.vert_align = rpr.vertAlign;
  layer.highlight = rpr.highlight;
  if (rpr.shd) layer.shd_fill = rpr.shd->fill;
  if (rpr.sz) layer.sz = size_from_text(*rpr.sz);
  for (const auto& kept : rpr.kept) {
    if (kept.node.value >= tree.nodes.size()) continue;
    const auto view = xt::element_view(tree, kept.node);
    if (!view) continue;
    apply_run_child(*view, xt::element_local_name(*view), result);
  }
  return result;
}

void resolve_run_fonts(ResolvedRunStyle& style, const RPrLayer& layer,
                       const velm_dml::ThemeFonts* theme_fonts,
                       std::optional<std::string_view> theme_script) {
  resolve_slot(style.font_ascii, layer.ascii, layer.ascii_theme, theme_fonts, theme_script);
  resolve_slot(style.font_h_ansi, layer.h_ansi, layer.h_ansi_theme, theme_fonts, theme_script);
  resolve_slot(style.font_east_asia, layer.east_asia, layer.east_asia_theme, theme_fonts, theme_script);
  resolve_slot(style.font_cs, layer.cs, layer.cs_theme, theme_fonts, theme_script);
  if (layer.sz) style.sz = layer.sz;
  override_text(style.color, layer.color);
  override_text(style.underline, layer.underline);
  override_text(style.vert_align, layer.vert_align);
  override_text(style.shd_fill, layer.shd_fill);
  override_text(style.highlight, layer.highlight);
  if (layer.char_spacing) style.char_spacing = *layer.char_spacing;
  if (layer.char_scale) style.char_scale = *layer.char_scale;
}

}  // namespace velm_style

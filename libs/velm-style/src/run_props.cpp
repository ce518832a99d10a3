/*
 * Turns WordprocessingML run properties into an `RPrLayer`, whose empty fields mean that the
 * source said nothing, and lays such layers over a resolved style. Style sheets come in as a list
 * of values read by name; body runs come in as a typed record plus the values it kept as written.
 * Both routes share `apply_rpr_value`. Because `resolve_run_fonts` overwrites whatever its layer
 * sets and leaves the rest, layers have to be applied from the lowest priority to the highest.
 */
#include "velm_style/run_props.hpp"

#include <algorithm>
#include <string_view>
#include <variant>

#include <velm_base/number.hpp>
#include <velm_base/overloaded.hpp>
#include <velm_dml/theme.hpp>
#include <velm_wml/kept_values.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/props_by_name.hpp>

#include "read_util.hpp"

namespace velm_style {

namespace {

// Bounds character spacing on both sides, since spacing may also be negative.
constexpr float kMaxCharSpacing = 31680.0f;

// The font size rule: unreadable reads as 1, then 1 to 3276.
std::uint32_t size_from_text(std::string_view text) {
  // Text that does not parse falls back to the minimum, not to an absent size, so a bad `sz` still
  // overrides an inherited one. "0" gives 1, "24" stays 24 and "5000" gives 3276.
  const auto value = velm_base::parse_unsigned<std::uint32_t>(text).value_or(kMinFontHalfPoints);
  return std::clamp(value, kMinFontHalfPoints, kMaxFontHalfPoints);
}

// An absent value leaves the field as it was, so a later element that names only some attributes
// keeps what earlier ones set.
void set_if_present(std::optional<std::string>& field, const std::optional<std::string>& value) {
  if (value) field = value;
}

// One child of an `rPr` as the model reads it by name; `rStyle` is read
// beside the layer, for body runs only.
void apply_rpr_value(const velm_wml::RprChildValue& value, RPrLayer& layer,
                     std::optional<std::string>* style_id) {
  using velm_wml::RprLength;
  using velm_wml::RprPaint;
  using velm_wml::RprSwitch;
  using velm_wml::RprWord;
  // Every branch writes straight into the shared layer, so where two values set the same field the
  // later one wins.
  std::visit(
      velm_base::Overloaded{
          [&](const velm_wml::RprSwitchValue& flag) {
            (flag.which == RprSwitch::Bold     ? layer.bold
             : flag.which == RprSwitch::Italic ? layer.italic
                                               : layer.strike) = flag.on;
          },
          [&](const velm_wml::RprWordValue& word) {
            // Underline and Style take over an absent value too, which clears what an earlier
            // element set. Size, Highlight and VertAlign ignore it.
            switch (word.which) {
              case RprWord::Underline:
                layer.underline = word.val;
                break;
              case RprWord::Size:
                if (word.val) layer.sz = size_from_text(*word.val);
                break;
              case RprWord::Highlight:
                set_if_present(layer.highlight, word.val);
                break;
              case RprWord::VertAlign:
                set_if_present(layer.vert_align, word.val);
                break;
              case RprWord::Style:
                if (style_id) *style_id = word.val;
                break;
            }
          },
          [&](const velm_wml::RprLengthValue& length) {
            // When `measure_in_range` gives nothing, the field keeps its earlier value, so a bad
            // measure never erases a good one.
            if (length.which == RprLength::Scale) {
              if (auto v = detail::measure_in_range(length.val, 1.0f, 600.0f)) layer.char_scale = v;
            } else if (auto v = detail::measure_in_range(length.val, -kMaxCharSpacing, kMaxCharSpacing)) {
              layer.char_spacing = v;
            }
          },
          [&](const velm_wml::RprPaintValue& paint) {
            (paint.which == RprPaint::Color ? layer.color : layer.shd_fill) = paint.val;
          },
          [&](const velm_wml::RprFonts& fonts) {
            // Names merge slot by slot: `ascii` from one element and `east_asia` from a later one
            // both survive. Theme names are stored beside the explicit ones, and `resolve_slot`
            // decides later which of the two is used.
            set_if_present(layer.ascii, fonts.ascii);
            set_if_present(layer.h_ansi, fonts.h_ansi);
            set_if_present(layer.east_asia, fonts.east_asia);
            set_if_present(layer.cs, fonts.cs);
            set_if_present(layer.ascii_theme, fonts.ascii_theme);
            set_if_present(layer.h_ansi_theme, fonts.h_ansi_theme);
            set_if_present(layer.east_asia_theme, fonts.east_asia_theme);
            set_if_present(layer.cs_theme, fonts.cs_theme);
          },
      },
      value);
}

// A theme name outranks an explicit one, but only when theme fonts are at hand and yield a
// typeface for it. A layer with "Arial" and a theme name thus ends as the theme typeface if the
// lookup succeeds and as "Arial" if it fails. With neither, the slot keeps the font of the layer
// below.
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

// A style reference among the values is dropped here, since the null pointer leaves it nowhere to
// go.
RPrLayer rpr_layer_from_values(std::span<const velm_wml::RprChildValue> values) {
  RPrLayer layer;
  for (const auto& value : values) apply_rpr_value(value, layer, nullptr);
  return layer;
}

// The typed fields are copied first and the kept values applied after them, so a kept value wins
// over a typed one for the same field. A run without `rpr` gives an empty layer and no style id.
DirectRunProps parse_run_props(const velm_wml::WmlRun& run) {
  DirectRunProps result;
  if (!run.rpr) return result;
  const velm_wml::WmlRPr& rpr = *run.rpr;
  RPrLayer& layer = result.layer;
  // Only the four explicit names are copied from the record; theme names reach the layer through
  // the kept values below.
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
  // Children the record keeps as written, as the model read them by name.
  velm_wml::for_each_kept_value(
      rpr, [&](const velm_wml::RprChildValue& value) { apply_rpr_value(value, layer, &result.style_id); });
  return result;
}

void resolve_run_fonts(ResolvedRunStyle& style, const RPrLayer& layer,
                       const velm_dml::ThemeFonts* theme_fonts,
                       std::optional<std::string_view> theme_script) {
  // Each slot is settled on its own, so one layer may take a theme font for `ascii` and an
  // explicit one for `cs`.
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

// Building a layout context from the package's part bytes.

#include "velm_layout/layout_context.hpp"

#include <fmt/format.h>

#include <velm_base/diag.hpp>
#include <velm_style/font_table.hpp>
#include <velm_style/settings.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_layout {
namespace {

constexpr std::uint32_t kFirstCompat15Mode = 15;

// The theme's fonts and colours from one parse of the part; a part that
// does not parse says so once and gives neither.
struct ThemeValues {
  std::optional<velm_dml::ThemeFonts> fonts;
  std::optional<velm_dml::ThemeColors> colors;
};
ThemeValues read_theme(std::string_view theme) {
  ThemeValues values;
  auto tree = velm_xmltree::parse_xml(std::string(theme));
  if (!tree) {
    velm_base::diag_line(fmt::format("theme part unreadable, theme fonts left empty: {}",
                                     velm_xmltree::display(tree.error())));
    values.fonts.emplace();
    return values;
  }
  values.fonts.emplace();
  if (tree->root) velm_dml::read_font_scheme(*tree, *tree->root, *values.fonts);
  if (auto parsed = velm_dml::parse_theme_colors(*tree)) values.colors = parsed->colors;
  return values;
}

void set_numbering(LayoutContext& ctx, std::string_view bytes) {
  velm_numbering::NumberingViews views = velm_numbering::read_numbering_views(bytes);
  ctx.numbering_state = std::move(views.state);
  ctx.numbering_defs = std::move(views.defs);
  ctx.hf_heights.clear();
}

}  // namespace

velm_dml::ThemeColors default_theme_colors() {
  constexpr std::array<std::uint32_t, 12> hex{0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                              0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
  velm_dml::ThemeColors colors;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    colors.slots[i] = {static_cast<std::uint8_t>(hex[i] >> 16), static_cast<std::uint8_t>(hex[i] >> 8),
                       static_cast<std::uint8_t>(hex[i])};
  }
  return colors;
}

LayoutContext prepare_layout_context(const ContextPartBytes& parts, LayoutFonts fonts) {
  LayoutContext ctx;
  std::optional<velm_dml::ThemeFonts> theme_fonts;
  if (parts.theme) {
    ThemeValues theme = read_theme(*parts.theme);
    theme_fonts = std::move(theme.fonts);
    ctx.theme_colors = theme.colors;
  }
  const std::optional<velm_style::SettingsValues> settings =
      parts.settings ? std::optional(velm_style::read_settings_values(*parts.settings)) : std::nullopt;
  if (settings) ctx.theme_font_lang = settings->theme_font_lang;
  ctx.fonts = std::move(fonts);
  set_family_kinds(ctx.fonts, velm_style::read_font_table(parts.font_table.value_or(std::string_view{})));
  ctx.styles = velm_style::parse_styles(
      parts.styles.value_or(std::string_view{}), std::move(theme_fonts),
      ctx.theme_font_lang ? std::optional<std::string_view>(*ctx.theme_font_lang) : std::nullopt);
  set_numbering(ctx, parts.numbering.value_or(std::string_view{}));
  if (settings) {
    ctx.default_tab_stop = settings->default_tab_stop;
    ctx.compat15 = settings->compatibility_mode && *settings->compatibility_mode >= kFirstCompat15Mode;
  }
  if (parts.theme) ctx.theme_part = std::string(*parts.theme);
  return ctx;
}

void sync_numbering(LayoutContext& ctx, const NumberingRevision& numbering) {
  if (!numbering.bytes) {
    if (!ctx.numbering_synced_rev) return;
    // The part was removed: no list definitions remain to number from.
    set_numbering(ctx, {});
    ctx.numbering_synced_rev.reset();
    return;
  }
  if (ctx.numbering_synced_rev == numbering.revision) return;
  set_numbering(ctx, *numbering.bytes);
  ctx.numbering_synced_rev = numbering.revision;
}

}  // namespace velm_layout

// Building a layout context from the package's parts as the model read
// them, and the header, footer and footnote heights it keeps.

#include "velm_layout/layout_context.hpp"

#include <fmt/format.h>

#include <velm_style/settings.hpp>

namespace velm_layout {
namespace {

constexpr std::uint32_t kFirstCompat15Mode = 15;

// Dropping the kept heights belongs with the swap: header, footer and footnote results measured
// under the old definitions must not be reused under the new ones.
void set_numbering(LayoutContext& ctx, const velm_numbering::NumberingViews& views) {
  ctx.numbering_state = views.state;
  ctx.numbering_defs = views.defs;
  ctx.hf_heights.clear();
}

}  // namespace

// Widths match by exact float equality, so a height kept at 468.0 is not found for 468.5; nullopt
// means nothing is kept for that pair.
std::optional<float> MeasuredParts::height(const velm_wml::SharedHeaderFooter& part, float width) const {
  for (const Entry& entry : heights_) {
    if (entry.part == part && entry.width == width) return entry.height;
  }
  return std::nullopt;
}

void MeasuredParts::keep(velm_wml::SharedHeaderFooter part, float width, float height) {
  // A full list is emptied outright rather than evicting one entry, which bounds its size at the
  // cost of measuring again.
  if (heights_.size() >= kMaxKept) heights_.clear();
  // Nothing checks for an existing pair here; with a duplicate, height() returns the earlier
  // entry.
  heights_.push_back(Entry{std::move(part), width, height});
}

bool MeasuredParts::footnotes_measured(const velm_wml::SharedFootnotes& part, float width) const {
  return footnotes_ && footnotes_->first == part && footnotes_->second == width;
}

// Only one part and width pair is remembered, so a new one replaces the last.
void MeasuredParts::set_footnotes_measured(velm_wml::SharedFootnotes part, float width) {
  footnotes_.emplace(std::move(part), width);
}

void MeasuredParts::forget_footnotes() { footnotes_.reset(); }

void MeasuredParts::clear() {
  heights_.clear();
  footnotes_.reset();
}

velm_dml::ThemeColors default_theme_colors() {
  constexpr std::array<std::uint32_t, 12> hex{0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x4472C4, 0xED7D31,
                                              0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
  velm_dml::ThemeColors colors;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    // Each cast keeps the low eight bits: 0x4472C4 becomes 0x44, 0x72, 0xC4.
    colors.slots[i] = {static_cast<std::uint8_t>(hex[i] >> 16), static_cast<std::uint8_t>(hex[i] >> 8),
                       static_cast<std::uint8_t>(hex[i])};
  }
  return colors;
}

LayoutContext prepare_layout_context(const ContextParts& parts, LayoutFonts fonts) {
  LayoutContext ctx;
  std::optional<velm_dml::ThemeFonts> theme_fonts;
  if (parts.theme) {
    theme_fonts = parts.theme->fonts;
    ctx.theme_colors = parts.theme->colors;
  }
  const velm_style::SettingsValues settings =
      parts.settings ? velm_style::settings_values_from_model(*parts.settings) : velm_style::SettingsValues{};
  ctx.theme_font_lang = settings.theme_font_lang;
  ctx.fonts = std::move(fonts);
  set_family_kinds(ctx.fonts, parts.font_table ? *parts.font_table : velm_wml::FontTable{});
  // The language view points into ctx.theme_font_lang, so that field has to be set before this
  // call.
  ctx.styles = velm_style::style_sheet_from_model(
      parts.styles ? *parts.styles : velm_wml::WmlStylesPart{}, std::move(theme_fonts),
      ctx.theme_font_lang ? std::optional<std::string_view>(*ctx.theme_font_lang) : std::nullopt);
  set_numbering(ctx, parts.numbering ? *parts.numbering : velm_numbering::NumberingViews{});
  ctx.default_tab_stop = settings.default_tab_stop;
  // An absent mode counts as false, as does 14; 15 and above give true.
  ctx.compat15 = settings.compatibility_mode && *settings.compatibility_mode >= kFirstCompat15Mode;
  return ctx;
}

// Without views, a context that never synced keeps its current numbering; one that did is emptied
// once. With views, an unchanged revision returns early, so the kept heights survive.
void sync_numbering(LayoutContext& ctx, const NumberingRevision& numbering) {
  if (!numbering.views) {
    if (!ctx.numbering_synced_rev) return;
    // The part was removed: no list definitions remain to number from.
    set_numbering(ctx, velm_numbering::NumberingViews{});
    ctx.numbering_synced_rev.reset();
    return;
  }
  if (ctx.numbering_synced_rev == numbering.revision) return;
  set_numbering(ctx, *numbering.views);
  ctx.numbering_synced_rev = numbering.revision;
}

}  // namespace velm_layout

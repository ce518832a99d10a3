/*
 * Holds the token table and the text form of colours. One constant table, indexed by token, gives
 * a token's name, its key in theme files and the foreground token paired with it; only the search
 * by key has to walk the rows. The two colour functions share one notation, a hash followed by six
 * hex digits, or by eight when alpha is included. Nothing here keeps state.
 */
#include "dozu_du/theme.hpp"

#include <fmt/format.h>

#include "velm_base/hex.hpp"

namespace dozu_du {
namespace {

// One row of the token table. `foreground` is the token drawn on top of this one, and the contrast
// audit takes its pairs from it. It is empty for foreground tokens themselves and for unpaired
// ones such as borders.
struct TokenRow {
  std::string_view name;
  std::string_view key;
  std::optional<ThemeToken> foreground;
};

// The rows must stand in the order of the `ThemeToken` values, because lookups use `token_index`
// as the position and compare no names. A missing row would still build: the array's last entries
// would just have an empty name and key.
constexpr std::array<TokenRow, kThemeTokenCount> kTokens = {{
    {"Accent", "accent", ThemeToken::AccentForeground},
    {"AccentForeground", "accent.foreground", std::nullopt},
    {"ElementHover", "element.hover", ThemeToken::ElementHoverForeground},
    {"ElementHoverForeground", "element.hover_foreground", std::nullopt},
    {"ElementSelected", "element.selected", ThemeToken::ElementSelectedForeground},
    {"ElementSelectedForeground", "element.selected_foreground", std::nullopt},
    {"ElementActive", "element.active", ThemeToken::ElementActiveForeground},
    {"ElementActiveForeground", "element.active_foreground", std::nullopt},
    {"Error", "error", ThemeToken::ErrorForeground},
    {"ErrorForeground", "error.foreground", std::nullopt},
    {"ErrorContainer", "error.container", ThemeToken::ErrorContainerForeground},
    {"ErrorContainerForeground", "error.container_foreground", std::nullopt},
    {"Warning", "warning", ThemeToken::WarningForeground},
    {"WarningForeground", "warning.foreground", std::nullopt},
    {"Text", "text", std::nullopt},
    {"TextMuted", "text.muted", std::nullopt},
    {"TextDisabled", "text.disabled", std::nullopt},
    {"WindowBackground", "window.background", ThemeToken::Text},
    {"SurfaceBackground", "surface.background", ThemeToken::Text},
    {"MenuBarBackground", "menu_bar.background", ThemeToken::Text},
    {"ToolbarBackground", "toolbar.background", ThemeToken::Text},
    {"StatusBarBackground", "status_bar.background", ThemeToken::Text},
    {"ElevatedSurfaceBackground", "elevated_surface.background", ThemeToken::Text},
    {"PanelBackground", "panel.background", ThemeToken::Text},
    {"MenuBackground", "menu.background", ThemeToken::Text},
    {"DialogBackground", "dialog.background", ThemeToken::Text},
    {"DocumentCanvas", "document.canvas", ThemeToken::Text},
    {"BorderSubtle", "border.subtle", std::nullopt},
    {"Border", "border", std::nullopt},
    {"BorderStrong", "border.strong", std::nullopt},
    {"BorderVariant", "border.variant", std::nullopt},
    {"ControlBackground", "control.background", ThemeToken::ControlForeground},
    {"ControlForeground", "control.foreground", std::nullopt},
    {"ControlBorder", "control.border", std::nullopt},
    {"ControlHover", "control.hover", ThemeToken::ControlForeground},
    {"ControlActive", "control.active", ThemeToken::ControlForeground},
    {"ControlDisabled", "control.disabled", std::nullopt},
    {"ToastBackground", "toast.background", ThemeToken::ToastForeground},
    {"ToastForeground", "toast.foreground", std::nullopt},
    {"Scrim", "scrim", std::nullopt},
    {"Shadow", "shadow", std::nullopt},
    {"DocumentPage", "document.page", ThemeToken::DocumentText},
    {"DocumentPageBorder", "document.page_border", std::nullopt},
    {"DocumentCaret", "document.caret", std::nullopt},
    {"DocumentSelection", "document.selection", ThemeToken::DocumentSelectionForeground},
    {"DocumentSelectionForeground", "document.selection_foreground", std::nullopt},
    {"DocumentText", "document.text", std::nullopt},
    {"DocumentDarkPaperPage", "document.dark_paper_page", ThemeToken::DocumentDarkPaperText},
    {"DocumentDarkPaperText", "document.dark_paper_text", std::nullopt},
    {"RulerBand", "ruler.band", std::nullopt},
    {"RulerBody", "ruler.body", std::nullopt},
    {"RulerTick", "ruler.tick", std::nullopt},
    {"RulerMarker", "ruler.marker", std::nullopt},
    {"RulerLabel", "ruler.label", std::nullopt},
    {"FocusRing", "focus_ring", std::nullopt},
    {"GridLine", "grid.line", std::nullopt},
    {"GridHeader", "grid.header", ThemeToken::GridHeaderForeground},
    {"GridHeaderForeground", "grid.header_foreground", std::nullopt},
    {"DocumentRef1", "document.ref1", std::nullopt},
    {"DocumentRef2", "document.ref2", std::nullopt},
    {"DocumentRef3", "document.ref3", std::nullopt},
    {"DocumentRef4", "document.ref4", std::nullopt},
    {"DocumentRef5", "document.ref5", std::nullopt},
    {"DocumentRef6", "document.ref6", std::nullopt},
}};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view token_name(ThemeToken token) noexcept { return kTokens[token_index(token)].name; }

std::string_view token_key(ThemeToken token) noexcept { return kTokens[token_index(token)].key; }

// Compares whole keys, case included: "text.muted" gives TextMuted, while "Text.Muted" and an
// empty string give nullopt.
std::optional<ThemeToken> token_from_key(std::string_view key) noexcept {
  for (std::size_t i = 0; i < kThemeTokenCount; ++i) {
    if (kTokens[i].key == key) return token_at(i);
  }
  return std::nullopt;
}

std::optional<ThemeToken> token_foreground(ThemeToken token) noexcept {
  return kTokens[token_index(token)].foreground;
}

// Packs the optional into one byte. `kNoThemeToken` must stay outside the range of real tokens, or
// a caller could not tell "none" from a token.
std::uint8_t token_foreground_byte(ThemeToken token) noexcept {
  const std::optional<ThemeToken> foreground = token_foreground(token);
  return foreground ? static_cast<std::uint8_t>(*foreground) : kNoThemeToken;
}

std::string_view appearance_name(Appearance appearance) noexcept {
  return appearance == Appearance::Dark ? "Dark" : "Light";
}

// Accepts "#RRGGBB" or "#RRGGBBAA" only. Empty text, a missing hash, three-digit shorthand or a
// bad digit gives nullopt, not a partly filled colour.
std::optional<Rgba> theme_parse_color(std::string_view text) noexcept {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  // Alpha starts opaque and is overwritten only when the text has a fourth pair.
  std::array<std::uint8_t, 4> channels = {0, 0, 0, 255};
  // Pair n sits at offsets 1 + 2n and 2 + 2n. Seven characters give pairs 0 to 2, since 3 * 2 + 1
  // is not below 7; nine give a fourth, so "#FF000080" becomes 255, 0, 0, 128.
  for (std::size_t pair = 0; pair * 2 + 1 < text.size(); ++pair) {
    const auto byte = velm_base::hex_pair_value(text[1 + pair * 2], text[2 + pair * 2]);
    if (!byte) return std::nullopt;
    channels[pair] = *byte;
  }
  return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

// Leaves alpha out when it is 255, so the result has seven or nine characters, the two lengths
// `theme_parse_color` accepts.
std::string theme_color_text(Rgba colour) {
  // Formatted rather than joined with `+` (a GCC 12 -Wrestrict false positive).
  return fmt::format("#{}",
                     colour.a == 255 ? velm_base::hex_rgb_text(colour) : velm_base::hex_rgba_text(colour));
}

}  // namespace dozu_du

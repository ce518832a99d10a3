#pragma once
// The 64 colour roles of the user interface and the theme record that gives
// each role one colour for one appearance.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dozu_du/colour.hpp"

namespace dozu_du {

// One colour role. The order is fixed: token iteration, written theme files
// and the colour array of `Theme` all follow it. Where an optional token is
// kept in one byte, `kNoThemeToken` stands for none.
enum class ThemeToken : std::uint8_t {
  Accent,
  AccentForeground,
  ElementHover,
  ElementHoverForeground,
  ElementSelected,
  ElementSelectedForeground,
  ElementActive,
  ElementActiveForeground,
  Error,
  ErrorForeground,
  ErrorContainer,
  ErrorContainerForeground,
  Warning,
  WarningForeground,
  Text,
  TextMuted,
  TextDisabled,
  WindowBackground,
  SurfaceBackground,
  MenuBarBackground,
  ToolbarBackground,
  StatusBarBackground,
  ElevatedSurfaceBackground,
  PanelBackground,
  MenuBackground,
  DialogBackground,
  DocumentCanvas,
  BorderSubtle,
  Border,
  BorderStrong,
  BorderVariant,
  ControlBackground,
  ControlForeground,
  ControlBorder,
  ControlHover,
  ControlActive,
  ControlDisabled,
  ToastBackground,
  ToastForeground,
  Scrim,
  Shadow,
  DocumentPage,
  DocumentPageBorder,
  DocumentCaret,
  DocumentSelection,
  DocumentSelectionForeground,
  DocumentText,
  DocumentDarkPaperPage,
  DocumentDarkPaperText,
  RulerBand,
  RulerBody,
  RulerTick,
  RulerMarker,
  RulerLabel,
  FocusRing,
  GridLine,
  GridHeader,
  GridHeaderForeground,
  DocumentRef1,
  DocumentRef2,
  DocumentRef3,
  DocumentRef4,
  DocumentRef5,
  DocumentRef6,
};

inline constexpr std::size_t kThemeTokenCount = 64;
inline constexpr std::uint8_t kNoThemeToken = 64;

constexpr std::size_t token_index(ThemeToken token) noexcept { return static_cast<std::size_t>(token); }

// The token with index `index`; `index` must be below `kThemeTokenCount`.
constexpr ThemeToken token_at(std::size_t index) noexcept { return static_cast<ThemeToken>(index); }

// The variant name used in diagnostics ("AccentForeground").
std::string_view token_name(ThemeToken token) noexcept;

// The key theme files address the token by ("accent.foreground").
std::string_view token_key(ThemeToken token) noexcept;

// The token whose key equals `key` exactly (case-sensitive, no trimming).
std::optional<ThemeToken> token_from_key(std::string_view key) noexcept;

// The role drawn on top of the token (text and icons on that background).
std::optional<ThemeToken> token_foreground(ThemeToken token) noexcept;

// The same pairing as a byte, `kNoThemeToken` when there is none.
std::uint8_t token_foreground_byte(ThemeToken token) noexcept;

enum class Appearance : std::uint8_t { Light = 0, Dark = 1 };

// "Light" or "Dark".
std::string_view appearance_name(Appearance appearance) noexcept;

// "#RRGGBB" or "#RRGGBBAA" (hex digits of either case, nothing trimmed, no
// other notation); none otherwise.
std::optional<Rgba> theme_parse_color(std::string_view text) noexcept;

// "#RRGGBB" in upper-case hex, with "AA" added only when alpha is below 255.
std::string theme_color_text(Rgba colour);

// One complete palette. It carries no name: families and their themes are
// named in the theme file and the registry.
struct Theme {
  std::array<Rgba, kThemeTokenCount> colors{};
  // One of `kCanvasTextureIds` (the list's own text), or none for a plain desk.
  std::optional<std::string_view> canvas_texture;
  Appearance appearance = Appearance::Light;

  Rgba color(ThemeToken token) const noexcept { return colors[token_index(token)]; }
  Rgba& color(ThemeToken token) noexcept { return colors[token_index(token)]; }
  bool operator==(const Theme&) const = default;
};

struct ThemePairDefaults {
  Theme light;
  Theme dark;
};

// The velm-default family's two themes without a canvas texture, built once
// per process from the embedded family text. A fault in that text stops the
// program naming the asset.
const ThemePairDefaults& defaults();

}  // namespace dozu_du

#pragma once
// The small value types draw commands carry: text roles, interaction
// states, document fonts and scrollable-area names.

#include <cstdint>
#include <string>

namespace dozu_du {

// The five UI text roles, nominal 36, 24, 20, 20 and 18 pixels drawn at 14/15
// of nominal size; all bold except `BodyMedium`.
enum class TextStyle : std::uint8_t { TitleLarge, TitleSmall, LabelLarge, BodyMedium, LabelSmall };

// The font size of a role in pixels at a UI scale: scale × 504, 336, 280,
// 280 or 252 / 15.
float ui_font_size(TextStyle style, float scale) noexcept;
bool ui_font_bold(TextStyle style) noexcept;

enum class InteractionState : std::uint8_t { Hover, Focus, Pressed, Dragged };

// The alpha factor of a state layer: 8 %, 10 %, 10 %, 16 %.
float state_layer_opacity(InteractionState state) noexcept;

struct DocFont {
  std::string family;
  float size_pt = 11.0f;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const DocFont&) const = default;
};

// A document run's size in half-points: finite sizes clamped to [1, 409]
// points and rounded to halves; a non-finite size counts as 22.
std::uint32_t doc_font_half_points(float size_pt) noexcept;

// A scrollable area. The two start-screen lists are `HomeRecovered` and
// `HomeRecent`; an optional id is `std::optional<ScrollId>`.
enum class ScrollId : std::uint8_t { HomeRecovered, HomeRecent, FindResults, Document, Grid };

enum class ScrollAxis : std::uint8_t { Horizontal = 0, Vertical = 1 };

}  // namespace dozu_du

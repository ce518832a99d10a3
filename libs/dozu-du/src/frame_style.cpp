/*
 * Supplies text sizes, weights and state opacities for the interface, plus a FixedMeasure that
 * estimates text width from the character count alone, without looking at glyphs.
 */
#include "dozu_du/frame_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "dozu_du/frame_measure.hpp"
#include "velm_base/utf8.hpp"

namespace dozu_du {

float ui_font_size(TextStyle style, float scale) noexcept {
  static constexpr std::array<float, 5> kSixteenths = {504.0f, 336.0f, 280.0f, 280.0f, 252.0f};
  const auto index = static_cast<std::size_t>(style);
  // For the first style at scale 1 this gives 504 / 15 = 33.6; a style past the table gives 0.
  return index < kSixteenths.size() ? scale * kSixteenths[index] / 15.0f : 0.0f;
}

bool ui_font_bold(TextStyle style) noexcept { return style != TextStyle::BodyMedium; }

float state_layer_opacity(InteractionState state) noexcept {
  switch (state) {
    case InteractionState::Hover:
      return 0.08f;
    case InteractionState::Focus:
    case InteractionState::Pressed:
      return 0.10f;
    case InteractionState::Dragged:
      return 0.16f;
  }
  // States not listed above get no overlay.
  return 0.0f;
}

std::uint32_t doc_font_half_points(float size_pt) noexcept {
  if (!std::isfinite(size_pt)) return 22;
  // Clamping comes first, so the result stays within 2 to 818; 10.25 pt becomes 20.5 and rounds up
  // to 21.
  return static_cast<std::uint32_t>(std::lround(std::clamp(size_pt, 1.0f, 409.0f) * 2.0f));
}

namespace {

// Character count of text that may hold broken UTF-8: each bad byte counts
// as one character, as its replacement would.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  // The loop header counts once per decoded character, not per byte.
  for (std::size_t at = 0; at < text.size(); ++count) {
    const auto decoded = velm_base::decode_utf8_at(text, at);
    at += decoded ? decoded->length : 1;
  }
  return count;
}

}  // namespace

float FixedMeasure::ui_text_width(std::string_view text, TextStyle) const {
  return static_cast<float>(character_count(text)) * advance_ * scale_;
}

float FixedMeasure::doc_text_width(std::string_view text, const DocFont& font) const {
  // Four characters at 16 px measure 4 * 0.5 * 16 = 32.
  return static_cast<float>(character_count(text)) * 0.5f * doc_font_px(font);
}

}  // namespace dozu_du

/*
 * Turns a painted state plus a requested size into a case record, and spells the parts that name
 * it. The size is clamped and the palette chosen by appearance when the record is built, so
 * viewport_text prints the clamped size. The other functions return fixed tables or format one
 * value, and none keeps mutable state.
 */
#include "viewer/oracles/ui_oracle/sweep_case.hpp"

#include <cmath>

#include <fmt/format.h>

namespace viewer::ui_oracle {

namespace {

// NaN fails every ordered comparison, so the sign test alone would let it through. -5 and NaN
// become 0, while 640 stays 640.
float side_or_zero(float side) { return std::isnan(side) || side < 0.0f ? 0.0f : side; }

}  // namespace

const dozu_du::Theme& sweep_theme(dozu_du::Appearance appearance) {
  const dozu_du::ThemePairDefaults& pair = dozu_du::defaults();
  return appearance == dozu_du::Appearance::Dark ? pair.dark : pair.light;
}

UiCase make_ui_case(ui::UiState ui, std::string name, dozu_du::Appearance appearance, float width,
                    float height, float scale) {
  return UiCase{.ui = std::move(ui),
                .name = std::move(name),
                .theme = sweep_theme(appearance),
                .viewport = {0.0f, 0.0f, side_or_zero(width), side_or_zero(height)},
                .scale = scale};
}

std::array<LangMode, 4> lang_mode_pairs() {
  using dozu_du::Appearance;
  using i18n::Lang;
  return {LangMode{Lang::Vi, Appearance::Light}, LangMode{Lang::Vi, Appearance::Dark},
          LangMode{Lang::En, Appearance::Light}, LangMode{Lang::En, Appearance::Dark}};
}

std::array<std::string_view, 8> recent_colour_fixture() {
  return {"FFFFFF", "D01884", "8430CE", "1A56C4", "12A4AF", "188038", "F9AB00", "E8710A"};
}

std::string_view lang_name(i18n::Lang lang) noexcept { return lang == i18n::Lang::En ? "En" : "Vi"; }

std::string_view scroller_name(dozu_du::ScrollerStyle style) noexcept {
  return style == dozu_du::ScrollerStyle::Legacy ? "Legacy" : "Overlay";
}

// Callers pass floats widened to double: 1.5 is exact and prints "1.5", but 0.1f would print
// "0.10000000149011612".
std::string number_text(double value) { return fmt::format("{}", value); }

std::string optional_row_text(std::optional<std::size_t> row) {
  return row ? fmt::format("Some({})", *row) : std::string("None");
}

std::string viewport_text(const UiCase& c) {
  return fmt::format("{}x{}@{}", number_text(c.viewport.x1), number_text(c.viewport.y1),
                     number_text(c.scale));
}

}  // namespace viewer::ui_oracle

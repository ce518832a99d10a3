#pragma once
// One state of the interface sweep: the complete snapshot the painters read,
// the name its failures are reported under, the palette, the rectangle it is
// painted into and the UI scale. Every state family returns a list of these;
// the sweep and the state-to-PNG renderer read them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dozu_du/frame_ids.hpp"
#include "dozu_du/frame_rect.hpp"
#include "dozu_du/theme.hpp"
#include "dozu_du/widget_scroll.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::ui_oracle {

struct UiCase {
  ui::UiState ui;
  std::string name;  // parts joined by "/"
  dozu_du::Theme theme;
  dozu_du::Rect viewport;  // (0, 0) to (width, height) in frame pixels
  float scale = 1.0f;
};

// A case over the velm-default family's light or dark palette. A width or
// height that is negative or NaN is kept as 0.
UiCase make_ui_case(ui::UiState ui, std::string name, dozu_du::Appearance appearance, float width,
                    float height, float scale);
// A case in the light appearance.
inline UiCase light_case(ui::UiState ui, std::string name, float w, float h, float s = 1.0f) {
  return make_ui_case(std::move(ui), std::move(name), dozu_du::Appearance::Light, w, h, s);
}

// The velm-default family's theme of an appearance, parsed once per process.
const dozu_du::Theme& sweep_theme(dozu_du::Appearance appearance);

using LangMode = std::pair<i18n::Lang, dozu_du::Appearance>;

// (Vi, Light), (Vi, Dark), (En, Light), (En, Dark).
std::array<LangMode, 4> lang_mode_pairs();

// The colour picker's eight recent colours, upper-case hex without "#".
std::array<std::string_view, 8> recent_colour_fixture();

// The printed forms of the parts of a case name.
std::string_view lang_name(i18n::Lang lang) noexcept;                   // "Vi" or "En"
std::string_view scroller_name(dozu_du::ScrollerStyle style) noexcept;  // "Overlay" or "Legacy"
std::string number_text(double value);                                  // shortest decimal: 2560, 1, 1.5
std::string optional_row_text(std::optional<std::size_t> row);          // "None" or "Some(3)"
std::string viewport_text(const UiCase& c);                             // "640x480@2"

}  // namespace viewer::ui_oracle

/*
 * Draws every icon of the set on a labelled card in a grid and writes the picture to a PNG. The
 * cell function alone decides the layout, the frame function turns it into draw commands, and the
 * render function paints them at scale 1 in the theme of the given mode.
 */
#include <cstdio>

#include <fmt/format.h>

#include "dozu_du/icon.hpp"
#include "viewer/oracles/ui_oracle/picture.hpp"
#include "viewer/oracles/ui_oracle/sheets.hpp"

namespace viewer::ui_oracle {

namespace {
constexpr std::size_t kColumns = 6;
constexpr float kPitch = 96.0f;
constexpr float kTop = 24.0f;
}  // namespace

// Cells fill row by row. Index 7 falls in column 1 of row 1, so x is 96 and y is 24 + 96 = 120;
// its card spans 120 to 208 both ways, which leaves 8 pixels to the next card.
IconCell icon_sheet_cell(std::size_t index) {
  const float x = kPitch * static_cast<float>(index % kColumns);
  const float y = kTop + kPitch * static_cast<float>(index / kColumns);
  return IconCell{.card = {x + 24.0f, y, x + 112.0f, y + 88.0f},
                  .icon = {x + 46.0f, y + 14.0f, x + 90.0f, y + 58.0f},
                  .label = {x + 30.0f, y + 80.0f}};
}

dozu_du::Frame icon_sheet_frame() {
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  // The background comes first and each card before its icon and label, since later commands paint
  // over earlier ones.
  dozu_du::frame_push_fill(frame, {0.0f, 0.0f, float{kIconSheetWidth}, float{kIconSheetHeight}},
                           dozu_du::ThemeToken::WindowBackground, 0.0f);
  for (std::size_t i = 0; i < dozu_du::kIconCount; ++i) {
    const IconCell cell = icon_sheet_cell(i);
    const auto icon = static_cast<dozu_du::IconId>(i);
    dozu_du::frame_push_fill(frame, cell.card, dozu_du::ThemeToken::ElevatedSurfaceBackground, 12.0f);
    dozu_du::frame_push_icon(frame, cell.icon, icon, dozu_du::ThemeToken::Text);
    dozu_du::frame_push_command(frame, dozu_du::cmd::Text{.at = cell.label,
                                                          .s = std::string(dozu_du::icon_name(icon)),
                                                          .col = dozu_du::ThemeToken::TextMuted,
                                                          .role = dozu_du::TextStyle::LabelSmall});
  }
  return frame;
}

// Returns 0 once the picture is written, or 1 after printing the reason to standard error.
std::uint8_t render_icon_sheet(const std::string& out, std::string_view mode) {
  const ui::painter::Painter painter(mode_theme(mode), 1.0f);
  const dozu_du::Frame frame = icon_sheet_frame();
  if (auto written = write_frame_png(frame, kIconSheetWidth, kIconSheetHeight, painter, out); !written) {
    fmt::print(stderr, "không ghi được {}: {}\n", out, render::display(written.error()));
    return 1;
  }
  fmt::print("ICON-SHEET {} — {} icon, {}\n", out, dozu_du::kIconCount, mode);
  return 0;
}

}  // namespace viewer::ui_oracle

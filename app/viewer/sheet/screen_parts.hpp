#pragma once
// The steps of the spreadsheet screen after the bands: the chart inspector
// at the right, and what lies over the grid (the floating chart and the
// pop-ups).

#include <dozu_du/frame.hpp>

#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/screen.hpp"

namespace viewer::sheet {

// The heights of the text styles 2 and 4 at scale 1.
inline constexpr float kStyle2 = 280.0f / 15.0f;
inline constexpr float kStyle4 = 252.0f / 15.0f;

// Paints the inspector at the right of `area` when open and the window
// leaves room, and takes its width from `area`.
void paint_chart_inspector(dozu_du::Frame& frame, dozu_du::Rect& area, const SheetScreenInput& input,
                           const i18n::Strings& strings, const dozu_du::TextMeasure& measure);

// The floating chart over the cells area.
void paint_floating_chart(dozu_du::Frame& frame, const dozu_du::Rect& cells, const SheetScreenInput& input,
                          const dozu_du::TextMeasure& measure);

// The number-format menu and the list of all sheets, each under its anchor
// region of this frame; nothing when the anchor is not on screen.
void paint_sheet_popups(dozu_du::Frame& frame, const dozu_du::Rect& window, const SheetScreenInput& input,
                        const i18n::Strings& strings, const dozu_du::TextMeasure& measure);

// A rectangle of the given size under the anchor (above it when there is no
// room below), kept inside the window.
dozu_du::Rect place_below(const dozu_du::Rect& anchor, float width, float height,
                          const dozu_du::Rect& window);

}  // namespace viewer::sheet

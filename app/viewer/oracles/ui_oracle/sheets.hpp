#pragma once
// The review pictures of the command line: every icon on one contact sheet,
// the toolkit's interactive widgets in fixed states, and the sample-options
// dialog. Each returns the process status (0 written, 1 otherwise) and
// prints its one line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/formula_field.hpp"
#include "dozu_du/frame.hpp"
#include "dozu_du/sheet_tabs.hpp"
#include "dozu_du/widget_scroll.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui_oracle {

inline constexpr std::uint32_t kIconSheetWidth = 624;
inline constexpr std::uint32_t kIconSheetHeight = 1392;

// The sheet's cell of icon `index`: its card and where its label starts.
struct IconCell {
  dozu_du::Rect card;
  dozu_du::Rect icon;
  dozu_du::WindowPx label;
};
IconCell icon_sheet_cell(std::size_t index);

dozu_du::Frame icon_sheet_frame();
std::uint8_t render_icon_sheet(const std::string& out, std::string_view mode);

// The widget sheet's kinds; any other text draws the three standard
// sections after a warning line.
std::uint8_t render_widget_sheet(const std::string& out, std::string_view mode, std::string_view kind);

// The slider row's arithmetic line, as painted under the track.
struct SliderFacts {
  double home = 0.0;
  double end = 0.0;
  double mid_drag = 0.0;
  double shift_step = 0.0;
};
SliderFacts slider_facts(const dozu_du::SliderSpec& slider, float track_width);
float paint_slider_row(dozu_du::Frame& frame, const dozu_du::SliderSpec& slider, std::string_view label,
                       std::optional<dozu_du::WidgetId> id, const ui::painter::Painter& painter, float y0);

// The standard sections' picture height for a kind (420 wide).
std::uint32_t widget_sheet_height(std::string_view kind);

dozu_du::SheetTabsState demo_sheet_tabs(std::size_t count);

struct FormulaDemoRow {
  dedi_rareravu::LineEdit name_box;
  dozu_du::FormulaFieldState formula;
  std::optional<dozu_du::WidgetId> focused;
  std::uint32_t word = 0;
  bool flag = false;
};
std::vector<FormulaDemoRow> formula_demo_rows();

// The sample-options dialog's fixed state.
struct DemoState {
  dozu_du::WidgetId focus = dozu_du::WidgetId::plain(dozu_du::WidgetKind::Search);
  std::uint64_t option = 0;
  bool on = false;
  std::uint8_t check = 0;  // 0 off, 1 on, 2 indeterminate
};
// The entry's own state: focus on the check box, option B, switch on,
// indeterminate.
DemoState initial_demo_state();

// English when `lang` is 1, else Vietnamese.
dozu_du::Frame paint_dialog_demo(const dozu_du::Rect& window, std::uint8_t lang,
                                 const ui::painter::Painter& painter, const DemoState& state);

struct DialogDemoRequest {
  std::string out;
  std::string mode = "light";
  std::optional<std::string> lang;
  std::uint32_t width = 1280;
  std::uint32_t height = 800;
  float scale = 1.0f;
};
std::uint8_t render_dialog_demo(const DialogDemoRequest& request);

}  // namespace viewer::ui_oracle

// The find-panel family of the sweep: each demonstration panel at every
// large viewport, in the left sidebar's find tab.

#include <array>
#include <string>

#include <fmt/format.h>

#include "viewer/oracles/ui_oracle/find_demo.hpp"
#include "viewer/oracles/ui_oracle/matrix.hpp"

namespace viewer::ui_oracle {

namespace {

// Each name is looked up through find_panel_demo, and one it does not know ends the whole sweep
// rather than quietly dropping its cases.
constexpr std::array<std::string_view, 6> kFindDemos = {"collapsed", "expanded", "advanced",
                                                        "replaced",  "capped",   "focus-button"};

}  // namespace

// Crosses the six demos with large_viewports(), so the result holds six cases per viewport,
// grouped by demo. The base state is copied afresh for each case, so nothing set for one demo
// leaks into the next.
std::vector<UiCase> find_panel_states(const ui::UiState& base) {
  std::vector<UiCase> out;
  for (const std::string_view name : kFindDemos) {
    std::optional<ui::FindPanelState> demo = find_panel_demo(std::string(name));
    if (!demo) throw SweepStop("bốn tên trên đều hợp lệ");
    for (const SweepViewport& v : large_viewports()) {
      ui::UiState ui = base;
      ui.find_panel = *demo;
      // The chrome keeps its own focus and open flags, so they are derived from the demo here; a
      // demo without focus must clear whatever focus the base carried.
      ui.chrome.focus =
          demo->focus ? std::optional(dozu_du::WidgetId::find({*demo->focus, 0})) : std::nullopt;
      ui.chrome.find_tab_shown = true;
      ui.chrome.find_replace_open = demo->expanded;
      ui.chrome.find_advanced_open = demo->advanced;
      ui.left = {280.0f, true};
      ui.right = {280.0f, false};
      ui.left_tab = 2;
      out.push_back(make_ui_case(
          std::move(ui),
          fmt::format("find-panel-{}/{}x{}@{}", name, number_text(v.w), number_text(v.h), number_text(v.s)),
          dozu_du::Appearance::Light, v.w, v.h, v.s));
    }
  }
  return out;
}

}  // namespace viewer::ui_oracle

#pragma once
// The update panel's faces as fixed values, so that the panel can be
// painted and checked without an update check: an offer of 9.9.9, what is
// new in 0.1.7, the about text and an installation of 9.9.9, each with the
// running version's own release notes where the face lists notes.

#include <optional>
#include <string_view>

#include "viewer/ui/chrome/home/home_view.hpp"

namespace viewer::ui_oracle {

// "ready", "whatsnew", "about" or "installing", compared byte for byte;
// any other name gives no panel. The notes are English when `english`,
// else Vietnamese.
std::optional<ui::UpdatePanelView> update_panel_demo_state(std::string_view name, bool english);

}  // namespace viewer::ui_oracle

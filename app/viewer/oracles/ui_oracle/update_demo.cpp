/*
 * Maps a face name to a ready-made panel value, with notes copied from the built-in release notes
 * in the chosen language; the offered and installing faces share the made-up version 9.9.9, while
 * the what's-new face takes kVersion.
 */
#include "viewer/oracles/ui_oracle/update_demo.hpp"

#include <string>
#include <vector>

#include "viewer/cli.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::ui_oracle {

namespace {

using Kind = ui::UpdatePanelView::Kind;

std::vector<std::string> demo_notes(bool english) {
  std::vector<std::string> notes;
  // Each note is copied into a string of its own, so the panel value owns its notes.
  for (const auto note : update::builtin_release_notes(english ? i18n::Lang::En : i18n::Lang::Vi))
    notes.emplace_back(note);
  return notes;
}

}  // namespace

std::optional<ui::UpdatePanelView> update_panel_demo_state(std::string_view name, bool english) {
  if (name == "ready") return ui::UpdatePanelView{Kind::Ready, "9.9.9", demo_notes(english), 0};
  if (name == "whatsnew") return ui::UpdatePanelView{Kind::WhatsNew, kVersion, demo_notes(english), 0};
  if (name == "about") return ui::UpdatePanelView{Kind::About, {}, {}, 0};
  if (name == "installing") return ui::UpdatePanelView{Kind::Installing, "9.9.9", {}, 0};
  return std::nullopt;
}

}  // namespace viewer::ui_oracle

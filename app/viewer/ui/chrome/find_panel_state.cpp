/*
 * Builds the find panel's state, either empty or reset for a new search with the user's input
 * kept.
 */
#include "viewer/ui/chrome/find_panel_state.hpp"

namespace viewer::ui {

FindPanelState find_panel_state_new() {
  FindPanelState state;
  state.find_edit = dedi_rareravu::textline_new("");
  state.replace_edit = dedi_rareravu::textline_new("");
  state.find_edit.max_chars = kFindFieldMaxChars;
  state.replace_edit.max_chars = kReplaceFieldMaxChars;
  return state;
}

// Starts from defaults and copies only what outlives a search. A member added to FindPanelState is
// reset by each search unless it is copied here too.
FindPanelState find_results_new(const FindPanelState& panel, velm_find::FindQuery query, FindScope scope) {
  FindPanelState fresh;
  fresh.find_edit = panel.find_edit;
  fresh.replace_edit = panel.replace_edit;
  fresh.query = std::move(query);
  fresh.replacement = panel.replacement;
  fresh.focus = panel.focus;
  fresh.keep_case = panel.keep_case;
  fresh.expanded = panel.expanded;
  fresh.advanced = panel.advanced;
  fresh.caret_visible = panel.caret_visible;
  fresh.scope = scope;
  fresh.scope_range = panel.scope_range;
  return fresh;
}

}  // namespace viewer::ui

/*
 * Builds a panel state whose two fields start empty and carry their character limits; other
 * members keep their defaults.
 */
#include "viewer/ui/find_panel_state.hpp"

namespace viewer::ui {

FindPanelState find_panel_state_new() {
  FindPanelState state;
  state.find_field = dedi_rareravu::textline_new("");
  state.replace_field = dedi_rareravu::textline_new("");
  state.find_field.max_chars = kFindFieldMaxChars;
  state.replace_field.max_chars = kReplaceFieldMaxChars;
  return state;
}

}  // namespace viewer::ui

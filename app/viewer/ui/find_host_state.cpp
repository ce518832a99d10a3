/*
 * Builds the find panel's starting state: two empty fields whose length limits are set before
 * anything can be typed.
 */
#include "viewer/ui/find_host_state.hpp"

namespace viewer::ui {

FindHostState find_host_state_new() {
  FindHostState state;
  state.find_field = dedi_rareravu::textline_new("");
  state.replace_field = dedi_rareravu::textline_new("");
  state.find_field.max_chars = kFindFieldMaxChars;
  state.replace_field.max_chars = kReplaceFieldMaxChars;
  return state;
}

}  // namespace viewer::ui

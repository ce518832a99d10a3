/*
 * Picks the string table for state.lang: English for En, otherwise Vietnamese.
 */
#include "viewer/ui/chrome/ui_state.hpp"

namespace viewer::ui {

const i18n::Strings& strings_of(const UiState& state) {
  return state.lang == i18n::Lang::En ? i18n::strings_en() : i18n::strings_vi();
}

}  // namespace viewer::ui

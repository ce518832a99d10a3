#pragma once
// Every check box the layout draws is hit, toggled and undone as a click in
// the window does it: a point left of the box misses it, its centre hits
// exactly it, the toggle shows in the next layout, and one undo gives back
// the document's serialisation byte for byte.

#include <string_view>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/oracles/sel_oracle/sel_report.hpp"

namespace viewer::oracles {

void sel_checkbox_check(doc_state::DocState& state, std::string_view name, SelReport& report);

}  // namespace viewer::oracles

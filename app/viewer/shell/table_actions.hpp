#pragma once
// The table actions on the open document (the Table menu, the table-size
// grid, the context menu), their refusals as error toasts, and where the
// caret stands in a table for the status bar and the menus' availability.

#include <cstdint>
#include <optional>

#include <velm_doc/table_cmd.hpp>

#include "viewer/keys/panel_action.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/table_status.hpp"

namespace viewer::shell {

// The caret's table position and the three table flags, answered from the
// cache in `DocSession` while the document, its revision and the caret are
// unchanged. Not in a table without an editable document.
TableStatus table_status_at_caret(const DocSession& session);

// Runs one table command at the caret of the editable document; true when
// it applied. With `move_caret` the caret goes to the start of the
// paragraph the command names and the selection and the remembered caret
// column are cleared. A refusal shows its error toast.
bool run_table_command(AppState& app, const velm_doc::TableCmd& command, bool move_caret, Instant now);

// Runs a table action of the menus or the size grid on the open document;
// laid out again when it changed it.
void run_table_action(AppState& app, const keys::TableAction& action, Instant now);

}  // namespace viewer::shell

#pragma once
// The edit script the incremental-layout check runs on every document: 76
// named edits, each applied once in order to the same document through the
// editing API, and the table-command cases among them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/doc.hpp>

namespace viewer::oracles {

// What the edits of one file share: positions computed from the unedited
// document, and the cells some edits fill for later ones.
struct ScriptState {
  std::size_t mid = 0;
  std::size_t last = 0;
  std::uint32_t mid_len = 0;
  std::uint32_t last_len = 0;
  std::size_t body_count = 0;
  // A defect an edit found that is no refusal; the driver reports it.
  std::optional<std::string> message;
  // (first paragraph, paragraph count) of the table "ins-table" inserted.
  std::optional<std::pair<std::size_t, std::size_t>> new_table;
  std::optional<std::size_t> new_table_pos;
  std::optional<std::size_t> source_a;
  std::optional<std::size_t> source_b;
  std::optional<std::size_t> nested;
  bool column_inserted = false;
};

struct ScriptOp {
  std::string_view name;
  std::function<bool(velm_doc::Doc&, ScriptState&)> edit;  // true: accepted
};

// The positions and table cells of a freshly loaded document (N > 0).
ScriptState prepare_script_state(const velm_doc::Doc& doc);

// The whole script in execution order.
std::vector<ScriptOp> edit_script();

// The table-command cases (script positions 38 to 71).
std::vector<ScriptOp> table_command_ops();

// The op names the run reports as table commands, in report order.
const std::vector<std::string_view>& table_command_names();

// Whether the document's style table defines "TableGrid".
bool has_table_grid_style(const velm_doc::Doc& doc);

}  // namespace viewer::oracles

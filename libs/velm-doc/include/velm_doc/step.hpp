#pragma once
// One entry of the edit history and the changes it carries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <velm_doc/format_state.hpp>
#include <velm_doc/list_types.hpp>
#include <velm_doc/node_ref.hpp>
#include <velm_wml/model.hpp>

namespace velm_doc {

// One paragraph op: the paragraphs first .. first + count - 1 of the slot
// keyed `slot`, with `snapshots` holding what restoring puts in their place.
// Restoring swaps the two, so an op is its own inverse.
struct ParaOp {
  std::vector<velm_wml::WmlParagraph> snapshots;
  NodeRef slot;
  std::size_t first = 0;
  std::size_t count = 0;
  // The slot was already dirty (or had a replacement text) before the edit;
  // undoing the op that first dirtied a slot makes it clean again.
  bool was_dirty = false;
};

// The grid and table properties of one table before and after a table
// command. For a loaded table `grid_node` and `props_node` name its
// w:tblGrid and w:tblPr elements.
struct TablePatch {
  bool is_new = false;
  Uid uid = 0;
  NodeId grid_node = velm_wml::kNoNode;
  NodeId props_node = velm_wml::kNoNode;
  std::optional<velm_wml::WmlTblGrid> grid_before;
  velm_wml::WmlTblGrid grid_after;
  std::optional<velm_wml::WmlTblPr> props_before;
  velm_wml::WmlTblPr props_after;
  // A loaded table's before side is what the file holds: undo then drops
  // the patch and writes the elements from the file again.
  bool before_from_file = false;
};

// The row properties of one row before and after a table command.
struct RowPatch {
  bool is_new = false;
  Uid uid = 0;
  std::optional<velm_wml::WmlTrPr> before;
  velm_wml::WmlTrPr after;
  bool had_element = false;  // the loaded row has a w:trPr of its own
  NodeId tr_pr_node = velm_wml::kNoNode;
  // As for tables: undo drops the patch and writes the row from the file.
  bool before_from_file = false;
};

// A loaded node's removal state changed.
struct SrcRemoved {
  std::vector<ParkedParas> parked;
  std::size_t elem = 0;  // the body element that is or holds the node
  Uid uid = 0;
  bool removed_before = false;
  bool removed_after = true;
};
// A record was appended to the new-node list at `index`.
struct NewAdded {
  NewNode node;
  std::size_t index = 0;
};
// A record was taken out of the new-node list from `index`.
struct NewRemoved {
  NewNode node;
  std::vector<ParkedParas> parked;
  std::size_t index = 0;
};
struct TablePatched {
  TablePatch patch;
};
struct RowPatched {
  RowPatch patch;
};
// Reverted last to first on undo, re-applied first to last on redo.
using StructChange = std::variant<SrcRemoved, NewAdded, NewRemoved, TablePatched, RowPatched>;

// One undoable edit.
struct Step {
  std::vector<ParaOp> ops;
  std::vector<StructChange> struct_changes;
  // Formatting edits: style definitions the step added, the outside parts
  // before and after it, and section changes.
  std::vector<StyleDef> styles_added;
  std::optional<PartsSnapshot> parts_before;
  std::optional<PartsSnapshot> parts_after;
  std::vector<SectChange> sect_changes;
  std::optional<BodySectChange> body_sect_change;
  // Lists: the definitions the step appended to the numbering part.
  std::optional<NumberingDelta> numbering;
  // What the step holds, counted once when it is recorded, for the history
  // cap.
  std::size_t bytes = 0;
  // A table command's body-level table: undoing or redoing the step changes
  // nothing outside that one layout block, so relayout flows it alone.
  std::optional<BlockKey> table_block;
};

}  // namespace velm_doc

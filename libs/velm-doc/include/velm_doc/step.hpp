#pragma once
// One entry of the edit history and the changes it carries.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <velm_base/heap_optional.hpp>
#include <velm_doc/format_state.hpp>
#include <velm_doc/list_types.hpp>
#include <velm_doc/node_ref.hpp>
#include <velm_doc/para_edit.hpp>
#include <velm_wml/model.hpp>

namespace velm_doc {

// A text edit that stayed inside one text item of one paragraph. Restoring
// puts `held` in place of the `live` bytes the item holds from `byte`, and
// its space-preserving flag to `held_preserve`, keeping what it took out in
// their place.
struct TextSplice {
  TextItemPath path;
  std::uint32_t byte = 0;
  std::uint32_t live = 0;
  bool held_preserve = false;
  std::string held;
};

// A text edit that restructured one paragraph's runs but nothing else of
// it: restoring swaps these with the paragraph's items and kept children.
// The paragraph's own properties, the bulk of a paragraph, stay out.
struct HeldRuns {
  InlineItems items;
  std::vector<velm_wml::KeptChild> kept;
};

// One paragraph op: the paragraphs first .. first + count - 1 of the slot
// keyed `slot`, with `snapshots` holding what restoring puts in their place;
// or, with `part` holding a text splice or runs, paragraph `first` alone
// (count 1, no snapshots) changed only there. Restoring swaps the two sides,
// so an op is its own inverse.
struct ParaOp {
  std::vector<velm_wml::WmlParagraph> snapshots;
  NodeRef slot;
  std::size_t first = 0;
  std::size_t count = 0;
  // The slot was already dirty (or had a replacement text) before the edit;
  // undoing the op that first dirtied a slot makes it clean again.
  bool was_dirty = false;
  std::variant<std::monostate, TextSplice, HeldRuns> part;
};

// An optional held on the heap: for what few steps carry but would make
// every step large, since a history keeps thousands of steps.
using velm_base::HeapOptional;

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
// Boxed: a table's properties are kilobytes, and every change of a step
// would take the size of the largest kind.
struct TablePatched {
  velm_wml::Boxed<TablePatch> patch;
};
struct RowPatched {
  velm_wml::Boxed<RowPatch> patch;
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
  HeapOptional<PartsSnapshot> parts_before;
  HeapOptional<PartsSnapshot> parts_after;
  std::vector<SectChange> sect_changes;
  HeapOptional<BodySectChange> body_sect_change;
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

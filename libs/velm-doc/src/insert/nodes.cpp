// The structural primitives: new nodes in, nodes out, one commit.

#include <velm_doc/insert.hpp>

#include <algorithm>

#include <fmt/format.h>

#include <velm_base/fatal.hpp>
#include <velm_doc/dirty.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_xmltree/nsdecl.hpp>

#include "../model_access.hpp"

namespace velm_doc {

namespace {

using velm_wml::WmlCell;
using velm_wml::WmlParagraph;
using velm_wml::WmlRow;
using velm_wml::WmlTable;

// Turns a table, row, cell or paragraph block into flat records in doc.new_nodes, and takes nodes
// out again. insert_new_node checks the payload and the parent, breaks the payload into records
// linked by parent uid, and returns a change for each record. Neither it nor remove_node rebuilds
// doc.slots. The caller collects the changes of one user action and then hands them to
// commit_step, which makes them one undo step and rebuilds the slots, or to discard_changes, which
// reverts them.
bool row_is_valid(const WmlRow& row) {
  if (row.cells.empty()) return false;
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [](const auto& entry) { return cell_is_valid(entry.second); });
}

// Validation recurses from table to row to cell and back to nested tables, so an empty row or cell
// at any depth fails the whole payload.
bool table_is_valid(const WmlTable& table) {
  if (table.rows.empty()) return false;
  return std::all_of(table.rows.begin(), table.rows.end(),
                     [](const auto& entry) { return row_is_valid(entry.second); });
}

bool payload_is_valid(const InsertPayload& payload) {
  if (const auto* table = std::get_if<WmlTable>(&payload)) return table_is_valid(*table);
  if (const auto* row = std::get_if<WmlRow>(&payload)) return row_is_valid(*row);
  if (const auto* cell = std::get_if<WmlCell>(&payload)) return cell_is_valid(*cell);
  return true;
}

enum class ContainerKind : std::uint8_t { Body, Table, Row, Cell };

std::optional<ContainerKind> new_container_kind(const NewNode& record) {
  if (std::holds_alternative<NewTable>(*record.body)) return ContainerKind::Table;
  if (std::holds_alternative<NewRow>(*record.body)) return ContainerKind::Row;
  if (std::holds_alternative<NewCell>(*record.body)) return ContainerKind::Cell;
  return std::nullopt;  // a paragraph block contains nothing
}

// The kind of an existing, not removed container; none refuses.
std::optional<ContainerKind> container_kind(const Doc& doc, NodeRef parent) {
  // For a new parent the kind comes from its own record, while the loaded ancestor above it only
  // has to be still in place.
  std::optional<ContainerKind> kind;
  NodeRef at = parent;
  if (parent.is_new()) {
    const NewNode* record = find_new_node(doc, parent.uid);
    if (!record) return std::nullopt;
    kind = new_container_kind(*record);
    // A paragraph block as parent is refused here, since it has no container kind.
    if (!kind) return std::nullopt;
    // Up the chain of new parents to the loaded ancestor, which must stand.
    std::size_t steps = 0;
    while (at.is_new()) {
      const NewNode* up = find_new_node(doc, at.uid);
      // A chain cannot have more links than there are records, so a higher count means the parents
      // form a loop. A missing record, such as that of a removed parent, also ends in a refusal.
      if (!up || ++steps > doc.new_nodes.size() + 1) return std::nullopt;
      at = up->parent;
    }
  }
  // By now `at` is a loaded node, either the parent itself or the ancestor the climb ended at.
  if (doc.removed.contains(at.uid)) return std::nullopt;
  std::optional<ContainerKind> src_kind;
  if (!doc.body_node.is_none() && at.uid == doc.body_node.value) {
    src_kind = ContainerKind::Body;
  } else {
    // One search for the kind (a table, row or cell at some nesting depth)
    // and whether an ancestor is removed: long tables take many insertions.
    const auto level = detail::standing_node_level(doc, at.uid);
    if (!level) return std::nullopt;
    constexpr ContainerKind kKinds[] = {ContainerKind::Cell, ContainerKind::Table, ContainerKind::Row};
    // Kinds repeat every three levels: 1 is a table, 2 a row, 3 a cell, and 4 is a table nested in
    // that cell, as 4 % 3 is 1.
    src_kind = kKinds[*level % 3];
  }
  return parent.is_new() ? kind : src_kind;
}

// Tables and paragraph blocks share the last rule: they may stand in the body or in a cell, but
// not directly in a table or row.
bool parent_fits(ContainerKind parent, const InsertPayload& payload) {
  if (std::holds_alternative<WmlRow>(payload)) return parent == ContainerKind::Table;
  if (std::holds_alternative<WmlCell>(payload)) return parent == ContainerKind::Row;
  return parent == ContainerKind::Body || parent == ContainerKind::Cell;
}

// Copies the current paragraphs of the slots inside the node, each set under its slot's id, so
// that reverting the removal can hand them back with their edits.
std::vector<ParkedParas> park(const Doc& doc, NodeRef node) {
  std::vector<ParkedParas> parked;
  for (const Slot& slot : doc.slots) {
    if (detail::slot_in_node(slot, node)) parked.push_back({slot.id, slot.paras});
  }
  return parked;
}

// The top-level body element that is or holds a loaded node.
std::optional<std::size_t> body_element_of(const Doc& doc, Uid uid) {
  const auto& blocks = detail::body_blocks(doc);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& block = detail::base(blocks[i].second);
    if (const auto* table = std::get_if<WmlTable>(&block)) {
      // A table matches for itself and for anything inside it, so the uid of a loaded row leads to
      // its outermost table.
      if (table->node.value == uid || table_contains(*table, uid)) return i;
    } else if (const auto* alt = std::get_if<velm_wml::AltSelection>(&block)) {
      if (alt->node.value == uid) return i;
    }
  }
  return std::nullopt;
}

// A new paragraph is known by the uid in its record, so the link to a loaded node is cleared.
WmlParagraph without_node(WmlParagraph paragraph) {
  paragraph.node = velm_wml::kNoNode;
  return paragraph;
}

}  // namespace

// A cell needs at least one paragraph, at any position, and its nested tables must be valid
// themselves.
bool cell_is_valid(const WmlCell& cell) {
  if (cell.blocks.empty()) return false;
  bool paragraph = false;
  for (const auto& [position, block] : cell.blocks) {
    const auto& value = detail::base(block);
    if (std::holds_alternative<WmlParagraph>(value)) {
      paragraph = true;
    } else if (const auto* table = std::get_if<WmlTable>(&value)) {
      if (!table_is_valid(*table)) return false;
    } else {
      // Other block kinds are refused here because decompose_cell keeps only paragraphs and tables
      // and would drop them silently.
      return false;
    }
  }
  return paragraph;
}

bool prefix_conflicts(const Doc& doc, std::string_view prefix, std::string_view uri) {
  if (doc.root_node.is_none()) return false;
  return velm_xmltree::declares_ns(doc.xml, doc.root_node, prefix, uri);
}

// While this flag is set, insert_new_node refuses every payload.
bool main_prefix_conflicts(const Doc& doc) { return doc.main_prefix_taken; }

// Records are written parent first, so the table's own record comes before those of its rows and
// cells. A 2 by 2 table with one paragraph per cell makes 7 records (1 table, 2 rows, 4 cells) and
// uses 11 uids, since each paragraph takes one as well.
Uid decompose_table(Doc& doc, WmlTable table, NodeRef parent, std::optional<NodeRef> anchor,
                    std::vector<NewNode>& out) {
  const Uid uid = ++doc.next_uid;
  // The rows are moved out first, so the stored table keeps only its own properties and grid.
  auto rows = std::move(table.rows);
  table.rows.clear();
  table.node = velm_wml::kNoNode;
  out.push_back({uid, parent, anchor, std::make_shared<const NewNodeBody>(NewTable{std::move(table)})});
  // Rows carry no anchor, which places each at the end of its parent; their order is therefore the
  // order of the records.
  for (auto& [position, row] : rows)
    decompose_row(doc, std::move(row), NodeRef::new_node(uid), std::nullopt, out);
  return uid;
}

Uid decompose_row(Doc& doc, WmlRow row, NodeRef parent, std::optional<NodeRef> anchor,
                  std::vector<NewNode>& out) {
  const Uid uid = ++doc.next_uid;
  auto cells = std::move(row.cells);
  row.cells.clear();
  row.node = velm_wml::kNoNode;
  out.push_back({uid, parent, anchor, std::make_shared<const NewNodeBody>(NewRow{std::move(row)})});
  for (auto& [position, cell] : cells) {
    decompose_cell(doc, std::move(cell), NodeRef::new_node(uid), std::nullopt, out);
  }
  return uid;
}

// Paragraphs stay within the cell's record, while nested tables become records of their own,
// anchored to the paragraph that follows them.
Uid decompose_cell(Doc& doc, WmlCell cell, NodeRef parent, std::optional<NodeRef> anchor,
                   std::vector<NewNode>& out) {
  const Uid uid = ++doc.next_uid;
  NewCell body;
  std::vector<std::pair<WmlTable, std::optional<NodeRef>>> tables;
  std::size_t waiting = 0;  // tables collected since the last paragraph
  for (auto& [position, block] : cell.blocks) {
    velm_wml::WmlBlockBase& value = block;
    if (auto* paragraph = std::get_if<WmlParagraph>(&value)) {
      const Uid para_uid = ++doc.next_uid;
      body.paras.emplace_back(para_uid, without_node(std::move(*paragraph)));
      // For the blocks P1, T1, T2, P2, T3 the loop runs at P2 with two tables waiting and anchors
      // both to P2. T3 has no paragraph behind it, keeps an empty anchor and goes to the end of
      // the cell.
      for (std::size_t t = tables.size() - waiting; t < tables.size(); ++t)
        tables[t].second = NodeRef::new_node(para_uid);
      waiting = 0;
    } else if (auto* table = std::get_if<WmlTable>(&value)) {
      tables.emplace_back(std::move(*table), std::nullopt);
      ++waiting;
    }
  }
  cell.blocks.clear();
  cell.node = velm_wml::kNoNode;
  body.cell = std::move(cell);
  out.push_back({uid, parent, anchor, std::make_shared<const NewNodeBody>(std::move(body))});
  // Nested tables follow once the cell's record is out, which keeps every parent ahead of its
  // children.
  for (auto& [table, table_anchor] : tables)
    decompose_table(doc, std::move(table), NodeRef::new_node(uid), table_anchor, out);
  return uid;
}

std::optional<InsertedNode> insert_new_node(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                            InsertPayload payload) {
  // The refusals come before any uid is taken or record made, so a nullopt leaves the document as
  // it was.
  if (!payload_is_valid(payload) || main_prefix_conflicts(doc)) return std::nullopt;
  const auto kind = container_kind(doc, parent);
  if (!kind || !parent_fits(*kind, payload)) return std::nullopt;
  std::vector<NewNode> records;
  std::visit(
      [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, WmlTable>) {
          decompose_table(doc, std::move(value), parent, anchor, records);
        } else if constexpr (std::is_same_v<T, WmlRow>) {
          decompose_row(doc, std::move(value), parent, anchor, records);
        } else if constexpr (std::is_same_v<T, WmlCell>) {
          decompose_cell(doc, std::move(value), parent, anchor, records);
        } else {
          records.push_back({++doc.next_uid, parent, anchor,
                             std::make_shared<const NewNodeBody>(NewBlock{without_node(std::move(value))})});
        }
      },
      payload);
  InsertedNode result;
  // The first record is the top node, because the decompose functions write a parent before its
  // children.
  result.top_uid = records.front().uid;
  for (NewNode& record : records) {
    // The change copies the record and notes its index before the push; after it the record would
    // be moved out and the size one too high.
    result.changes.emplace_back(NewAdded{record, doc.new_nodes.size()});
    doc.new_nodes.push_back(std::move(record));
  }
  return result;
}

std::optional<std::vector<StructChange>> remove_node(Doc& doc, NodeRef node) {
  auto parked = park(doc, node);
  if (node.is_new()) {
    const auto found = std::find_if(doc.new_nodes.begin(), doc.new_nodes.end(),
                                    [&](const NewNode& record) { return record.uid == node.uid; });
    if (found == doc.new_nodes.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(found - doc.new_nodes.begin());
    // The index is kept so that reverting can put the record back in its old place. Records below
    // this one stay in the list, but container_kind no longer accepts them as parents because the
    // chain above them is broken.
    NewRemoved change{std::move(*found), std::move(parked), index};
    doc.new_nodes.erase(found);
    return std::vector<StructChange>{std::move(change)};
  }
  const auto elem = body_element_of(doc, node.uid);
  // A loaded node outside the body's tables and alternates, or one already removed, is refused
  // before anything changes.
  if (!elem || doc.removed.contains(node.uid)) return std::nullopt;
  apply_block_removal(doc, *elem, node.uid, true);
  return std::vector<StructChange>{SrcRemoved{std::move(parked), *elem, node.uid, false, true}};
}

void commit_step(Doc& doc, std::vector<ParaOp> ops, std::vector<StructChange> changes) {
  Step step;
  step.ops = std::move(ops);
  step.struct_changes = std::move(changes);
  push_step(doc, std::move(step));
  // The changes were moved into the step, so they are read back from the top of the undo stack;
  // the push has to come first.
  rebuild_slots(doc, doc.undo.back().struct_changes);
  // New nodes reach layout through no paragraph range, so the whole
  // document is laid out again, as after undoing a structural step.
  doc.needs_full_relayout = true;
}

void discard_changes(Doc& doc, std::vector<StructChange>& changes) {
  // The slots were not rebuilt since the changes were made, so they still
  // hold every paragraph: the parked copies reverting hands out are not
  // needed.
  const std::size_t parked = doc.parked.size();
  // Last change first: each index was noted when the changes before it were already in place.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) revert_struct_change(doc, *it);
  // The minimum keeps resize from adding empty entries if reverting left fewer than before.
  doc.parked.resize(std::min(parked, doc.parked.size()));
  changes.clear();
}

}  // namespace velm_doc

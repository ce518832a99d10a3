#pragma once
// Structural edits: the primitives that put new tables, rows, cells and
// paragraph blocks into the overlay and take nodes out of it, the commit
// that makes their changes one undoable step, and the placement commands
// built on them (tables before blocks, in cells and at the caret; rows into
// tables; rows and tables removed).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

// What `insert_new_node` places: a whole table, a row, a cell or one
// paragraph block.
using InsertPayload =
    std::variant<velm_wml::WmlTable, velm_wml::WmlRow, velm_wml::WmlCell, velm_wml::WmlParagraph>;

struct InsertedNode {
  Uid top_uid = 0;
  std::vector<StructChange> changes;
};

// Appends records for the payload under `parent` (before `anchor`, after the
// last sibling when none). None, and nothing changed, when the payload is
// malformed, the parent is missing, removed or of the wrong kind for the
// payload, or the document binds the prefix `w` to another namespace.
std::optional<InsertedNode> insert_new_node(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                            InsertPayload payload);
// Takes a node out (a new node's record, or a loaded node into `removed`).
std::optional<std::vector<StructChange>> remove_node(Doc& doc, NodeRef node);
// Records the changes (and paragraph ops) as one step and rebuilds the slots.
void commit_step(Doc& doc, std::vector<ParaOp> ops, std::vector<StructChange> changes);
// Takes back changes made by `insert_new_node` and `remove_node` that will
// not be committed, last to first.
void discard_changes(Doc& doc, std::vector<StructChange>& changes);

Uid decompose_table(Doc& doc, velm_wml::WmlTable table, NodeRef parent, std::optional<NodeRef> anchor,
                    std::vector<NewNode>& out);
Uid decompose_row(Doc& doc, velm_wml::WmlRow row, NodeRef parent, std::optional<NodeRef> anchor,
                  std::vector<NewNode>& out);
Uid decompose_cell(Doc& doc, velm_wml::WmlCell cell, NodeRef parent, std::optional<NodeRef> anchor,
                   std::vector<NewNode>& out);
// At least one paragraph, and only paragraphs and well-formed tables.
bool cell_is_valid(const velm_wml::WmlCell& cell);

// Whether the root element binds `prefix` to a namespace other than `uri`.
bool prefix_conflicts(const Doc& doc, std::string_view prefix, std::string_view uri);
// New elements are written with the prefix `w`: refused when the document
// binds it elsewhere.
bool main_prefix_conflicts(const Doc& doc);

// Where an insertion put its content.
struct InsertedSpan {
  std::size_t first = 0;  // global paragraph index
  std::size_t count = 0;
  Uid top_uid = 0;
  friend bool operator==(const InsertedSpan&, const InsertedSpan&) = default;
};

// No table directly before or after top-level block `index`.
bool can_insert_table_at(const Doc& doc, std::size_t index);
std::optional<InsertedSpan> insert_table_block(Doc& doc, std::size_t index, velm_wml::WmlTable table);
std::optional<InsertedSpan> insert_table_in_cell(Doc& doc, NodeRef cell, std::size_t index,
                                                 velm_wml::WmlTable table);
// The table goes after the caret; what follows the caret in its slot moves
// after the table.
std::optional<InsertedSpan> split_para_insert_table(Doc& doc, std::size_t para, std::uint32_t offset,
                                                    velm_wml::WmlTable table);
std::optional<InsertedSpan> insert_row_node(Doc& doc, NodeRef table, std::size_t index, velm_wml::WmlRow row);
bool remove_row_node(Doc& doc, NodeRef row);
bool remove_table_node(Doc& doc, NodeRef table);

std::optional<InsertedSpan> insert_and_commit(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                              InsertPayload payload);
std::optional<InsertedSpan> insert_with_trailing_para(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                                      InsertPayload payload, bool append);
bool insert_trailing_para(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                          std::vector<StructChange>& changes);
// The table-style bookkeeping around `insert_new_node`, without committing.
// The document holds no style table yet, so this is `insert_new_node`.
std::optional<InsertedNode> insert_with_table_style(Doc& doc, NodeRef parent, std::optional<NodeRef> anchor,
                                                    velm_wml::WmlTable table);

}  // namespace velm_doc

#pragma once
// The undo and redo history. Every recorded edit declares the paragraph
// ranges it will touch, snapshots them, mutates the slots and commits: one
// `Step` on `undo`, `redo` emptied (unless `keep_redo`), the generation
// raised. The history holds at most `kHistoryByteCap` bytes of steps and
// drops its oldest steps beyond that.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

inline constexpr std::size_t kHistoryByteCap = std::size_t{64} << 20;

// One declared range: paragraphs first .. first + count - 1 of a slot.
struct DeclaredRange {
  std::size_t slot = 0;
  std::size_t first = 0;
  std::size_t count = 0;
  friend bool operator==(const DeclaredRange&, const DeclaredRange&) = default;
};

// The ops of an edit in progress, with each slot's length before it.
struct PendingOps {
  std::vector<DeclaredRange> ranges;
  std::vector<ParaOp> ops;
  std::vector<std::size_t> lengths_before;
};

// The ranges an edit from (first slot, first paragraph) to (last slot, last
// paragraph) touches, one per slot.
std::vector<DeclaredRange> declare_ranges(const Doc& doc, std::size_t first_slot, std::size_t first_para,
                                          std::size_t last_slot, std::size_t last_para);
PendingOps snapshot_ranges(const Doc& doc, std::vector<DeclaredRange> ranges);
// After the mutation: fixes each op's count, marks the slots dirty, reports
// the ops to change tracking and pushes the step.
void commit_ops(Doc& doc, PendingOps pending);
// Whether slot `slot` was dirty (or had a replacement text) before an edit.
bool slot_was_dirty(const Doc& doc, std::size_t slot);
// Records a text edit that stayed inside one text item of paragraph `index`
// of slot `slot`, made already: the item holds `live` bytes from
// `edit.byte` where it held `held`. The step holds those bytes alone.
void commit_text_splice(Doc& doc, std::size_t slot, std::size_t index, const TextItemEdit& edit,
                        std::size_t live, std::string held, bool was_dirty);
// The items and kept children of a paragraph an edit is about to
// restructure, to be given to `commit_runs_change` once it has.
HeldRuns hold_runs(const velm_wml::WmlParagraph& paragraph);
// Records an edit, made already, that changed only the items and kept
// children of paragraph `index` of slot `slot`; `before` is what they were.
void commit_runs_change(Doc& doc, std::size_t slot, std::size_t index, HeldRuns before, bool was_dirty);
// Pushes a built step: `redo` emptied unless `keep_redo`, the generation
// raised, the oldest steps dropped beyond the byte cap.
void push_step(Doc& doc, Step step);

void restore_op(Doc& doc, ParaOp& op, bool undoing);

std::optional<Step> doc_undo_step(Doc& doc);
bool doc_undo(Doc& doc);
bool doc_undo_discard(Doc& doc);
bool doc_redo(Doc& doc);

void set_replacement(velm_xmltree::NodeOverrides& replacements, NodeId node,
                     const std::optional<std::string>& text);

// Sets a loaded node removed or back, with its replacement text and the
// change record.
void apply_block_removal(Doc& doc, std::size_t elem, Uid uid, bool removed);

// Structural commands that fail part-way: reverts one change as undo
// would, without touching the stacks or rebuilding the slots.
void revert_struct_change(Doc& doc, const StructChange& change);
// Applies one change's after side as redo would (table and row patches are
// applied this way by the commands that make them).
void reapply_struct_change(Doc& doc, const StructChange& change);

// What a step holds, roughly, in bytes.
std::size_t step_bytes(const Step& step);

}  // namespace velm_doc

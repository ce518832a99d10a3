#pragma once
// The record of layout blocks edits changed, handed to relayout as one range.
// Layout blocks are, in document order: each paragraph of a slot outside
// tables, each table, each body-level section properties element and each
// body-level alternate-content element; a removed element is none.

#include <cstddef>
#include <map>
#include <optional>

#include <velm_doc/doc.hpp>

namespace velm_doc {

// Reports one paragraph edit of slot `slot`: paragraphs first .. first +
// old_count - 1 became new_count paragraphs; the slot held `length_before`.
// Keeps the per-paragraph word counts current and widens `dirty`.
void note_para_edit(Doc& doc, std::size_t slot, std::size_t first, std::size_t old_count,
                    std::size_t new_count, std::size_t length_before);

void mark_block_dirty(Doc& doc, BlockKey key, std::size_t block_count, std::optional<DirtyDetail> detail);

std::map<BlockKey, std::size_t> dirty_new(BlockKey key, std::size_t block_count);

// How many layout blocks body element `elem` stands for now.
std::size_t block_units(const Doc& doc, std::size_t elem);

// Puts the record back as it was before edits that changed nothing layout
// reads (marks the text already showed): they stay in the history and are
// saved, but no block is laid out again for them. Word counts and the
// saving record are the edits' own and stay.
void restore_dirty(Doc& doc, std::optional<Dirty> before);

// Takes the record (leaving none) and places it in the current document; a
// record that no longer fits gives none and raises `needs_full_relayout`.
std::optional<DirtyRange> take_dirty(Doc& doc);

}  // namespace velm_doc

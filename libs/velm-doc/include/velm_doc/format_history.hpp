#pragma once
// Undo and redo of what formatting edits record in a step beside paragraph
// ops: added style definitions, styles part and header and footer
// snapshots, and section changes.

#include <cstddef>

#include <velm_doc/doc.hpp>

namespace velm_doc {

void undo_format_changes(Doc& doc, const Step& step);
void redo_format_changes(Doc& doc, const Step& step);
std::size_t format_changes_bytes(const Step& step);

}  // namespace velm_doc

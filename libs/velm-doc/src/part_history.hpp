#pragma once
// The history's side of the numbering part and the header and footer
// parts: what a step takes when it is pushed, and how undo and redo put
// those parts back.

#include <cstddef>

#include <velm_doc/doc.hpp>

namespace velm_doc {

// Moves the document's pending numbering and part-map changes into the step.
void take_pending_part_changes(Doc& doc, Step& step);
void revert_part_changes(Doc& doc, const Step& step);
void reapply_part_changes(Doc& doc, const Step& step);
std::size_t part_changes_bytes(const Step& step);

}  // namespace velm_doc

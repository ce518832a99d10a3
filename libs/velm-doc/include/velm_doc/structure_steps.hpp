#pragma once
// Steps the structure edits take from the editing document: check-box
// strike flags over a range, the cell references of a table's rows, and the
// order in which containers holding inserted blocks are written.

#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_doc/structure.hpp>
#include <velm_doc/view.hpp>

namespace velm_doc {

// The identity of a check-box item: the w:checkBox element of a form
// field, the w:sdt of a loaded content control, or the id the editor gave
// one it created.
std::optional<NodeRef> checkbox_identity(const velm_wml::WmlInline& item);

// One flag per paragraph of a range: whether taking its check box out must
// also take the strike-through off its text.
struct CheckboxRangeWalk {
  const Doc* doc = nullptr;
  bool removing = false;
  std::vector<ParaLocation> places;
  std::size_t next = 0;
};
CheckboxRangeWalk checkbox_range_walk(const Doc& doc, const ResolvedRange& range, bool removing);
// The next paragraph's flag, or none at the end of the range.
std::optional<bool> checkbox_range_next(CheckboxRangeWalk& walk);

std::expected<std::vector<std::vector<NodeRef>>, TableEditError> collect_cell_refs(
    const Doc& doc, const std::vector<NodeRef>& rows);

// Whether element `a` lies deeper in the body's tables than `b`.
bool deeper_first(const Doc& doc, NodeId a, NodeId b);

}  // namespace velm_doc

// Steps offered to the structure edits.

#include <velm_doc/structure_steps.hpp>

#include <velm_doc/checkbox.hpp>

namespace velm_doc {

namespace {

// Gives 0 for a missing body, an absent id, or a node that is not a table, row or cell, so such
// nodes sort after nested ones in deeper_first.
std::size_t table_depth(const Doc& doc, NodeId node) {
  if (!doc.wml.body || node.is_none()) return 0;
  if (!find_table(doc, node.value) && !find_row(doc, node.value) && !find_cell(doc, node.value)) return 0;
  return node_level(doc, node.value).value_or(0);
}

}  // namespace

std::optional<NodeRef> checkbox_identity(const velm_wml::WmlInline& item) {
  const velm_wml::WmlInlineBase& value = item;
  if (const auto* field = std::get_if<velm_wml::FormCheckbox>(&value))
    return NodeRef::src(field->checkbox.value);
  if (const auto* sdt = std::get_if<velm_wml::SdtCheckbox>(&value)) {
    if (sdt->identity) return NodeRef::new_node(*sdt->identity);
    return NodeRef::src(sdt->sdt.value);
  }
  return std::nullopt;
}

// The walk keeps a pointer to the document and paragraph positions taken now, so the document must
// outlive it and keep its paragraphs in place meanwhile.
CheckboxRangeWalk checkbox_range_walk(const Doc& doc, const ResolvedRange& range, bool removing) {
  return CheckboxRangeWalk{&doc, removing, range_paras(doc, range), 0};
}

// Each call answers for one paragraph, and nullopt means the range is used up. The first checkbox
// found decides: when removing, the answer is true only if it is checked and not among the
// prestruck boxes; otherwise it is false.
std::optional<bool> checkbox_range_next(CheckboxRangeWalk& walk) {
  if (walk.next >= walk.places.size()) return std::nullopt;
  const ParaLocation at = walk.places[walk.next++];
  const velm_wml::WmlParagraph& paragraph = walk.doc->slots[at.slot].paras[at.index];
  for (const auto& [key, item] : paragraph.items) {
    const auto identity = checkbox_identity(item);
    if (!identity) continue;
    if (!walk.removing) return false;
    // An identity exists only for the two checkbox kinds, so the std::get below cannot throw.
    const velm_wml::WmlInlineBase& value = item;
    const bool checked = std::holds_alternative<velm_wml::FormCheckbox>(value)
                             ? std::get<velm_wml::FormCheckbox>(value).checked
                             : std::get<velm_wml::SdtCheckbox>(value).checked;
    if (!checked) return false;
    if (walk.doc->prestruck_boxes.empty()) return true;
    return !walk.doc->prestruck_boxes.contains(checkbox_key(item));
  }
  return false;
}

std::expected<std::vector<std::vector<NodeRef>>, TableEditError> collect_cell_refs(
    const Doc& doc, const std::vector<NodeRef>& rows) {
  std::vector<std::vector<NodeRef>> out;
  for (const NodeRef& row : rows) {
    const auto cells = row_cells_at(doc, row);
    // One unreadable row fails the whole collection; no partial list is returned.
    if (!cells) return std::unexpected(TableEditError{TableEditErrorKind::MalformedTable, 0});
    std::vector<NodeRef> refs;
    for (const ChildRef& cell : *cells) refs.push_back(cell.ref);
    out.push_back(std::move(refs));
  }
  return out;
}

// The strict comparison makes equal depths unordered, as a sort predicate requires.
bool deeper_first(const Doc& doc, NodeId a, NodeId b) { return table_depth(doc, a) > table_depth(doc, b); }

}  // namespace velm_doc

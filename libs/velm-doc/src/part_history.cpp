// Undo and redo of the numbering part; the header and footer map change of
// an edit in progress handed to its step.

#include "part_history.hpp"

#include <velm_doc/numbering_part.hpp>

namespace velm_doc {

namespace {

std::size_t definitions_bytes(const std::vector<AddedDefinition>& definitions) {
  std::size_t total = 0;
  for (const auto& definition : definitions) total += sizeof(AddedDefinition) + definition.xml.capacity();
  return total;
}

}  // namespace

void take_pending_part_changes(Doc& doc, Step& step) {
  if (!step.numbering && doc.pending_numbering) step.numbering = std::move(doc.pending_numbering);
  doc.pending_numbering.reset();
  if (doc.pending_hf_parts && !step.parts_before && !step.parts_after) {
    step.parts_before = PartsSnapshot{std::move(doc.pending_hf_parts->before), std::nullopt};
    step.parts_after = PartsSnapshot{std::move(doc.pending_hf_parts->after), std::nullopt};
  }
  doc.pending_hf_parts.reset();
}

void revert_part_changes(Doc& doc, const Step& step) {
  if (step.numbering) revert_numbering_delta(doc, *step.numbering);
}

void reapply_part_changes(Doc& doc, const Step& step) {
  if (step.numbering) reapply_numbering_delta(doc, *step.numbering);
}

std::size_t part_changes_bytes(const Step& step) {
  std::size_t total = 0;
  if (step.numbering && step.numbering->added) {
    total +=
        definitions_bytes(step.numbering->added->first) + definitions_bytes(step.numbering->added->second);
  }
  // The header and footer maps share their texts with the document (their
  // map copies are counted with the formatting changes); only new texts are
  // the step's own, and those are at most what changed.
  if (step.parts_before && step.parts_before->hf && step.parts_after && step.parts_after->hf) {
    const HfParts& before = *step.parts_before->hf;
    for (const auto& [name, text] : *step.parts_after->hf) {
      const auto old = before.find(name);
      if (old == before.end() || old->second != text) total += text ? text->size() : 0;
    }
  }
  return total;
}

}  // namespace velm_doc

// Undo and redo of the numbering part and the header and footer parts.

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
  if (!step.hf_parts && doc.pending_hf_parts) step.hf_parts = std::move(doc.pending_hf_parts);
  doc.pending_hf_parts.reset();
}

void revert_part_changes(Doc& doc, const Step& step) {
  if (step.numbering) revert_numbering_delta(doc, *step.numbering);
  if (step.hf_parts) {
    doc.hf_parts = step.hf_parts->before;
    doc.needs_full_relayout = true;
  }
}

void reapply_part_changes(Doc& doc, const Step& step) {
  if (step.numbering) reapply_numbering_delta(doc, *step.numbering);
  if (step.hf_parts) {
    doc.hf_parts = step.hf_parts->after;
    doc.needs_full_relayout = true;
  }
}

std::size_t part_changes_bytes(const Step& step) {
  std::size_t total = 0;
  if (step.numbering && step.numbering->added) {
    total +=
        definitions_bytes(step.numbering->added->first) + definitions_bytes(step.numbering->added->second);
  }
  // The maps share their texts with the document; only new texts are the
  // step's own, and those are at most what changed.
  if (step.hf_parts) {
    for (const auto& [name, text] : step.hf_parts->after) {
      const auto before = step.hf_parts->before.find(name);
      if (before == step.hf_parts->before.end() || before->second != text) total += text ? text->size() : 0;
    }
    total += (step.hf_parts->before.size() + step.hf_parts->after.size()) * 64;
  }
  return total;
}

}  // namespace velm_doc

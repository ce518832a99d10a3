// The header and footer part map.

#include <velm_doc/hf_parts.hpp>

#include <velm_doc/history.hpp>

namespace velm_doc {

std::vector<std::string> hf_parts_snapshot(const HfParts& parts) {
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const auto& [name, text] : parts) names.push_back(name);
  return names;
}

// Gives nullopt for an unknown part name, so a caller can tell a missing part from one whose text
// is empty.
std::optional<SharedPartText> hf_part_get(const Doc& doc, std::string_view part_name) {
  const auto found = doc.hf_parts.find(part_name);
  if (found == doc.hf_parts.end()) return std::nullopt;
  return found->second;
}

void commit_hf_step(Doc& doc, HfParts before, HfParts after) {
  doc.needs_full_relayout = true;
  // The map is copied here because the step takes both versions by move below. The document must
  // already hold the new map when push_step records the step, as pushing doesn't apply it.
  doc.hf_parts = after;
  Step step;
  step.hf_parts = HfPartsChange{std::move(before), std::move(after)};
  push_step(doc, std::move(step));
}

}  // namespace velm_doc

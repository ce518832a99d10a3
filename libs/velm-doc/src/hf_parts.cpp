// Header and footer part texts.

#include <velm_doc/hf_parts.hpp>

#include <velm_doc/history.hpp>

namespace velm_doc {

std::shared_ptr<const std::string> hf_part_get(const Doc& doc, std::string_view name) {
  const auto it = doc.hf_parts.find(std::string(name));
  return it == doc.hf_parts.end() ? nullptr : it->second;
}

std::vector<std::string> hf_part_names(const HfParts& parts) {
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const auto& [name, text] : parts) names.push_back(name);
  return names;
}

std::vector<std::pair<std::string, std::string>> hf_parts_changed(const Doc& doc) {
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& [name, text] : doc.hf_parts) {
    const auto loaded = doc.hf_parts_loaded.find(name);
    if (loaded != doc.hf_parts_loaded.end() && loaded->second && text && *loaded->second == *text) continue;
    changed.emplace_back(name, text ? *text : std::string());
  }
  return changed;
}

void commit_hf_step(Doc& doc, HfParts before, HfParts after) {
  doc.needs_full_relayout = true;
  Step step;
  step.parts_before = PartsSnapshot{std::move(before), std::nullopt};
  step.parts_after = PartsSnapshot{std::move(after), std::nullopt};
  const bool keep = doc.keep_redo;
  doc.keep_redo = false;
  push_step(doc, std::move(step));
  doc.keep_redo = keep;
}

void load_hf_parts(Doc& doc, const std::vector<std::pair<std::string, std::string>>& parts) {
  doc.hf_parts.clear();
  doc.hf_parts_loaded.clear();
  for (const auto& [name, text] : parts) {
    if (doc.hf_parts.contains(name)) continue;
    auto shared = std::make_shared<const std::string>(text);
    doc.hf_parts.emplace(name, shared);
    doc.hf_parts_loaded.emplace(name, std::move(shared));
  }
}

}  // namespace velm_doc

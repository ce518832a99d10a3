#pragma once
// Header and footer part texts: kept whole and unparsed in the document,
// edited as shared texts, saved when they differ from the opened ones.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_doc/doc.hpp>

namespace velm_doc {

std::shared_ptr<const std::string> hf_part_get(const Doc& doc, std::string_view name);
std::vector<std::string> hf_part_names(const HfParts& parts);
// (name, text) of every part whose text differs from the opened one.
std::vector<std::pair<std::string, std::string>> hf_parts_changed(const Doc& doc);
// Records an edit of the texts as one step; redo is always emptied.
void commit_hf_step(Doc& doc, HfParts before, HfParts after);
// Fills both maps from the package's header and footer parts when a
// document is opened.
void load_hf_parts(Doc& doc, const std::vector<std::pair<std::string, std::string>>& parts);

}  // namespace velm_doc

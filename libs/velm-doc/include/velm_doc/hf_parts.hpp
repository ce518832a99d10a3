#pragma once
// The header and footer parts of the document as XML texts, by part name.
// Texts are shared and never changed in place: an edit puts new texts into a
// copy of the map, so the history can keep the maps before and after.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm_doc {

struct Doc;

using SharedPartText = std::shared_ptr<const std::string>;
// Ordered by the bytes of the part name.
using HfParts = std::map<std::string, SharedPartText, std::less<>>;

// The part map before and after one step.
struct HfPartsChange {
  HfParts before;
  HfParts after;
};

std::vector<std::string> hf_parts_snapshot(const HfParts& parts);
std::optional<SharedPartText> hf_part_get(const Doc& doc, std::string_view part_name);
// Pushes a step holding only the two maps; the document takes `after`.
void commit_hf_step(Doc& doc, HfParts before, HfParts after);

}  // namespace velm_doc

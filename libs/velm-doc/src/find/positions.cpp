// Finding in the body paragraphs.

#include <algorithm>

#include <velm_doc/find.hpp>

namespace velm_doc {

// Searches the body text paragraph by paragraph and reports each hit as a paragraph number with a
// start and an end offset. doc_find_all collects hits over the whole body first and only then
// drops those outside the selection.
std::vector<std::pair<std::size_t, std::string>> body_para_texts(const Doc& doc) {
  std::vector<std::pair<std::size_t, std::string>> out;
  const std::size_t count = para_count(doc);
  if (count == 0) return out;
  auto texts = para_texts_range(doc, 0, count - 1);
  out.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) out.emplace_back(i, std::move(texts[i]));
  return out;
}

std::vector<std::uint8_t> para_in_table_flags(const Doc& doc) {
  std::vector<std::uint8_t> flags;
  for (const Slot& slot : doc.slots) {
    if (!slot_is_visible(doc, slot)) continue;
    // Adds one flag per paragraph, 1 when the slot has cell ids, in the order of the visible
    // slots.
    flags.insert(flags.end(), slot.paras.size(), slot.cell_uids.empty() ? 0 : 1);
  }
  return flags;
}

FindResults doc_find_all(const Doc& doc, const velm_find::FindQuery& query,
                         const std::optional<FindSelection>& selection) {
  FindResults results;
  // replace_all compares this with the document's generation and refuses hits from an earlier
  // state.
  results.revision = doc.generation;
  const auto matcher = velm_find::build_matcher(query);
  if (!matcher) return results;
  for (const auto& [para, text] : body_para_texts(doc)) {
    for (const auto& match : velm_find::find_matches(*matcher, text))
      results.hits.push_back({para, match.start, match.end});
  }
  if (selection) {
    // The two ends may come in either order, so they are sorted before use.
    const TextPos from = std::min(selection->first, selection->second);
    const TextPos to = std::max(selection->first, selection->second);
    // A hit must lie wholly inside the selection. From paragraph 2 offset 5 to paragraph 4 offset
    // 3, a hit at 4 to 6 in paragraph 2 is dropped, and one ending at 3 in paragraph 4 stays.
    std::erase_if(results.hits, [&](const FindHit& hit) {
      if (hit.para < from.para || hit.para > to.para) return true;
      if (hit.para == from.para && hit.start < from.offset) return true;
      return hit.para == to.para && hit.end > to.offset;
    });
  }
  return results;
}

}  // namespace velm_doc

#pragma once
// The matches of a search in every paragraph of a part, with what finding
// and replacing in parts both need: the paragraph's chars and byte sources.

#include <vector>

#include <velm_doc/find.hpp>
#include <velm_find/matcher.hpp>

namespace velm_doc::detail {

struct ParagraphMatches {
  std::vector<char32_t> chars;
  std::vector<CharSource> sources;
  std::vector<velm_find::TextMatch> matches;
};

// Paragraphs without a match are left out.
std::vector<ParagraphMatches> part_matches(const velm_xmltree::XmlTree& tree,
                                           const velm_find::FindMatcher& matcher);

}  // namespace velm_doc::detail

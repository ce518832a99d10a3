// The block list of a parsed body.

#include "velm_layout/block_list.hpp"

namespace velm_layout {

// Entries point into `document`, which must outlive the list and keep its blocks in place.
std::vector<LayoutBlock> blocks_from_body(const velm_wml::WmlDocument& document) {
  std::vector<LayoutBlock> blocks;
  if (!document.body) return blocks;
  blocks.reserve(document.body->blocks.size());
  std::uint64_t paragraphs = 0;
  for (const auto& [position, block] : document.body->blocks) {
    LayoutBlock entry;
    // Counts the body paragraphs before this block; paragraphs inside tables are left out. After
    // two paragraphs, a table gets 2 and so does the paragraph that follows it.
    entry.para_no = paragraphs;
    if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) {
      entry.kind = BlockKind::Paragraph;
      entry.paragraph = p;
      ++paragraphs;
    } else if (const auto* t = std::get_if<velm_wml::WmlTable>(&block)) {
      entry.kind = BlockKind::Table;
      entry.table = t;
    } else if (const auto* s = std::get_if<velm_wml::WmlSection>(&block)) {
      entry.kind = BlockKind::SectionProperties;
      entry.section = s;
    }
    blocks.push_back(entry);
  }
  return blocks;
}

}  // namespace velm_layout

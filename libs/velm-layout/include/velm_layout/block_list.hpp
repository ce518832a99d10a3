#pragma once
// The body as the pagination driver takes it: one entry per top-level body
// item, each with the paragraph number its lines, markers and cells carry.

#include <cstdint>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_layout {

enum class BlockKind : std::uint8_t { Paragraph = 0, Table = 1, SectionProperties = 2, Other = 3 };

struct LayoutBlock {
  BlockKind kind = BlockKind::Other;
  std::uint64_t para_no = 0;
  // The block's model, borrowed from the body it was made from; null for Other.
  const velm_wml::WmlParagraph* paragraph = nullptr;
  const velm_wml::WmlTable* table = nullptr;
  const velm_wml::WmlSection* section = nullptr;
};

// Blocks of a parsed body, numbered by the paragraphs before them; a body
// that is absent gives none.
std::vector<LayoutBlock> blocks_from_body(const velm_wml::WmlDocument& document);

}  // namespace velm_layout

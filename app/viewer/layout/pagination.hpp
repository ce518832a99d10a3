#pragma once
// The pagination driver: a body becomes a `DocLayout`. Header, footer and
// footnote space is claimed once, then block after block is flowed through
// the page cursor with a checkpoint before each; a float that must be known
// earlier rewinds the pass to the first block of its page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "viewer/layout/block_list.hpp"
#include "viewer/layout/doc_layout.hpp"
#include "viewer/layout/hf_space.hpp"
#include "viewer/layout/layout_context.hpp"

namespace viewer::layout {

// Rewinds one pass may make at most, whatever number of floats asks: a
// document full of floats costs at most this many extra passes.
inline constexpr std::uint64_t kMaxFloatRestarts = 64;

DocLayout paginate_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                          const std::vector<LayoutBlock>& blocks, const CellParagraphMap* cell_paragraphs,
                          const LayoutParts& parts, std::optional<std::string_view> footnotes);

// A parsed body with an existing context.
DocLayout layout_parsed_body(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                             LayoutContext& ctx, const LayoutParts& parts,
                             std::optional<std::string_view> footnotes);

struct LayoutWithFaces {
  DocLayout layout;
  std::unordered_map<std::string, fonts::SharedFontFace> font_faces;
};

// A parsed body with a context made for it from the part bytes; the faces
// the layout used come back beside it.
LayoutWithFaces layout_with_context(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                                    const ContextPartBytes& part_bytes, const LayoutParts& parts,
                                    std::optional<std::string_view> footnotes);

// The cursor at the start of a pass over `claim`.
PageCursor start_cursor(const HfClaim& claim);

// Ends a pass: closes the open border group and moves the lists out.
DocLayout finish_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints);

// Moves the cursor's lists, the checkpoints and the claim's sections and
// page size into a layout; the lines with a check box are counted unless
// the caller knows their number.
DocLayout take_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints,
                      std::optional<std::uint64_t> checkbox_lines = std::nullopt);

}  // namespace viewer::layout

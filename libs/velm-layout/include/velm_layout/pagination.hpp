#pragma once
// The pagination driver: a body becomes a `DocLayout`. Header, footer and
// footnote space is claimed once, then block after block is flowed through
// the page cursor with a checkpoint before each; a float that must be known
// earlier rewinds the pass to the first block of its page.

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/block_list.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"

namespace velm_layout {

// Rewinds one pass may make at most, whatever number of floats asks: a
// document full of floats costs at most this many extra passes.
inline constexpr std::uint64_t kMaxFloatRestarts = 64;

// A pass that can stop between blocks and go on later: the window shows the
// first pages while the rest is laid out in its idle turns. Run to the end,
// it gives exactly what `paginate_blocks` gives. The context, tree and blocks
// it was begun with must stay unchanged until it ends.
struct PaginationPass {
  HfClaim claim;
  PageCursor cursor;
  std::vector<BlockLayout> checkpoints;
  std::set<std::pair<std::uint32_t, std::uint32_t>> restarted_keys;  // (tree, key)
  std::size_t next = 0;                                              // block flowed next
};

inline constexpr std::uint64_t kAllPages = std::numeric_limits<std::uint64_t>::max();

PaginationPass begin_pagination(LayoutContext& ctx, const std::vector<LayoutBlock>& blocks,
                                const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                                const FootnotesPart& footnotes);

// Pages no later block can change any more.
std::uint64_t settled_pages(const PaginationPass& pass);

// Flows blocks until `until_settled` pages are settled or the body ends;
// true when it ended (then only `finish_pagination` is left).
bool paginate_more(PaginationPass& pass, LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                   const std::vector<LayoutBlock>& blocks, std::uint64_t until_settled);

// The whole layout of a pass that ended.
DocLayout finish_pagination(PaginationPass& pass);

// Appends to `preview` copies of the pages settled since it was last
// extended, with their lines, list markers and cell boxes: what a window
// shows while the pass goes on. It holds no block checkpoints.
void extend_preview(const PaginationPass& pass, DocLayout& preview);

DocLayout paginate_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                          const std::vector<LayoutBlock>& blocks, const CellParagraphMap* cell_paragraphs,
                          const LayoutParts& parts, const FootnotesPart& footnotes);

// A parsed body with an existing context.
DocLayout layout_parsed_body(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                             LayoutContext& ctx, const LayoutParts& parts, const FootnotesPart& footnotes);

struct LayoutWithFaces {
  DocLayout layout;
  std::unordered_map<std::string, fonts::SharedFontFace> font_faces;
};

// A parsed body with a context made for it from the loaded parts over `fonts`;
// the faces the layout used come back beside it.
LayoutWithFaces layout_with_context(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                                    const ContextParts& context_parts, LayoutFonts fonts,
                                    const LayoutParts& parts, const FootnotesPart& footnotes);

// The cursor at the start of a pass over `claim`.
PageCursor start_cursor(const HfClaim& claim);

// Ends a pass: closes the open border group and moves the lists out.
DocLayout finish_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints,
                        std::optional<std::uint64_t> checkbox_lines = std::nullopt);

// Moves the cursor's lists, the checkpoints and the claim's sections and
// page size into a layout; the lines with a check box are counted unless
// the caller knows their number.
DocLayout take_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints,
                      std::optional<std::uint64_t> checkbox_lines = std::nullopt);

}  // namespace velm_layout

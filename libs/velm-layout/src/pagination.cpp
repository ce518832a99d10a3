// The pagination driver.

#include "velm_layout/pagination.hpp"

#include <algorithm>
#include <set>

#include <velm_base/fatal.hpp>

#include "block_flow.hpp"
#include "floats.hpp"
#include "velm_layout/border_group.hpp"

namespace velm_layout {

// Page 0 and section 0 exist before any block is flowed, so the first block has a page to draw on.
// `bottom` and `base_bottom` start equal; footnote space is later taken from `bottom`.
PageCursor start_cursor(const HfClaim& claim) {
  PageCursor cursor;
  cursor.pages.emplace_back();
  cursor.section_first_pages.push_back(0);
  cursor.geometry.y = claim.body_top;
  cursor.geometry.top = claim.body_top;
  cursor.geometry.bottom = claim.body_bottom;
  cursor.geometry.base_bottom = claim.body_bottom;
  // Lets the first paragraph keep its space before, which is otherwise dropped at a page top.
  cursor.pending_mandatory = true;
  cursor.text_left = claim.text_left;
  cursor.text_width = claim.text_width;
  return cursor;
}

// A border group still open has its last rules to draw, so it is closed while the cursor still
// owns the pages.
DocLayout finish_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints,
                        std::optional<std::uint64_t> checkbox_lines) {
  close_border_group(cursor.border_group, cursor.geometry, cursor.pages);
  return take_layout(cursor, claim, std::move(checkpoints), checkbox_lines);
}

// Moves the lists out of the cursor, so no block can be flowed with it afterwards. A caller that
// already knows the number of check-box lines passes it and saves a walk over the lines; otherwise
// they are counted before `lines` is moved away.
DocLayout take_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints,
                      std::optional<std::uint64_t> checkbox_lines) {
  if (cursor.first_line != 0) velm_base::fatal("a resumed pass's lines taken without the ones before them");
  DocLayout layout;
  layout.checkbox_lines =
      checkbox_lines ? *checkbox_lines
                     : static_cast<std::uint64_t>(std::ranges::count_if(cursor.lines, line_has_checkbox));
#ifndef NDEBUG
  // A count carried over from the last layout must still be the count: it
  // decides whether later passes read their lines' boxes at all.
  if (checkbox_lines &&
      *checkbox_lines != static_cast<std::uint64_t>(std::ranges::count_if(cursor.lines, line_has_checkbox))) {
    velm_base::fatal("a relayout's count of check-box lines is not its lines' count");
  }
#endif
  layout.has_checkboxes = layout.checkbox_lines > 0;
  layout.pages = std::move(cursor.pages);
  layout.lines = std::move(cursor.lines);
  layout.list_markers = std::move(cursor.list_markers);
  layout.blocks = std::move(checkpoints);
  layout.sections = claim.sections;
  layout.section_first_pages = std::move(cursor.section_first_pages);
  layout.cell_boxes = std::move(cursor.cell_boxes);
  layout.page_width = page_length_i32(claim.page_w);
  layout.page_height = page_length_i32(claim.page_h);
  return layout;
}

PaginationPass begin_pagination(LayoutContext& ctx, const std::vector<LayoutBlock>& blocks,
                                const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                                const FootnotesPart& footnotes) {
  PaginationPass pass;
  pass.claim = claim_header_footer_space(ctx, blocks, cell_paragraphs, parts, footnotes, true);
  pass.cursor = start_cursor(pass.claim);
  // A rewind drops the checkpoints it will take again, so there is never more than one per block.
  pass.checkpoints.reserve(blocks.size());
  return pass;
}

// The result is a count: the pages below it are final. With the cursor on page 5 and an open
// border segment begun on page 3 it is 3, so pages 0, 1 and 2 are settled.
std::uint64_t settled_pages(const PaginationPass& pass) {
  // A rewind goes back at most to the first block of the page the block
  // being flowed starts on, and closing an open border group draws on the
  // page where its open segment began: every page before both is final.
  std::uint64_t settled = pass.cursor.geometry.page;
  if (pass.cursor.border_group) settled = std::min(settled, pass.cursor.border_group->page);
  return std::min<std::uint64_t>(settled, pass.cursor.pages.size());
}

// Flows blocks from `pass.next` until enough pages are settled (false: call again to go on) or no
// block is left (true). At the top of each round `checkpoints` has one entry for each block before
// `next`, so an entry's index is its block's index, which rewinding relies on.
bool paginate_more(PaginationPass& pass, LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                   const std::vector<LayoutBlock>& blocks, std::uint64_t until_settled) {
  PageCursor& cursor = pass.cursor;
  std::vector<BlockLayout>& checkpoints = pass.checkpoints;
  std::size_t& l = pass.next;
  while (l < blocks.size()) {
    if (settled_pages(pass) >= until_settled) return false;
    cursor.para_no = blocks[l].para_no;
    checkpoints.push_back(take_checkpoint(cursor));
    std::optional<RestartRequest> request = flow_block_on_page(cursor, ctx, tree, pass.claim, l, blocks[l]);
    // The limit is tested before the key is inserted, and a key seen before is refused. Each
    // rewind therefore uses up a new key, and the loop must end.
    if (!request || pass.restarted_keys.size() >= kMaxFloatRestarts ||
        !pass.restarted_keys.insert({request->tree, request->key}).second) {
      ++l;
      continue;
    }
    // Finds the earliest block that starts on the requested page. There may be none, as when one
    // long block covers the whole page; the walk then goes on without rewinding.
    const auto it = std::ranges::find_if(
        checkpoints, [&](const BlockLayout& c) { return c.geometry.page == request->page; });
    if (it == checkpoints.end()) {
      ++l;
      continue;
    }
    const auto i = static_cast<std::size_t>(it - checkpoints.begin());
    // `it` points into `checkpoints`, so the cursor is restored before the list is cut. If block 9
    // asks and entry 4 matches, entries 4 to 9 are dropped and block 4 is flowed again, now with
    // the float's area known.
    restore_checkpoint(cursor, *it);
    request->carried = 1;
    upsert_float_area(cursor.floats, std::move(*request));
    checkpoints.resize(i);
    l = i;
  }
  ctx.line_cache.full_layout_done();
  return true;
}

DocLayout finish_pagination(PaginationPass& pass) {
  return finish_layout(pass.cursor, pass.claim, std::move(pass.checkpoints));
}

// Appends what has settled since the last call, copying because the pass still needs its own
// lists. The preview's list sizes are the resume points: with 2 pages held and 5 settled, pages 2,
// 3 and 4 are added.
void extend_preview(const PaginationPass& pass, DocLayout& preview) {
  const PageCursor& cursor = pass.cursor;
  const std::uint64_t settled = settled_pages(pass);
  if (preview.pages.empty()) {
    preview.sections = pass.claim.sections;
    preview.page_width = page_length_i32(pass.claim.page_w);
    preview.page_height = page_length_i32(pass.claim.page_h);
  }
  for (std::uint64_t p = preview.pages.size(); p < settled; ++p) preview.pages.push_back(cursor.pages[p]);
  // The lists are in document order: what lies on a settled page is a
  // prefix of each.
  for (std::size_t i = preview.lines.size(); i < cursor.lines.size() && cursor.lines[i].page < settled; ++i) {
    preview.lines.push_back(cursor.lines[i]);
    if (line_has_checkbox(preview.lines.back())) ++preview.checkbox_lines;
  }
  preview.has_checkboxes = preview.checkbox_lines > 0;
  for (std::size_t i = preview.list_markers.size();
       i < cursor.list_markers.size() && cursor.list_markers[i].page < settled; ++i) {
    preview.list_markers.push_back(cursor.list_markers[i]);
  }
  for (std::size_t i = preview.cell_boxes.size();
       i < cursor.cell_boxes.size() && cursor.cell_boxes[i].page < settled; ++i) {
    preview.cell_boxes.push_back(cursor.cell_boxes[i]);
  }
  for (std::size_t i = preview.section_first_pages.size();
       i < cursor.section_first_pages.size() && cursor.section_first_pages[i] < settled; ++i) {
    preview.section_first_pages.push_back(cursor.section_first_pages[i]);
  }
}

DocLayout paginate_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                          const std::vector<LayoutBlock>& blocks, const CellParagraphMap* cell_paragraphs,
                          const LayoutParts& parts, const FootnotesPart& footnotes) {
  PaginationPass pass = begin_pagination(ctx, blocks, cell_paragraphs, parts, footnotes);
  paginate_more(pass, ctx, tree, blocks, kAllPages);
  return finish_pagination(pass);
}

DocLayout layout_parsed_body(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                             LayoutContext& ctx, const LayoutParts& parts, const FootnotesPart& footnotes) {
  // The blocks are flowed with `ctx` and without `parts`, so the media must be in place first.
  ctx.media = parts.media;
  return paginate_blocks(ctx, tree, blocks_from_body(document), nullptr, parts, footnotes);
}

LayoutWithFaces layout_with_context(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                                    const ContextParts& context_parts, LayoutFonts fonts,
                                    const LayoutParts& parts, const FootnotesPart& footnotes) {
  LayoutContext ctx = prepare_layout_context(context_parts, std::move(fonts));
  LayoutWithFaces out;
  out.layout = layout_parsed_body(document, tree, ctx, parts, footnotes);
  // The faces are taken only after the layout, which reads `ctx.fonts` while building lines and
  // labels.
  out.font_faces = std::move(ctx.fonts.font_faces);
  ctx.fonts.font_faces.clear();
  return out;
}

}  // namespace velm_layout

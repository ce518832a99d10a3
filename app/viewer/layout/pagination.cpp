// The pagination driver.

#include "viewer/layout/pagination.hpp"

#include <algorithm>
#include <set>

#include "viewer/layout/block_flow.hpp"
#include "viewer/layout/border_group.hpp"
#include "viewer/layout/floats.hpp"

namespace viewer::layout {

// Page 0 exists from the start and is recorded as the first section's first page. Both bottoms
// begin equal, at the body bottom the claim leaves.
PageCursor start_cursor(const HfClaim& claim) {
  PageCursor cursor;
  cursor.pages.emplace_back();
  cursor.section_first_pages.push_back(0);
  cursor.geometry.y = claim.body_top;
  cursor.geometry.top = claim.body_top;
  cursor.geometry.bottom = claim.body_bottom;
  cursor.geometry.base_bottom = claim.body_bottom;
  cursor.pending_mandatory = true;
  cursor.text_left = claim.text_left;
  cursor.text_width = claim.text_width;
  return cursor;
}

// Closing the border group is given the pages, so it must come before take_layout moves them out.
DocLayout finish_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints) {
  close_border_group(cursor.border_group, cursor.geometry, cursor.pages);
  return take_layout(cursor, claim, std::move(checkpoints));
}

DocLayout take_layout(PageCursor& cursor, const HfClaim& claim, std::vector<BlockLayout> checkpoints,
                      std::optional<std::uint64_t> checkbox_lines) {
  DocLayout layout;
  // Counted before cursor.lines is moved out below. A passed count of 0 is still a known count and
  // skips the scan.
  layout.checkbox_lines =
      checkbox_lines ? *checkbox_lines
                     : static_cast<std::uint64_t>(std::ranges::count_if(cursor.lines, line_has_checkbox));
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

// Each turn either advances past a block or rewinds to an earlier checkpoint. Rewinds are bounded
// by the keys in restarted_keys, so the loop ends.
DocLayout paginate_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                          const std::vector<LayoutBlock>& blocks, const CellParagraphMap* cell_paragraphs,
                          const LayoutParts& parts, std::optional<std::string_view> footnotes) {
  const HfClaim claim = claim_header_footer_space(ctx, tree, blocks, cell_paragraphs, parts, footnotes, true);
  PageCursor cursor = start_cursor(claim);
  std::vector<BlockLayout> checkpoints;
  checkpoints.reserve(blocks.size());
  std::set<std::pair<std::uint32_t, std::uint32_t>> restarted_keys;  // (tree, key)
  std::size_t l = 0;
  while (l < blocks.size()) {
    cursor.para_no = blocks[l].para_no;
    // Taken before the block is flowed, so checkpoints[i] is the state in front of blocks[i]. The
    // rewind below relies on these matching indices.
    checkpoints.push_back(take_checkpoint(cursor));
    std::optional<RestartRequest> request = flow_block_on_page(cursor, ctx, tree, claim, l, blocks[l]);
    // The cap is tested before the insert, so a key is recorded only while rewinds remain. A
    // repeated (tree, key) pair fails the insert, and the block then stands as flowed.
    if (!request || restarted_keys.size() >= kMaxFloatRestarts ||
        !restarted_keys.insert({request->tree, request->key}).second) {
      ++l;
      continue;
    }
    // The first match is the earliest block begun on the requested page. With checkpoints on pages
    // 0, 0, 1, 1 and a request for page 1, i is 2: two checkpoints stay and blocks[2] is flowed
    // again.
    const auto it = std::ranges::find_if(
        checkpoints, [&](const BlockLayout& c) { return c.geometry.page == request->page; });
    // No block began on that page, for instance when one long block runs across it, so there is no
    // state to return to and the request is dropped.
    if (it == checkpoints.end()) {
      ++l;
      continue;
    }
    const auto i = static_cast<std::size_t>(it - checkpoints.begin());
    // Restoring comes before the resize, which destroys the checkpoint `it` points to, and before
    // the upsert, so that the float is added to the rewound state.
    restore_checkpoint(cursor, *it);
    request->carried = 1;
    upsert_float_area(cursor.floats, std::move(*request));
    checkpoints.resize(i);
    l = i;
  }
  return finish_layout(cursor, claim, std::move(checkpoints));
}

DocLayout layout_parsed_body(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                             LayoutContext& ctx, const LayoutParts& parts,
                             std::optional<std::string_view> footnotes) {
  ctx.media = parts.media;
  return paginate_blocks(ctx, tree, blocks_from_body(document), nullptr, parts, footnotes);
}

LayoutWithFaces layout_with_context(const velm_wml::WmlDocument& document, const velm_xmltree::XmlTree& tree,
                                    const ContextPartBytes& part_bytes, const LayoutParts& parts,
                                    std::optional<std::string_view> footnotes) {
  LayoutContext ctx = prepare_layout_context(part_bytes);
  LayoutWithFaces out;
  out.layout = layout_parsed_body(document, tree, ctx, parts, footnotes);
  out.font_faces = std::move(ctx.fonts.font_faces);
  // A moved-from map is valid but its contents are unspecified; clearing makes it surely empty.
  ctx.fonts.font_faces.clear();
  return out;
}

}  // namespace viewer::layout

// Block flow and section switches.

#include "block_flow.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include <velm_base/text_repair.hpp>

#include "layout_grid.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_layout/border_group.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

// A run counts as empty when `kept` is empty and its items are all drawings, or there are none.
bool run_has_content(const velm_wml::WmlRun& run) {
  if (!run.kept.empty()) return true;
  return std::ranges::any_of(run.items, [](const auto& entry) {
    return !std::holds_alternative<velm_wml::RunDrawing>(entry.second);
  });
}

}  // namespace

// Hyperlinks are searched to any depth through this same function; an item that is neither a run
// nor a hyperlink counts as no content.
bool paragraph_has_content(const velm_wml::WmlInline& item) {
  if (const auto* run = std::get_if<velm_wml::WmlRun>(&item)) return run_has_content(*run);
  if (const auto* link = std::get_if<velm_wml::WmlHyperlink>(&item)) {
    return std::ranges::any_of(link->items,
                               [](const auto& entry) { return paragraph_has_content(entry.second); });
  }
  return false;
}

// Blank text is not enough: a run entry other than a drawing also rules the paragraph out, even if
// it yields no visible text. A paragraph with nothing but drawings can still pass.
bool is_empty_section_mark(const velm_wml::WmlParagraph& paragraph) {
  std::string text;
  velm_wml::inline_plain_text(paragraph.items, text);
  if (!velm_base::trim_unicode_white_space(text).empty()) return false;
  return std::ranges::none_of(paragraph.items,
                              [](const auto& entry) { return paragraph_has_content(entry.second); });
}

void switch_section(PageCursor& cursor, LayoutContext& ctx, const HfClaim& claim, std::uint64_t next,
                    std::uint64_t index) {
  // `at` throws if `next` is not a section of the claim.
  const SectionLayout& s = claim.sections.at(next);
  PageGeometry& g = cursor.geometry;
  if (velm_base::env_switch_set(velm_base::EnvSwitch::SectionTrace)) {
    fmt::print(stderr, "SECT idx={} tại item {} page={} y={:.0f} top={:.0f} → cont={}\n", next, index,
               g.page + 1, g.y, g.top, s.continuous);
  }
  const float width = section_text_width(s);
  const BodyArea area = section_body_area(ctx, s, claim.hf_content.at(next));
  if (s.continuous) {
    // A continuous section takes over the new body area but keeps `y` where the text stopped.
    // `reserved` room stays held back from the new bottom.
    g.top = area.top;
    g.base_bottom = area.bottom;
    g.bottom = area.bottom - g.reserved;
    // Only a cursor already below the new area has to move: with top 72 and bottom 700, a `y` of
    // 300 stays, while 710 asks for a new page and restarts at 72.
    if (g.y > area.bottom) {
      if (g.y > area.top) new_page(g, cursor.pages);
      g.y = area.top;
    }
  } else {
    // Compares with the old section's top, so it must run before `top` is replaced.
    if (g.y > g.top) new_page(g, cursor.pages);
    g.top = area.top;
    g.base_bottom = area.bottom;
    g.bottom = area.bottom - g.reserved;
    g.y = area.top;
  }
  cursor.text_left = s.margin_left;
  cursor.text_width = width;
  // Read after any `new_page` call above, so that the entry is for the page the section starts on.
  cursor.section_first_pages.push_back(g.page);
  cursor.section = next;
}

std::optional<RestartRequest> flow_block_on_page(PageCursor& cursor, LayoutContext& ctx,
                                                 const velm_xmltree::XmlTree& tree, const HfClaim& claim,
                                                 std::uint64_t index, const LayoutBlock& block) {
  std::erase_if(cursor.floats, [&](const FloatArea& f) { return f.page < cursor.geometry.page; });

  const std::uint64_t n = claim.sections.size();
  const bool paragraph = block.kind == BlockKind::Paragraph;
  // An open border group is closed before the switch below, while the geometry is still that of
  // the section it was drawn in. A block that is not a paragraph closes it in either branch.
  if (cursor.section + 1 < n) {
    if (!paragraph || claim.sections[cursor.section].last_block < index) {
      close_border_group(cursor.border_group, cursor.geometry, cursor.pages);
    }
  } else if (!paragraph) {
    close_border_group(cursor.border_group, cursor.geometry, cursor.pages);
  }
  // Steps through each section in turn, so one that ends without a block of its own still gets its
  // first page recorded. With last blocks 4, 7 and 12, block 8 reached in section 0 switches
  // twice.
  while (cursor.section + 1 < n && claim.sections[cursor.section].last_block < index) {
    switch_section(cursor, ctx, claim, cursor.section + 1, index);
  }

  switch (block.kind) {
    case BlockKind::Paragraph: {
      // Looked up after the loop, because `cursor.section` may have moved.
      const SectionLayout& section = claim.sections.at(cursor.section);
      const bool section_mark = section.last_block == index && is_empty_section_mark(*block.paragraph);
      return flow_paragraph(ctx, tree, *block.paragraph, cursor, section, section_mark);
    }
    case BlockKind::Table: {
      BoxParagraphFlow cells(ctx);
      const TableFlowEnv env{ctx, cells, tree, claim.cell_paragraphs};
      flow_table_on_page(cursor, env, *block.table, block.para_no);
      // The paragraphs below a table stand on the layout grid as every
      // body paragraph does, so a relayout can move them.
      cursor.geometry.y = on_layout_grid(cursor.geometry.y);
      return std::nullopt;
    }
    case BlockKind::SectionProperties:
    case BlockKind::Other:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace velm_layout

// Height of header, footer and footnote content.

#include "velm_layout/hf_claim.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include <velm_wml/model.hpp>

#include "velm_base/env_switch.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {

// Stacks the blocks of a header, footer or footnote in a box of the given width and returns the
// height they take. Paragraphs and tables are flowed in turn from one running y into a scratch
// page and line list that are emptied after each of them, so content survives only for a caller
// that passes marks. hf_part_height needs the height alone and keeps it in the context by part and
// width, so a later call for the same pair can skip the layout.
BoxContentHeight measure_hf_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                   const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                                   float width, BoxContentMarks* marks) {
  BoxParagraphFlow paragraphs(ctx);
  const TableFlowEnv env{ctx, paragraphs, tree};
  const bool trace = velm_base::env_switch_set(velm_base::EnvSwitch::HeaderFooterTrace);
  LayoutPage scratch;
  std::vector<LineBox> lines;
  velm_numbering::ListCounters counters;
  PrevParaSpacing spacing;
  float y = 0;
  bool last_was_table = false;
  for (const auto& [position, block] : blocks) {
    // Pushed before framed paragraphs are skipped, so the tops stay index for index with the
    // blocks; anchored_drawings pairs them that way.
    if (marks != nullptr) marks->block_tops.push_back(y);
    if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) {
      if (p->ppr && p->ppr->framePr) continue;
      const float before = y;
      y = paragraphs.flow_paragraph_in_box(tree, *p, scratch, spacing, std::nullopt, 0, width, y, lines,
                                           counters);
      if (marks != nullptr) append_page_content(marks->marks, scratch, 0, 0);
      last_was_table = false;
      if (trace) std::fputs(fmt::format("  HFPARA Δ={:.0f} (y={:.0f})\n", y - before, y).c_str(), stderr);
    } else if (const auto* t = std::get_if<velm_wml::WmlTable>(&block)) {
      // The space after the paragraph above is still pending, so it is added here and then reset,
      // or the next paragraph would see it again.
      if (spacing.space_after > 0) y += spacing.space_after;
      spacing = PrevParaSpacing{};
      const float top = y;
      y += layout_nested_table(env, *t, scratch, lines, width, counters);
      // The table was laid out without being told y, so its content is shifted down by top; a
      // paragraph is flowed at y and needs no shift.
      if (marks != nullptr) append_page_content(marks->marks, scratch, 0, top);
      last_was_table = true;
      if (trace) std::fputs(fmt::format("  HFTBL Δ→ (y={:.0f})\n", y).c_str(), stderr);
    }
    scratch = LayoutPage{};
    lines.clear();
  }
  float trailing = spacing.after_autospacing ? kAutoSpacing : spacing.space_after;
  if (last_was_table || !spacing.present) trailing = 0;
  return BoxContentHeight{std::max(y, 0.0f), trailing};
}

float hf_part_height(LayoutContext& ctx, const velm_wml::SharedHeaderFooter& part, float width) {
  if (!part) return 0;
  if (const std::optional<float> kept = ctx.hf_heights.height(part, width)) return *kept;
  const float height = measure_hf_blocks(ctx, part->tree, part->blocks, width).content;
  ctx.hf_heights.keep(part, width, height);
  return height;
}

}  // namespace velm_layout

// Box measurement of header, footer and footnote content.

#include "viewer/layout/hf_measure.hpp"

#include <algorithm>
#include <string>

#include "viewer/layout/box_flow.hpp"
#include "viewer/layout/table_flow.hpp"

namespace viewer::layout {
namespace {

constexpr std::string_view kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

}  // namespace

// Measures by really laying the blocks out and keeping only the height reached. Position, pending
// space and list counters run on from block to block. The space after the last paragraph is
// returned apart from the content height.
BoxContentHeight measure_box_blocks(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                                    const std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>>& blocks,
                                    float width) {
  BoxParagraphFlow paragraphs(ctx);
  const TableFlowEnv env{ctx, paragraphs, tree};
  LayoutPage scratch;
  std::vector<LineBox> lines;
  velm_numbering::ListCounters counters;
  PrevParaSpacing spacing;
  float y = 0;
  for (const auto& [position, block] : blocks) {
    if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) {
      y = paragraphs.flow_paragraph_in_box(tree, *p, scratch, spacing, std::nullopt, 0, width, y, lines,
                                           counters);
    } else if (const auto* t = std::get_if<velm_wml::WmlTable>(&block)) {
      // Tables do not read `spacing`, so the pending space is added here and then cleared, or the
      // next paragraph would count it again. With y 100, 10 pending and a table 40 high, y becomes
      // 150.
      y += spacing.space_after;
      spacing.space_after = 0;
      y += layout_nested_table(env, *t, scratch, lines, width, counters);
    }
    // The drawn marks are not needed, so they are dropped after each block instead of piling up.
    scratch = LayoutPage{};
  }
  return BoxContentHeight{std::max(y, 0.0f), spacing.space_after};
}

float header_footer_height(LayoutContext& ctx, std::string_view part_bytes, float width) {
  auto tree = velm_xmltree::parse_xml(std::string(part_bytes));
  if (!tree || !tree->root) return 0;
  velm_wml::WmlReader reader = velm_wml::make_plain_reader(*tree);
  const auto root = velm_wml::enter_element(reader, *tree->root);
  if (!root) return 0;
  float height = 0;
  // Any other root element measures 0, as does a part that fails to parse.
  if (root->namespace_uri == kWordNamespace && (root->local == "hdr" || root->local == "ftr")) {
    const velm_wml::BlockList blocks = velm_wml::read_blocks(reader, *tree->root, false);
    height = measure_box_blocks(ctx, *tree, blocks.blocks, width).content;
  }
  return height;
}

}  // namespace viewer::layout

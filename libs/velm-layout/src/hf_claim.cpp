// Height of header, footer and footnote content.

#include "velm_layout/hf_claim.hpp"
#include "hf_part_cache.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include <velm_wml/model.hpp>
#include <velm_xmltree/node.hpp>

#include <velm_wml/control_blocks.hpp>
#include "velm_base/env_switch.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

constexpr std::size_t kMaxKeptHfParts = 64;

bool framed(const velm_xmltree::XmlTree& tree, const velm_wml::WmlParagraph& paragraph) {
  if (!paragraph.ppr) return false;
  return std::ranges::any_of(paragraph.ppr->kept, [&](const velm_wml::KeptChild& kept) {
    const auto view = velm_xmltree::element_view(tree, kept.node);
    return view && velm_xmltree::element_local_name(*view) == "framePr";
  });
}

// Bytes of the part text and the width, as one cache key.
std::string cache_key(std::string_view part_bytes, float width) {
  std::string key(reinterpret_cast<const char*>(&width), sizeof width);
  key.append(part_bytes);
  return key;
}

}  // namespace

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
    if (marks != nullptr) marks->block_tops.push_back(y);
    if (const auto* p = std::get_if<velm_wml::WmlParagraph>(&block)) {
      if (framed(tree, *p)) continue;
      const float before = y;
      y = paragraphs.flow_paragraph_in_box(tree, *p, scratch, spacing, std::nullopt, 0, width, y, lines,
                                           counters);
      if (marks != nullptr) append_page_content(marks->marks, scratch, 0, 0);
      last_was_table = false;
      if (trace) std::fputs(fmt::format("  HFPARA Δ={:.0f} (y={:.0f})\n", y - before, y).c_str(), stderr);
    } else if (const auto* t = std::get_if<velm_wml::WmlTable>(&block)) {
      if (spacing.space_after > 0) y += spacing.space_after;
      spacing = PrevParaSpacing{};
      const float top = y;
      y += layout_nested_table(env, *t, scratch, lines, width, counters);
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

std::optional<HfPartBlocks> read_hf_part(std::string_view part_bytes) {
  auto tree = velm_xmltree::parse_xml(std::string(part_bytes));
  if (!tree || !tree->root) return std::nullopt;
  HfPartBlocks part{std::move(*tree), {}};
  // Alternate content chooses as in the body, so the part's shapes are seen;
  // a part whose markup-compatibility records do not read keeps its text.
  auto compat = velm_wml::make_compat_reader(part.tree);
  velm_wml::WmlReader reader = compat ? std::move(*compat) : velm_wml::make_plain_reader(part.tree);
  const auto root = velm_wml::enter_element(reader, *part.tree.root);
  if (!root || root->namespace_uri != velm_wml::kNsW || (root->local != "hdr" && root->local != "ftr")) {
    return std::nullopt;
  }
  read_blocks_opening_controls(reader, *part.tree.root, part.blocks);
  return part;
}

std::shared_ptr<const HfPartBlocks> parsed_hf_part(std::string_view part_bytes) {
  // Edited headers leave their former texts behind: a bounded set, started
  // afresh when full (a part still in use is simply read again).
  thread_local std::unordered_map<std::string, std::shared_ptr<const HfPartBlocks>> kept;
  std::string key(part_bytes);
  if (const auto found = kept.find(key); found != kept.end()) return found->second;
  if (kept.size() >= kMaxKeptHfParts) kept.clear();
  std::shared_ptr<const HfPartBlocks> parsed;
  if (std::optional<HfPartBlocks> part = read_hf_part(part_bytes)) {
    parsed = std::make_shared<const HfPartBlocks>(std::move(*part));
  }
  kept.emplace(std::move(key), parsed);
  return parsed;
}

float hf_part_height(LayoutContext& ctx, std::string_view part_bytes, float width) {
  std::string key = cache_key(part_bytes, width);
  if (const auto found = ctx.hf_heights.find(key); found != ctx.hf_heights.end()) return found->second;
  float height = 0;
  if (const std::shared_ptr<const HfPartBlocks> part = parsed_hf_part(part_bytes)) {
    height = measure_hf_blocks(ctx, part->tree, part->blocks, width).content;
  }
  ctx.hf_heights.emplace(std::move(key), height);
  return height;
}

}  // namespace velm_layout

// Text box content laid out inside its shape.

#include "text_box.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "floats.hpp"
#include "line_builder.hpp"
#include "overloaded.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {
namespace {

// Flows the blocks of a shape's text box from the origin of a scratch page, paragraph after
// paragraph and table after table, with one running y, one spacing state and one set of list
// counters. Only when the content height is known can the box grow and the vertical offset be
// chosen; then glyphs, rectangles, images and lines are shifted together to their place on the
// page. Width is decided earlier, per paragraph, because unwrapped text is measured before it is
// flowed.
constexpr float kSpaceAbove = 9.0f;   // inside the box, above the content
constexpr float kSpaceBelow = 13.0f;  // and below it
constexpr float kRightAllowance = 22.0f;
constexpr float kNaturalScale = 1.05f;  // unwrapped content: widest line x 1.05 + 120
constexpr float kNaturalExtra = 120.0f;
constexpr float kMinContentWidth = 60.0f;
constexpr float kEmptyBlockWidth = 120.0f;
// Line boxes of box content belong to no body paragraph.
constexpr std::uint64_t kNoParagraph = std::numeric_limits<std::uint64_t>::max();

// A negative inset counts as 0, so content is not pushed out over the box's edge.
float inset_twips(std::int64_t emu) { return std::max(emu_to_twips(emu), 0.0f); }

// The width of a paragraph laid out without breaking: its widest line.
// Nothing when it has no inline content at all.
std::optional<float> natural_width(LayoutContext& ctx, CellParagraphFlow& flow,
                                   const velm_wml::WmlParagraph& paragraph) {
  const std::vector<InlineItem> items = flow.paragraph_inline_items(paragraph);
  // Kept apart from a width of 0, because the caller gives an empty paragraph a minimum width of
  // its own.
  if (items.empty()) return std::nullopt;
  float widest = 0;
  float line = 0;
  const auto end_line = [&] {
    widest = std::max(widest, line);
    line = 0;
  };
  // Widths are simply added up: a tab counts as a full default tab stop wherever it falls, and a
  // float marker takes no room.
  for (const InlineItem& item : items) {
    std::visit(Overloaded{
                   [&](const InlineText& text) {
                     line += line_detail::measured_width(ctx.fonts, text.text, *text.props);
                   },
                   [&](const InlineTab&) { line += ctx.default_tab_stop; },
                   [&](const InlineLineBreak&) { end_line(); },
                   [&](const InlinePageBreak&) { end_line(); },
                   [&](const InlineImage& image) { line += image.width; },
                   [&](const InlineCheckBox& box) { line += box.size; },
                   [](const InlineFloatMarker&) {},
               },
               item);
  }
  // The last line has no break after it to close it, so it is compared here.
  return std::max(widest, line);
}

bool white_space_only(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

TextBoxLayout layout_text_box(LayoutContext& ctx, const velm_xmltree::XmlTree& tree,
                              const velm_wml::WmlAnchor& anchor, const velm_dml::DmlShape& shape,
                              const FloatRect& box, std::uint32_t depth) {
  TextBoxLayout out;
  if (!shape.text_box || shape.text_box->content == velm_xmltree::NodeId::none()) return out;
  const velm_dml::DmlTextLayout& body = shape.text_box->layout;
  // Only horizontal text is laid out; a missing direction counts as horizontal.
  if (body.vert && *body.vert != "horz") return out;
  // Depths 0 to 15 are laid out. At depth 16 the message speaks of 17 deep, since the depth counts
  // the boxes around this one.
  if (depth >= kMaxBoxDepth) {
    std::fputs(
        fmt::format("text box nested {} deep left empty (limit {})\n", depth + 1, kMaxBoxDepth).c_str(),
        stderr);
    return out;
  }
  const velm_wml::BlockList* blocks = velm_wml::text_box_blocks(anchor, shape.text_box->content);
  if (blocks == nullptr || blocks->blocks.empty()) return out;

  const float l = inset_twips(body.l_ins);
  const float t = inset_twips(body.t_ins);
  const float r = inset_twips(body.r_ins);
  const float b = inset_twips(body.b_ins);
  float bw = box.x1 - box.x0;
  float bh = box.y1 - box.y0;
  const float iw = bw - l - r;
  // Insets can use up a narrow box: 200 wide with 144 on both sides leaves -88, and the content is
  // then flowed at 60.
  const float base_width = std::max(iw, kMinContentWidth);

  BoxParagraphFlow flow(ctx);
  // Tables in this box pass on the raised depth, which is what lets the limit above end the
  // nesting.
  const TableFlowEnv env{ctx, flow, tree, nullptr, depth + 1};
  LayoutPage scratch;
  std::vector<LineBox> lines;
  PrevParaSpacing spacing;
  velm_numbering::ListCounters counters;
  float y = 0;
  for (const auto& [position, block] : blocks->blocks) {
    if (const auto* paragraph = std::get_if<velm_wml::WmlParagraph>(&block)) {
      float width = base_width;
      if (!body.wrap) {
        const std::optional<float> natural = natural_width(ctx, flow, *paragraph);
        // A measured 1000 gives 1000 x 1.05 + 120 = 1170, unless the inset box is wider still.
        width = natural ? std::max(*natural * kNaturalScale + kNaturalExtra, base_width)
                        : std::max(iw, kEmptyBlockWidth);
      }
      y = flow.flow_paragraph_in_box(tree, *paragraph, scratch, spacing, kNoParagraph, 0, width, y, lines,
                                     counters);
    } else if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) {
      // The space after the previous paragraph is still pending in spacing and must be added
      // before the reset below drops it. The paragraph after the table then starts without a
      // predecessor.
      y += std::max(spacing.space_after, 0.0f);
      spacing = PrevParaSpacing{};
      LayoutPage table_page;
      std::vector<LineBox> table_lines;
      const float height = layout_nested_table(env, *table, table_page, table_lines, base_width, counters);
      // The table was laid out from its own origin, so its marks are moved down to the running y.
      append_page_content(scratch, table_page, 0, y);
      y += height;
    }
  }
  const float content_height = y + kSpaceAbove + kSpaceBelow;

  const float old_bw = bw;
  const float old_bh = bh;
  if (!body.wrap) {
    float widest = 0;
    for (const LineBox& line : lines) {
      for (const RunBox& run : line.runs) {
        // Runs of blanks alone do not widen the box. The lines are still relative to the content's
        // origin here, so the right edge of a run is a plain width.
        if (!white_space_only(line.text_of(run))) widest = std::max(widest, run.x + run.width);
      }
    }
    // A widest run ending at 3000 with insets of 144 needs 3000 + 144 + 144 + 22 = 3310. The box
    // only grows, never shrinks.
    bw = std::max(bw, widest + l + r + kRightAllowance);
  }
  if (body.autofit.kind == velm_dml::Autofit::Kind::Shape) bh = std::max(bh, t + content_height + b);

  // Uses the height after growth. With 1000 inside and content of 400, centred content moves down
  // 300 and bottom content 600.
  const float inner_height = bh - t - b;
  float offset = 0;
  if (body.anchor == velm_dml::TextAnchor::Center) offset = (inner_height - content_height) / 2;
  if (body.anchor == velm_dml::TextAnchor::Bottom) offset = inner_height - content_height;
  // Content taller than the box starts at the top inset instead of above it.
  offset = std::max(offset, 0.0f);

  // The box grows to the right and down, so its left and top edges still hold as the origin.
  const float dx = box.x0 + l;
  const float dy = box.y0 + t + offset + kSpaceAbove;
  LayoutPage moved;
  append_page_content(moved, scratch, dx, dy);
  // Lines take the same shift as the marks; otherwise they would no longer match the glyphs drawn
  // for them.
  for (LineBox& line : lines) move_line(line, dx, dy);
  TextBoxContent content;
  content.glyphs = std::move(moved.glyphs);
  content.rects = std::move(moved.rects);
  // Images are handed back beside the content, not in it, already in page coordinates.
  out.images = std::move(moved.images);
  content.lines = std::move(lines);
  content.box_width = bw;
  content.box_height = bh;
  content.content_height = content_height;
  out.content = std::move(content);
  out.grow_right = bw - old_bw;
  out.grow_down = bh - old_bh;
  return out;
}

}  // namespace velm_layout

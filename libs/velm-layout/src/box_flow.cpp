// One paragraph laid out inside a box of fixed width.

#include "velm_layout/box_flow.hpp"

#include <algorithm>

#include <velm_style/para_props.hpp>

#include "list_label.hpp"
#include "para_flow.hpp"
#include "row_placement.hpp"
#include "velm_layout/line.hpp"
#include "velm_layout/para_props.hpp"
#include "velm_layout/run_resolution.hpp"

namespace velm_layout {

namespace {

// The view borrows the string, which must outlive it.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace

// The tree stays in the interface for its callers; the paragraph's model
// values are all a box's paragraph needs.
float BoxParagraphFlow::flow_paragraph_in_box(const velm_xmltree::XmlTree& /*tree*/,
                                              const velm_wml::WmlParagraph& paragraph, LayoutPage& out,
                                              PrevParaSpacing& spacing, std::optional<std::uint64_t> para_key,
                                              float x, float width, float y, std::vector<LineBox>& lines,
                                              velm_numbering::ListCounters& counters,
                                              std::vector<LineSpan>* spans) {
  const ParagraphOpening o = open_paragraph(ctx_, paragraph, counters, width);
  const velm_style::ResolvedPPr& ppr = o.props().ppr;

  // A box's first paragraph is at its top: no automatic space before it.
  y += paragraph_gap(
      spacing, o.style_id,
      ParagraphSpacingIn{ppr.space_before, ppr.before_autospacing, ppr.contextual_spacing, o.numbered},
      !spacing.present);

  // The line rule below captures this reference, so `o` has to live until `build_lines` is done.
  const LineSpacing& line_spacing = o.spacing;
  LineFrame frame;
  frame.line_rule = [&line_spacing](float natural, float) { return box_line_height(line_spacing, natural); };
  frame.width = o.text_width;
  frame.first_width = o.first_width;
  frame.first_offset = o.first_offset;
  frame.left = x + o.left;
  frame.top = y;
  // Local to this call: anchors gathered while building the lines are not handed back to the
  // caller.
  std::vector<FloatAnchorPos> anchors;
  const auto rows = build_lines(
      LineContext{ctx_.fonts, ctx_.default_tab_stop},
      LineParagraph{o.inline_items.items, o.mark(), o.left, width, o.tabs, o.squeeze}, frame, anchors);
  const velm_style::ParaJustify jc = o.jc;
  const float left = o.left;
  const std::optional<LabelRun>& label = o.label;

  // Without a paragraph key the target has no line list, so nothing is recorded in `lines`.
  const LineRecordTarget record{para_key.value_or(0), 0, para_key ? &lines : nullptr};
  float band_top = y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LineRow& row = rows[i];
    place_row(
        row, jc, out, record,
        capital_row_geometry(ppr.drop_cap, row,
                             RowGeometry{x + left + row.segment.x, row.segment.width, y, x, x + width}));
    // The label belongs to the first row and uses its baseline, so it is placed before `y` moves
    // on.
    if (i == 0 && label) {
      place_label_run(*label, out.glyphs, out.rects, x, y, y + row.ascent, row.natural_height);
    }
    // Rows in the same band stand side by side, so `y` waits for the last of them, whose heights
    // set the band's height. `spans` therefore gets one entry for each band, not for each row.
    if (!row.same_band_next) {
      y += apply_line_rule(line_spacing, row.natural_height, row.inline_height);
      if (spans != nullptr) spans->push_back(LineSpan{band_top, y});
      band_top = y;
    }
  }

  // Overwrites what `paragraph_gap` read above, so it must come after that call. The space after
  // is only stored: the returned `y` is the bottom of the last band, and the next paragraph's gap
  // takes the stored value into account.
  spacing.style_id = o.style_id;
  spacing.space_after = ppr.after_autospacing ? kAutoSpacing : ppr.space_after;
  spacing.contextual = ppr.contextual_spacing;
  spacing.present = true;
  spacing.after_autospacing = ppr.after_autospacing;
  spacing.numbered = o.numbered;
  return y;
}

std::vector<InlineItem> BoxParagraphFlow::paragraph_inline_items(const velm_wml::WmlParagraph& paragraph) {
  // Kept in a local because the style id passed on below is a view into it.
  const auto direct = velm_style::parse_paragraph_props(paragraph);
  return velm_layout::paragraph_inline_items(ctx_.styles, view_of(direct.style_id), paragraph).items;
}

}  // namespace velm_layout

// One paragraph laid out inside a box of fixed width.

#include "viewer/layout/box_flow.hpp"

#include <algorithm>

#include <velm_style/para_props.hpp>

#include "viewer/layout/line.hpp"
#include "viewer/layout/list_label.hpp"
#include "viewer/layout/para_flow.hpp"
#include "viewer/layout/para_props.hpp"
#include "viewer/layout/row_placement.hpp"
#include "viewer/layout/run_resolution.hpp"

namespace viewer::layout {

namespace {

// Lines are never narrower than this, however narrow the box.
constexpr float kMinLineWidth = 60.0f;
// What autospacing puts before or after a paragraph.
constexpr float kAutoSpacing = 280.0f;

// The view borrows the string inside `text`, so the optional passed in must outlive every use of
// the result.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// The first line's start, measured from the paragraph's left text edge (negative when it hangs out
// to the left), and its width.
struct FirstLine {
  float offset = 0;
  float width = 0;
};

}  // namespace

// Returns the y below the last line. The space after the paragraph is not in it: that is left in
// `spacing`, which the caller hands to the next paragraph of the same box.
float BoxParagraphFlow::flow_paragraph_in_box(const velm_xmltree::XmlTree& tree,
                                              const velm_wml::WmlParagraph& paragraph, LayoutPage& out,
                                              PrevParaSpacing& spacing, std::optional<std::uint64_t> para_key,
                                              float x, float width, float y, std::vector<LineBox>& lines,
                                              velm_numbering::ListCounters& counters,
                                              std::vector<LineSpan>* spans) {
  const ResolvedParaProps props = resolve_para_props(ctx_.numbering_state, ctx_.styles, tree, paragraph);
  const velm_style::ResolvedPPr& ppr = props.ppr;
  // Only the recorded style falls back to the document default, so a paragraph naming no style and
  // one naming the default leave the same id in `spacing`.
  const auto own_style = view_of(props.style_id);
  const std::optional<std::string> recorded_style =
      props.style_id ? props.style_id : ctx_.styles.default_paragraph_style;
  const velm_style::ParaJustify jc = ppr.jc;
  const RunProps mark = resolve_mark_run_props(ctx_.styles, tree, paragraph, own_style);
  const bool numbered = ppr.num_id.has_value();

  std::optional<LabelRun> label;
  if (numbered) {
    if (const auto list_label = list_label_for_paragraph(ctx_.numbering_defs, counters, ppr)) {
      const auto mark_rpr = paragraph.ppr ? velm_wml::paragraph_mark_rpr(*paragraph.ppr, tree)
                                          : std::optional<velm_wml::WmlRPr>{};
      label =
          build_label_run(ctx_.fonts, label_inputs(*list_label, ppr, mark, mark_rpr, ctx_.default_tab_stop));
    }
  }

  // Indents give way before the text does, the right one first. With width 100 and both indents
  // 30, 40 is available: left keeps 30, right gets 10 and the text 60. A box of 50 drops both
  // indents and its lines run 10 past it.
  const float available = std::max(width - kMinLineWidth, 0.0f);
  const float left = std::min(std::max(ppr.ind_left, 0.0f), available);
  const float right = std::min(std::max(ppr.ind_right, 0.0f), available - left);
  const float text_width = std::max(width - left - right, kMinLineWidth);
  FirstLine first;
  // A label's text start replaces the hanging and first-line indents. A numbered paragraph that
  // got no label ignores them too and starts at the text edge.
  if (label) {
    first.offset = std::max(label->text_start - left, 0.0f);
    first.width = std::max(text_width - first.offset, kMinLineWidth);
  } else if (numbered) {
    first.width = text_width;
  } else {
    // A hanging indent wins over a first-line one. With text width 200, hanging 18 gives width 218
    // and offset -18, while a first-line indent of 20 gives 180 and 20. The offset comes from the
    // clamped width, so the line still ends at the right text edge.
    first.width =
        std::max(text_width + (ppr.ind_hanging > 0 ? ppr.ind_hanging : -ppr.ind_first_line), kMinLineWidth);
    first.offset = text_width - first.width;
  }

  // A box's first paragraph is at its top: no automatic space before it.
  y += paragraph_gap(
      spacing, recorded_style,
      ParagraphSpacingIn{ppr.space_before, ppr.before_autospacing, ppr.contextual_spacing, numbered},
      !spacing.present);

  const LineSpacing line_spacing = line_spacing_of(ppr);
  // The qualified name is needed: the member function of the same name would hide the free one.
  const InlineOutputs inline_items =
      viewer::layout::paragraph_inline_items(ctx_.styles, tree, own_style, paragraph);
  const std::vector<TabStop> tabs = layout_tab_stops(ppr.tabs);
  const bool squeeze = ctx_.compat15 && jc == velm_style::ParaJustify::Both;
  LineFrame frame;
  frame.line_rule = [&line_spacing](float natural, float) { return box_line_height(line_spacing, natural); };
  frame.width = text_width;
  frame.first_width = first.width;
  frame.first_offset = first.offset;
  frame.left = x + left;
  frame.top = y;
  std::vector<FloatAnchorPos> anchors;
  const auto rows =
      build_lines(LineContext{ctx_.fonts, ctx_.default_tab_stop},
                  LineParagraph{inline_items.items, mark, left, width, tabs, squeeze}, frame, anchors);

  // Without a paragraph key the list is null, and the 0 only fills the key's place.
  const LineRecordTarget record{para_key.value_or(0), 0, para_key ? &lines : nullptr};
  float band_top = y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LineRow& row = rows[i];
    place_row(row, jc, out, record,
              RowGeometry{x + left + row.segment.x, row.segment.width, y, x, x + width});
    // The label shares the first row's baseline, so it is placed before `y` moves on.
    if (i == 0 && label) {
      place_label_run(*label, out.glyphs, out.rects, x, y, y + row.ascent, row.natural_height);
    }
    // Rows flagged `same_band_next` stand side by side at one `y`. Only the band's last row
    // advances it, by its own height, and the band yields a single span.
    if (!row.same_band_next) {
      y += apply_line_rule(line_spacing, row.natural_height, row.inline_height);
      if (spans != nullptr) spans->push_back(LineSpan{band_top, y});
      band_top = y;
    }
  }

  // Written even when no row was placed, so the next paragraph's gap is worked out against this
  // one.
  spacing.style_id = recorded_style;
  spacing.space_after = ppr.after_autospacing ? kAutoSpacing : ppr.space_after;
  spacing.contextual = ppr.contextual_spacing;
  spacing.present = true;
  spacing.after_autospacing = ppr.after_autospacing;
  spacing.numbered = numbered;
  return y;
}

std::vector<InlineItem> BoxParagraphFlow::paragraph_inline_items(const velm_xmltree::XmlTree& tree,
                                                                 const velm_wml::WmlParagraph& paragraph) {
  const auto direct = velm_style::parse_paragraph_props(tree, paragraph);
  return viewer::layout::paragraph_inline_items(ctx_.styles, tree, view_of(direct.style_id), paragraph).items;
}

}  // namespace viewer::layout

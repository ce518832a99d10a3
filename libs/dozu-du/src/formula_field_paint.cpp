// Layout and painting of the formula bar.

#include <algorithm>
#include <cmath>

#include "dedi_rareravu/cluster.hpp"
#include "dozu_du/formula_field.hpp"
#include "dozu_du/widget.hpp"

namespace dozu_du {
namespace {

Rect inset_horizontally(const Rect& r, float by) noexcept { return {r.x0 + by, r.y0, r.x1 - by, r.y1}; }

// The band of chars [a, b) on a line (at least 1 px wide, kept inside the
// text's left and right).
std::optional<Rect> line_band(const VisualLine& line, std::uint32_t a, std::uint32_t b, float x0, float x1,
                              float y, float height) {
  // Callers clip their span to the line first, so a span that misses the line arrives with a >= b
  // and draws nothing.
  if (a >= b) return std::nullopt;
  float left = std::max(x0, x0 + layout_x_at(line, a));
  const float width = std::max(1.0f, std::min(x1, x0 + layout_x_at(line, b)) - left);
  // Moves a band at the right edge back inside: with x0 0, x1 100 and left 100, the minimum width
  // of 1 gives a band from 99 to 100.
  left = std::max(x0, std::min(left, x1 - width));
  const Rect band{left, y, std::min(x1, left + width), y + height};
  if (!rect_is_valid(band)) return std::nullopt;
  return band;
}

// Paints the visible lines of the formula, each as selection band, coloured text runs and preedit
// underline, pushed in that order so that the text lies over the selection. The caret is left to
// formula_field_paint.
void paint_formula_text(const FormulaBarView& view, Frame& frame, const Rect& text_rect, std::uint32_t lines,
                        const TextMeasure& m) {
  const dedi_rareravu::LineEdit& edit = view.state.edit;
  const TextFieldView field{edit, lines, TextStyle::BodyMedium, nullptr};
  TextFieldLayout scratch;
  // Several lines are laid out to the width of the field, a single line with width 0. The
  // reference may point into scratch, so scratch has to live as long as layout.
  const TextFieldLayout& layout =
      text_field_layout_for(field, m, lines >= 2 ? text_rect.width() : 0.0f, scratch);
  const Rect area = text_field_text_area(text_rect, m);
  // The negated test also rejects a NaN line height, which is a divisor below.
  if (!rect_is_valid(area) || layout.lines.empty() || !(layout.line_height > 0.0f)) return;
  const std::size_t caret_line = layout_caret_line(layout, edit.caret);
  const std::size_t first = caret_line >= lines ? caret_line - (lines - 1) : 0;
  std::size_t fit = static_cast<std::size_t>(std::max(0.0f, std::floor(area.height() / layout.line_height)));
  // A field lower than one line still shows one.
  if (fit == 0) fit = 1;
  const std::size_t end = std::min(layout.lines.size(), first + fit);
  const std::vector<FormulaRef> refs = formula_refs(edit.text);
  const float ascent = m.ui_ascent_px(TextStyle::BodyMedium);
  const float bar = m.scale_px(1.5f);
  const bool focused = view.focus == FormulaFocus::Field;
  const dedi_rareravu::CharSpan selection = edit.selection();
  for (std::size_t i = first; i < end; ++i) {
    const VisualLine& line = layout.lines[i];
    const float y = area.y0 + static_cast<float>(i - first) * layout.line_height;
    if (focused && edit.has_selection()) {
      const auto band = line_band(line, std::max(selection.start, line.start),
                                  std::min(selection.end, line.end), area.x0, area.x1, y, layout.line_height);
      if (band) frame_push_fill(frame, *band, ThemeToken::ElementSelected, 0.0f);
    }
    // Runs split wherever a reference starts or ends inside the line.
    std::vector<std::uint32_t> cuts{line.start, line.end};
    // For "=A1+B2" on one line the references cover 1 to 3 and 4 to 6, so the cuts are 0, 1, 3, 4,
    // 6 and the runs "=", "A1", "+" and "B2".
    for (const FormulaRef& ref : refs) {
      for (const std::uint32_t p : {ref.start, ref.end}) {
        if (p > line.start && p < line.end) cuts.push_back(p);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    // Touching references share a cut, and an empty line starts with two equal ones; without this
    // they would yield empty runs.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const std::uint32_t p = cuts[k];
      ThemeToken colour = ThemeToken::Text;
      for (const FormulaRef& ref : refs) {
        // Testing the start of the run is enough, since no reference begins or ends inside a run.
        if (ref.start <= p && p < ref.end) {
          colour = formula_ref_token(ref.slot);
          break;
        }
      }
      std::string run = dedi_rareravu::textline_char_range(edit.text, p, cuts[k + 1]);
      if (run.empty()) continue;
      frame.commands.emplace_back(cmd::Text{
          {area.x0 + layout_x_at(line, p), y + ascent}, std::move(run), colour, TextStyle::BodyMedium});
    }
    // The underline is a thin band at the foot of the line, clipped to the part of the preedit
    // that falls on this line.
    if (edit.preedit) {
      const auto band =
          line_band(line, std::max(edit.preedit->start, line.start), std::min(edit.preedit->end, line.end),
                    area.x0, area.x1, y + layout.line_height - bar, bar);
      if (band) frame_push_fill(frame, *band, ThemeToken::Accent, 0.0f);
    }
  }
}

// Pushes the background, the border and the control of a text box. The control's content is empty
// because the caller paints the text afterwards, over the box.
void paint_box(Frame& frame, const Rect& box, bool focused, FormulaId id, const TextMeasure& m) {
  const float radius = m.scale_px(8.0f);
  frame_push_fill(frame, box, ThemeToken::ControlBackground, radius);
  frame_push_stroke(frame, box, focused ? ThemeToken::Accent : ThemeToken::BorderStrong, m.scale_px(1.0f),
                    radius);
  ControlSpec spec;
  spec.id = WidgetId::formula(id);
  spec.content = std::string_view();
  paint_control(frame, spec, box, m);
}

}  // namespace

// Hands out the width in a fixed order: name box, "fx" label, toggle at the right edge, then the
// field in what remains. A part that does not fit is left empty, and a bar that is invalid or too
// low yields only the line count. On a narrow bar the field is therefore the first to suffer.
FormulaBarLayout formula_field_layout(const FormulaBarView& view, const Rect& bar, const TextMeasure& m) {
  FormulaBarLayout layout;
  layout.lines = view.state.expanded ? 3 : 1;
  const float fp = m.ui_font_px(TextStyle::BodyMedium);
  const float s4 = m.scale_px(4.0f);
  const float s8 = m.scale_px(8.0f);
  const float h = fp + 2.0f * s4;
  const float height = bar.y1 - bar.y0;
  if (!rect_is_valid(bar) || height < h) return layout;
  const float width = bar.x1 - bar.x0;
  // The insets shrink with the bar so that the inner width stays positive: at scale 1 a width of
  // 10 gives insets of 5 and 2.5, leaving 2.5.
  const float left_inset = std::min(s8, width / 2.0f);
  const float right_inset = std::min(s8, (width - left_inset) / 2.0f);
  // The vertical margin takes at most half of the spare height, so the inner area always has room
  // for one row of height h.
  const float vertical = std::max(0.0f, std::min(s4, (height - h) / 2.0f));
  const Rect inner{bar.x0 + left_inset, bar.y0 + vertical, bar.x1 - right_inset, bar.y1 - vertical};

  float cursor = inner.x0;
  const float name_width = m.scale_px(88.0f);
  if (name_width > 0.0f && name_width <= inner.width()) {
    layout.name_box = Rect{inner.x0, inner.y0, inner.x0 + name_width, inner.y0 + h};
    layout.name_text = inset_horizontally(*layout.name_box, s8);
    cursor = layout.name_box->x1;
  }
  const float fx_width = m.ui_text_width("fx", TextStyle::LabelLarge);
  // Without a name box the label starts flush with the inner edge.
  const float gap = layout.name_box ? s8 : 0.0f;
  if (fx_width > 0.0f && gap + fx_width <= inner.x1 - cursor) {
    layout.fx = Rect{cursor + gap, inner.y0, cursor + gap + fx_width, inner.y0 + h};
    cursor = layout.fx->x1;
  }
  if (h > 0.0f && h <= inner.x1 - cursor)
    layout.toggle = Rect{inner.x1 - h, inner.y0, inner.x1, inner.y0 + h};
  // The field reaches down to inner.y1 to hold the extra lines when expanded; the other parts stay
  // one row high.
  const Rect field{layout.fx ? layout.fx->x1 + s8 : cursor, inner.y0,
                   layout.toggle ? layout.toggle->x0 - s8 : inner.x1, inner.y1};
  // Leaves more than one pixel for the text after both insets, which also keeps field_text from
  // turning inside out.
  if (field.x1 - field.x0 > 2.0f * s8 + 1.0f) {
    layout.field_box = field;
    layout.field_text = inset_horizontally(field, s8);
  }
  return layout;
}

// Paints the parts the layout found room for and returns that layout with the results for the name
// box and the caret, so the caller need not compute them again.
FormulaBarPaint formula_field_paint(const FormulaBarView& view, Frame& frame, const Rect& bar,
                                    const TextMeasure& m) {
  FormulaBarPaint out;
  out.layout = formula_field_layout(view, bar, m);
  const FormulaBarLayout& l = out.layout;
  if (l.name_box && l.name_text) {
    const bool focused = view.focus == FormulaFocus::NameBox;
    paint_box(frame, *l.name_box, focused, FormulaId::NameBox, m);
    const TextFieldView field{view.name_box, 1, TextStyle::BodyMedium, nullptr};
    out.name_box =
        text_field_paint(field, frame, *l.name_text, TextFieldOptions{{}, focused, view.caret_on}, m);
  }
  if (l.fx) frame_push_text(frame, {"fx", ThemeToken::TextMuted, TextStyle::LabelLarge}, *l.fx, l.fx->x0, m);
  if (l.field_box && l.field_text) {
    const bool focused = view.focus == FormulaFocus::Field;
    paint_box(frame, *l.field_box, focused, FormulaId::Field, m);
    paint_formula_text(view, frame, *l.field_text, l.lines, m);
    // Must match the view built in paint_formula_text in text, line count and style, or the caret
    // would not sit on the painted text.
    const TextFieldView field{view.state.edit, l.lines, TextStyle::BodyMedium, nullptr};
    out.caret = text_field_caret_rect(field, *l.field_text, m);
    // The caret's place is returned whenever there is one, but drawn only with focus and in the
    // visible phase of its blinking.
    if (out.caret && focused && view.caret_on)
      frame_push_fill(frame, *out.caret, ThemeToken::ControlForeground, 0.0f);
  }
  if (l.toggle) {
    ControlSpec spec;
    spec.id = WidgetId::formula(FormulaId::Expand);
    spec.content = view.state.expanded ? IconId::ChevronUp : IconId::ChevronDown;
    spec.tooltip = view.state.expanded ? view.collapse_label : view.expand_label;
    // Needs spec.id, so the id has to be set before this line.
    spec.hovered = view.hover == spec.id;
    spec.tint = ThemeToken::ElementHover;
    paint_control(frame, spec, *l.toggle, m);
  }
  return out;
}

}  // namespace dozu_du

// Painting, hit testing and vertical caret movement of the text field.
#include "dozu_du/text_field.hpp"

#include <algorithm>
#include <cmath>

#include "dedi_rareravu/cluster.hpp"
#include "dozu_du/widget_scroll.hpp"
#include "velm_base/number.hpp"

namespace dozu_du {
namespace {

// The half-open range of visual lines from first_line up to end_visible, together with the area
// they sit in. Painting and the caret rectangle both get it from place(), so the caret lands on
// the row that was painted.
struct Placement {
  Rect area;
  std::uint32_t first_line = 0;
  std::uint32_t end_visible = 0;
};

// A width of 0 tells the layout not to wrap, so a field with fewer than two visible lines is laid
// out as a single visual line, however long its text is.
float wrap_width_of(const TextFieldView& view, float width) { return view.visible_lines >= 2 ? width : 0.0f; }

std::uint32_t first_visible_line(const TextFieldView& view, const TextFieldLayout& layout) {
  if (view.visible_lines < 2) return 0;
  const std::size_t caret_line = layout_caret_line(layout, view.edit.caret);
  const std::size_t keep = view.visible_lines - 1;
  return static_cast<std::uint32_t>(caret_line > keep ? caret_line - keep : 0);
}

Placement place(const TextFieldView& view, const TextFieldLayout& layout, const Rect& rect,
                const TextMeasure& measure) {
  Placement out;
  out.area = text_field_text_area(rect, measure);
  out.first_line = first_visible_line(view, layout);
  std::uint32_t fit =
      velm_base::saturating_cast<std::uint32_t>(std::floor(out.area.height() / layout.line_height));
  // An area shorter than one line still shows one row, otherwise the range would be empty and the
  // caret would vanish.
  if (fit == 0) fit = 1;
  const auto count = static_cast<std::uint32_t>(layout.lines.size());
  // The sum is taken in 64 bits because fit can be close to the 32-bit maximum, where adding
  // first_line would wrap round to a small number.
  out.end_visible = std::min<std::uint64_t>(count, std::uint64_t{out.first_line} + fit);
  return out;
}

// The stop nearest `x` (the earlier on ties); the line's start without stops.
std::uint32_t nearest_stop(const VisualLine& line, float x) {
  if (line.stops.empty() || line.xs.empty()) return line.start;
  const std::size_t n = std::min(line.stops.size(), line.xs.size());
  if (std::isnan(x)) return line.stops.front();
  const auto begin = line.xs.begin();
  // The search gives the first stop at or right of x, so the nearest is that one or its left
  // neighbour. With xs 0, 10, 20 and x = 14 it gives index 2, and the distances 4 and 6 then move
  // it back to index 1.
  std::size_t at =
      static_cast<std::size_t>(std::lower_bound(begin, begin + static_cast<std::ptrdiff_t>(n), x) - begin);
  if (at == n) {
    at = n - 1;
  } else if (at > 0 && std::fabs(line.xs[at - 1] - x) <= std::fabs(line.xs[at] - x)) {
    at = at - 1;
  }
  // Zero-width clusters share an x; the earliest of them wins.
  while (at > 0 && line.xs[at - 1] == line.xs[at]) --at;
  return line.stops[at];
}

// Rejects empty and inverted areas as well as non-finite ones, so painting can stop before it
// pushes any command.
bool rect_usable(const Rect& area) {
  return std::isfinite(area.x0) && std::isfinite(area.y0) && std::isfinite(area.x1) &&
         std::isfinite(area.y1) && area.x1 > area.x0 && area.y1 > area.y0;
}

// Takes the left edge and the baseline, not the top of the row. Empty text adds no command, so
// callers can pass the empty pieces around a selection without checking them.
void push_run(Frame& frame, std::string text, float x, float baseline, ThemeToken colour, TextStyle style) {
  if (text.empty()) return;
  frame_push_command(frame, cmd::Text{WindowPx{x, baseline}, std::move(text), colour, style});
}

}  // namespace

TextFieldPaint text_field_paint(const TextFieldView& view, Frame& frame, const Rect& rect,
                                const TextFieldOptions& options, const TextMeasure& measure) {
  // The layout reference may point into scratch when the view has no cache, so scratch has to live
  // as long as the reference is used.
  TextFieldLayout scratch;
  const TextFieldLayout& layout =
      text_field_layout_for(view, measure, wrap_width_of(view, rect.width()), scratch);
  const Placement placed = place(view, layout, rect, measure);
  const Rect& area = placed.area;
  TextFieldPaint out;
  out.text_rect = area;
  // The input method rectangle starts as the whole area and narrows to the caret further down. The
  // line count and first line are also filled in before the early return, so they are valid even
  // when nothing gets painted.
  out.ime_rect = area;
  out.line_count = static_cast<std::uint32_t>(layout.lines.size());
  out.first_line = placed.first_line;
  if (!rect_usable(area)) return out;

  const dedi_rareravu::LineEdit& edit = view.edit;
  const float ascent = measure.ui_ascent_px(view.style);
  const float thickness = measure.scale_px(1.5f);
  if (edit.text.empty() && !options.placeholder.empty()) {
    push_run(frame, options.placeholder, area.x0, area.y0 + ascent, ThemeToken::TextMuted, view.style);
  }
  const dedi_rareravu::CharSpan selection = edit.selection();
  for (std::uint32_t i = placed.first_line; i < placed.end_visible; ++i) {
    const VisualLine& line = layout.lines[i];
    const float y = area.y0 + static_cast<float>(i - placed.first_line) * layout.line_height;
    const float baseline = y + ascent;
    // Cuts the selection down to this line. For a line covering 10 to 20 and a selection of 5 to
    // 14 this leaves 10 to 14; a line the selection does not touch ends up with lo >= hi and is
    // painted as one run.
    const std::uint32_t lo = std::max(selection.start, line.start);
    const std::uint32_t hi = std::min(selection.end, line.end);
    if (options.focused && edit.has_selection() && lo < hi) {
      if (const auto band = layout_range_rect(line, lo, hi, y, layout.line_height, area.x0, area.x1)) {
        // The band is pushed ahead of the text runs, so the selected glyphs come after their
        // background in the frame.
        frame_push_fill(frame, *band, ThemeToken::ElementSelected, 0.0f);
        out.selection_rects.push_back(*band);
      }
      const std::string_view text = edit.text;
      // The line is split into the parts before, inside and after the selection, because a run has
      // one colour. Each part starts at the x the layout measured for its first character, which
      // keeps the text from shifting as the selection changes.
      push_run(frame, dedi_rareravu::textline_char_range(text, line.start, lo),
               area.x0 + layout_x_at(line, line.start), baseline, ThemeToken::ControlForeground, view.style);
      push_run(frame, dedi_rareravu::textline_char_range(text, lo, hi), area.x0 + layout_x_at(line, lo),
               baseline, ThemeToken::ElementSelectedForeground, view.style);
      push_run(frame, dedi_rareravu::textline_char_range(text, hi, line.end), area.x0 + layout_x_at(line, hi),
               baseline, ThemeToken::ControlForeground, view.style);
    } else {
      push_run(frame, dedi_rareravu::textline_char_range(edit.text, line.start, line.end), area.x0, baseline,
               ThemeToken::ControlForeground, view.style);
    }
    // A composition that spans a wrap is underlined separately on each line, since the range is
    // clipped to the line; lines outside it yield no rectangle.
    if (edit.preedit) {
      const auto underline =
          layout_range_rect(line, edit.preedit->start, edit.preedit->end, y + layout.line_height - thickness,
                            thickness, area.x0, area.x1);
      if (underline) frame_push_fill(frame, *underline, ThemeToken::Accent, 0.0f);
    }
  }
  out.caret = layout_caret_rect(layout, area, placed.first_line, placed.end_visible, edit.caret, measure);
  if (out.caret) {
    // This happens whether or not the caret is drawn, so the input method position does not jump
    // while the caret blinks.
    out.ime_rect = *out.caret;
    if (options.focused && options.caret_on)
      frame_push_fill(frame, *out.caret, ThemeToken::ControlForeground, 0.0f);
  }
  return out;
}

std::optional<Rect> text_field_caret_rect(const TextFieldView& view, const Rect& rect,
                                          const TextMeasure& measure) {
  TextFieldLayout scratch;
  const TextFieldLayout& layout =
      text_field_layout_for(view, measure, wrap_width_of(view, rect.width()), scratch);
  const Placement placed = place(view, layout, rect, measure);
  return layout_caret_rect(layout, placed.area, placed.first_line, placed.end_visible, view.edit.caret,
                           measure);
}

// Points above the text count as the first visible line, and points below the last line as the
// last line. With a top of 4 and a line height of 20, y = 50 gives floor(46 / 20) = 2 lines below
// the first visible one.
std::uint32_t text_field_hit(const TextFieldView& view, const Rect& rect, const TextMeasure& measure, float x,
                             float y) {
  TextFieldLayout scratch;
  const TextFieldLayout& layout =
      text_field_layout_for(view, measure, wrap_width_of(view, rect.width()), scratch);
  const std::uint32_t first = first_visible_line(view, layout);
  const float top = rect.y0 + measure.scale_px(4.0f);
  std::uint64_t line = first;
  if (y >= top) {
    line += velm_base::saturating_cast<std::uint32_t>(std::floor((y - top) / layout.line_height));
  }
  // Relies on the layout holding at least one line, which text_field_layout provides even for
  // empty text; with none, size() - 1 would wrap round.
  line = std::min<std::uint64_t>(line, layout.lines.size() - 1);
  return nearest_stop(layout.lines[line], x - rect.x0);
}

// Returns the new caret index and the x that was aimed for. Passing that x back as goal_x keeps
// the column across short lines: with a goal of 80, a line ending at 30 puts the caret at 30, and
// the next long line brings it back to 80. Moving past the first or last line gives nothing.
std::optional<std::pair<std::uint32_t, float>> text_field_move_line(const TextFieldView& view, bool up,
                                                                    bool has_goal, const TextMeasure& measure,
                                                                    float width, float goal_x) {
  TextFieldLayout scratch;
  const TextFieldLayout& layout = text_field_layout_for(view, measure, wrap_width_of(view, width), scratch);
  const std::size_t line = layout_caret_line(layout, view.edit.caret);
  const float goal = has_goal ? goal_x : layout_x_at(layout.lines[line], view.edit.caret);
  if (up ? line == 0 : line + 1 >= layout.lines.size()) return std::nullopt;
  const std::size_t target_index = up ? line - 1 : line + 1;
  const VisualLine& target = layout.lines[target_index];
  std::uint32_t index = nearest_stop(target, goal);
  // The end of a wrapped line shows at the start of the next one; stay on
  // the line the caret moved to.
  if (index == target.end && target_index + 1 < layout.lines.size() && target.stops.size() > 1) {
    // With stops 7, 8 and 9 on a wrapped line, 9 is also the start of the next line, so the caret
    // goes to 8.
    index = target.stops[target.stops.size() - 2];
  }
  return std::pair{index, goal};
}

// These are the bounds of the visual line holding the caret, so wrapping matters. On a wrapped
// line the second value equals the start of the next line.
std::pair<std::uint32_t, std::uint32_t> text_field_line_bounds(const TextFieldView& view,
                                                               const TextMeasure& measure, float width) {
  TextFieldLayout scratch;
  const TextFieldLayout& layout = text_field_layout_for(view, measure, wrap_width_of(view, width), scratch);
  const VisualLine& line = layout.lines[layout_caret_line(layout, view.edit.caret)];
  return {line.start, line.stops.empty() ? line.start : line.stops.back()};
}

SpinFieldLayout paint_spin_field(Frame& frame, const TextFieldView& view, const Rect& rect,
                                 const TextFieldOptions& options, bool decrement_enabled,
                                 bool increment_enabled, const TextMeasure& measure) {
  const SpinFieldRects rects = spin_field_rects(rect, measure);
  // One visible line switches wrapping off and pins the first line to 0, whatever the incoming
  // view asked for. The caller's cache is still used.
  const TextFieldView one_line{view.edit, 1, TextStyle::BodyMedium, view.cache};
  SpinFieldLayout out;
  out.field = text_field_paint(one_line, frame, rects.text, options, measure);
  out.text = rects.text;
  out.decrement = rects.decrement;
  out.increment = rects.increment;
  paint_spin_buttons(frame, rects, decrement_enabled, increment_enabled, measure);
  return out;
}

}  // namespace dozu_du

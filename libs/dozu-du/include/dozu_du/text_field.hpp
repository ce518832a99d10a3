#pragma once
// The text field: shows a `LineEdit` inside a rectangle. It breaks the text
// into visual lines (single-line fields keep one line and never scroll
// sideways; wrapping fields break at the width and scroll vertically to keep
// the caret's line in view), maps pointer positions to char indexes and back,
// moves the caret between visual lines and paints selection, composition and
// caret. It keeps no state between frames; an owner that wants layouts reused
// across frames keeps a `TextFieldCache` beside its edit value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/frame.hpp"

namespace dozu_du {

struct VisualLine {
  std::vector<std::uint32_t> stops;  // cluster boundaries from start to end, both included
  std::vector<float> xs;             // one x per stop from the line's left edge
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const VisualLine&) const = default;
};

struct TextFieldLayout {
  std::vector<VisualLine> lines;  // never empty
  float line_height = 0.0f;
  bool operator==(const TextFieldLayout&) const = default;
};

// The last layout of one field, reused while the text, style, wrap width and
// measurer stay the same (a caret move or a blink needs no new layout).
struct TextFieldCache {
  std::string text;
  TextStyle style = TextStyle::BodyMedium;
  float wrap_width = 0.0f;
  float font_px = 0.0f;
  float scale = 0.0f;
  const TextMeasure* measure = nullptr;
  std::optional<TextFieldLayout> layout;
};

struct TextFieldView {
  const dedi_rareravu::LineEdit& edit;
  // 0 or 1: single-line; 2 or more: wraps, keeping the caret's line among the
  // last `visible_lines` shown.
  std::uint32_t visible_lines = 1;
  TextStyle style = TextStyle::BodyMedium;
  TextFieldCache* cache = nullptr;
};

struct TextFieldOptions {
  std::string placeholder;
  bool focused = false;
  bool caret_on = false;
};

struct TextFieldPaint {
  std::vector<Rect> selection_rects;
  Rect text_rect;
  Rect ime_rect;
  std::optional<Rect> caret;
  std::uint32_t line_count = 0;
  std::uint32_t first_line = 0;
};

// Visual lines of a text; a wrap width of 0 or less keeps one line. Each
// line's positions come from one prefix-width measurement of the text, so
// the cost is linear in its length.
TextFieldLayout text_field_layout(std::string_view text, TextStyle style, const TextMeasure& measure,
                                  float wrap_width);

// The layout of a view at a wrap width, from its cache when it holds one.
const TextFieldLayout& text_field_layout_for(const TextFieldView& view, const TextMeasure& measure,
                                             float wrap_width, TextFieldLayout& scratch);

TextFieldPaint text_field_paint(const TextFieldView& view, Frame& frame, const Rect& rect,
                                const TextFieldOptions& options, const TextMeasure& measure);

// The caret rectangle painting would use; none when the caret's line is not shown.
std::optional<Rect> text_field_caret_rect(const TextFieldView& view, const Rect& rect,
                                          const TextMeasure& measure);

// The char index nearest the pointer.
std::uint32_t text_field_hit(const TextFieldView& view, const Rect& rect, const TextMeasure& measure, float x,
                             float y);

// (index on the line above or below, goal x); none on the first line going
// up or the last going down.
std::optional<std::pair<std::uint32_t, float>> text_field_move_line(const TextFieldView& view, bool up,
                                                                    bool has_goal, const TextMeasure& measure,
                                                                    float width, float goal_x);

// (start of the caret line, its last stop).
std::pair<std::uint32_t, std::uint32_t> text_field_line_bounds(const TextFieldView& view,
                                                               const TextMeasure& measure, float width);

// Chars [start, end) of a line.
std::string layout_line_text(const TextFieldLayout& layout, std::string_view text, std::size_t line);

// The rectangle covering chars [from, to) of one line.
std::optional<Rect> layout_range_rect(const VisualLine& line, std::uint32_t from, std::uint32_t to, float y,
                                      float height, float x0, float x1);

// The caret rectangle when the caret's line lies in [first_visible, end_visible).
std::optional<Rect> layout_caret_rect(const TextFieldLayout& layout, const Rect& text_area,
                                      std::uint32_t first_visible, std::uint32_t end_visible,
                                      std::uint32_t caret, const TextMeasure& measure);

// The x of index `i` on a line: that of its first stop at or after `i`.
float layout_x_at(const VisualLine& line, std::uint32_t index) noexcept;

// Index of the line holding the caret: the first whose end lies after it,
// else the last.
std::size_t layout_caret_line(const TextFieldLayout& layout, std::uint32_t caret) noexcept;

// The text area of a field rectangle (its vertical inset taken off).
Rect text_field_text_area(const Rect& rect, const TextMeasure& measure) noexcept;

struct SpinFieldLayout {
  TextFieldPaint field;
  Rect text;
  Rect decrement;
  Rect increment;
};

// A one-line `BodyMedium` field with a decrement (chevron down) and an
// increment (chevron up) button on its right.
SpinFieldLayout paint_spin_field(Frame& frame, const TextFieldView& view, const Rect& rect,
                                 const TextFieldOptions& options, bool decrement_enabled,
                                 bool increment_enabled, const TextMeasure& measure);

}  // namespace dozu_du

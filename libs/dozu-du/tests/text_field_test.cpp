/*
 * Tests the text field from line breaking to painting, hit testing and caret movement.
 * RoundMeasure gives each character a round width, so the expected coordinates follow from
 * counting characters. The fast layout is compared with reference_layout, a slow and direct
 * version of the same wrapping rules, and the later tests rely on those line breaks. Paint results
 * are compared as command text, which also fixes the drawing order. Positions in the text are
 * character indices, not bytes.
 */
#include "dozu_du/text_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dedi_rareravu/cluster.hpp"
#include "draw_text.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace dozu_du {
namespace {

using dedi_rareravu::LineEdit;
using dedi_rareravu::textline_new;
using testing::command_text;

// Round numbers: every char 10 px wide (marks 0 wide), lines 20 px, ascent 15.
class RoundMeasure final : public TextMeasure {
 public:
  explicit RoundMeasure(float scale = 1.0f) : scale_(scale) {}
  float ui_text_width(std::string_view text, TextStyle) const override {
    // Counts the calls so that the cache test can tell a reused layout from a fresh measurement.
    // The counter is mutable because measuring is const.
    ++width_calls;
    float w = 0.0f;
    for (std::size_t at = 0; at < text.size();) {
      const auto scalar = velm_base::decode_utf8_at(text, at);
      const char32_t c = scalar ? scalar->value : U'?';
      // A byte that does not decode is measured as one '?' and skipped on its own, so the loop
      // moves forward on malformed input too.
      at += scalar ? scalar->length : 1;
      // Characters from U+0300 to U+036F add no width, so "e" followed by U+0301 measures 10 px
      // like a single letter. Other joining characters, such as U+200D, count as 10 px.
      if (!(c >= 0x300 && c <= 0x36F)) w += 10.0f * scale_;
    }
    return w;
  }
  float ui_font_px(TextStyle) const override { return 20.0f * scale_; }
  float ui_ascent_px(TextStyle) const override { return 15.0f * scale_; }
  float scale_px(float length) const override { return length * scale_; }
  float doc_text_width(std::string_view, const DocFont&) const override { return 0.0f; }
  float doc_line_height(const DocFont&) const override { return 0.0f; }
  float doc_ascent(const DocFont&) const override { return 0.0f; }
  mutable int width_calls = 0;

 private:
  float scale_;
};

std::vector<std::string> commands_of(const Frame& frame) {
  std::vector<std::string> out;
  for (const DrawCmd& command : frame.commands) out.push_back(command_text(command));
  return out;
}

std::vector<std::string> line_texts(const TextFieldLayout& layout, std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) out.push_back(layout_line_text(layout, text, i));
  return out;
}

// The layout as first described: every candidate line measured whole, one
// cluster at a time. The field must agree with it for additive measurers.
TextFieldLayout reference_layout(std::string_view text, const TextMeasure& measure, float width) {
  TextFieldLayout layout;
  layout.line_height = measure.ui_font_px(TextStyle::BodyMedium);
  // Holds the cluster boundaries as character indices, one more than there are clusters. Empty
  // text has the single boundary 0.
  const std::vector<std::uint32_t> b = dedi_rareravu::grapheme_clusters(text);
  auto chars = [&](std::uint32_t from, std::uint32_t to) {
    return dedi_rareravu::textline_char_range(text, from, to);
  };
  // Tells whether a cluster consists of white space alone. The decoded scalar is used unchecked,
  // so the text must be valid UTF-8.
  auto all_white = [&](const std::string& s) {
    for (std::size_t at = 0; at < s.size();) {
      const auto scalar = velm_base::decode_utf8_at(s, at);
      if (!velm_base::is_unicode_white_space(scalar->value)) return false;
      at += scalar->length;
    }
    return true;
  };
  std::size_t g = 0;
  // The body runs at least once, so empty text still yields one line with one stop, where the
  // caret can stand.
  do {
    std::string line_text;
    std::vector<float> xs = {0.0f};
    // Both accepted and white_end are indices into b, not character positions. white_end is the
    // boundary after the last white cluster on this line and starts empty for each line.
    std::size_t accepted = g;
    std::optional<std::size_t> white_end;
    bool previous_white = false;
    bool broke = false;
    while (accepted + 1 < b.size()) {
      const std::size_t k = accepted + 1;
      const std::string cluster = chars(b[k - 1], b[k]);
      const float w = measure.ui_text_width(line_text + cluster, TextStyle::BodyMedium);
      const bool white = all_white(cluster);
      // A width of 0 turns wrapping off. A line takes at least one cluster even if it is too wide,
      // because otherwise the outer loop would make no progress. A first space may hang past the
      // edge, but a second may not: in "abcdefghij  x" at 100 px the first space reaches 110 and
      // stays, and the second starts the next line.
      if (width > 0 && w > width && accepted > g && (!white || previous_white)) {
        broke = true;
        break;
      }
      line_text += cluster;
      xs.push_back(w);
      accepted = k;
      if (white) white_end = k;
      previous_white = white;
    }
    // A broken line is cut back to its last white space if it has one, otherwise it breaks inside
    // the word. For "l0aaaaaa l1aaaaaa" at 100 px the "l" of the second word still fits, "1" does
    // not, and the line goes back from 10 to 9 clusters.
    const std::size_t end = broke && white_end ? *white_end : accepted;
    VisualLine line;
    line.start = b[g];
    line.end = b[end];
    // Stops include both ends of the line, so there is one more stop than there are clusters. The
    // positions in xs are cut to the same length, which drops those of clusters given back to the
    // next line.
    line.stops.assign(b.begin() + static_cast<std::ptrdiff_t>(g),
                      b.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    line.xs.assign(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(end - g) + 1);
    layout.lines.push_back(line);
    // The next line starts at the boundary where this one ended, so that index is a stop on both
    // lines.
    g = end;
  } while (g + 1 < b.size());
  return layout;
}

TEST(TextFieldLayout, AgreesWithWholeLineMeasuring) {
  const RoundMeasure measure;
  // Covers empty text, runs of spaces, a word longer than the line, combining marks, a joined
  // emoji, a tab and a no-break space.
  const std::vector<std::string> texts = {
      "",
      "abc",
      "aaaa bbbb cccc",
      "aaaa  bbbb cccc dd",
      "abcdefghijklmnopqrstuvwxyz",
      "a\u0065\u0323\u0302 b\u1EA1n \U0001F468\u200D\U0001F469 xin ch\u00E0o   ",
      "   leading spaces and\ttabs\u00A0here",
      "x y z w v u t s r q p o n m l k",
  };
  for (const std::string& text : texts) {
    // The widths cover no wrapping, a limit that falls inside a character, one that ten characters
    // fill exactly, and one wide enough for each text on a single line.
    for (const float width : {0.0f, 35.0f, 100.0f, 1000.0f}) {
      EXPECT_EQ(text_field_layout(text, TextStyle::BodyMedium, measure, width),
                reference_layout(text, measure, width))
          << "'" << text << "' width " << width;
    }
  }
}

TEST(TextFieldLayout, WrapsAfterTheSpaceAndBreaksLongWords) {
  const RoundMeasure measure;
  const std::string two = "aaaa bbbb cccc";
  const TextFieldLayout layout = text_field_layout(two, TextStyle::BodyMedium, measure, 100.0f);
  EXPECT_EQ(line_texts(layout, two), (std::vector<std::string>{"aaaa bbbb ", "cccc"}));
  // The trailing space belongs to the line and counts in its width. Ten characters make exactly
  // 100 px, which still fits, since a line breaks when it is wider than the limit.
  EXPECT_EQ(layout.lines[0].xs.back(), 100.0f);
  const std::string long_word = "abcdefghijklmn";
  EXPECT_EQ(line_texts(text_field_layout(long_word, TextStyle::BodyMedium, measure, 100.0f), long_word),
            (std::vector<std::string>{"abcdefghij", "klmn"}));
  // One space may hang past the width; a second starts the next line.
  const std::string spaces = "abcdefghij  x";
  EXPECT_EQ(line_texts(text_field_layout(spaces, TextStyle::BodyMedium, measure, 100.0f), spaces),
            (std::vector<std::string>{"abcdefghij ", " x"}));
  const TextFieldLayout empty = text_field_layout("", TextStyle::BodyMedium, measure, 100.0f);
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.lines[0].stops, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(empty.lines[0].xs, (std::vector<float>{0.0f}));
}

TEST(TextFieldLayout, CacheServesUntilTheTextChanges) {
  const RoundMeasure measure;
  LineEdit edit = textline_new("hello world");
  TextFieldCache cache;
  // The view refers to edit and does not hold a copy of it, so the changes made below are seen
  // through the same view.
  const TextFieldView view{edit, 1, TextStyle::BodyMedium, &cache};
  TextFieldLayout scratch;
  text_field_layout_for(view, measure, 0.0f, scratch);
  const int after_first = measure.width_calls;
  // Moving the caret leaves the text as it is, so the cached layout must serve without a single
  // new measurement. Home also puts the caret at 0, where ">" is then inserted.
  dedi_rareravu::textline_move_caret(edit, dedi_rareravu::CaretMove::Home, false);
  text_field_layout_for(view, measure, 0.0f, scratch);
  EXPECT_EQ(measure.width_calls, after_first);
  dedi_rareravu::textline_insert_text(edit, ">");
  const TextFieldLayout& fresh = text_field_layout_for(view, measure, 0.0f, scratch);
  EXPECT_GT(measure.width_calls, after_first);
  EXPECT_EQ(fresh.lines[0].end, 12u);
  const RoundMeasure bigger(2.0f);
  // The text is unchanged here, but the measurer is not. Twelve characters of 20 px make 240; a
  // cache that compared the text alone would still answer 120.
  EXPECT_EQ(text_field_layout_for(view, bigger, 0.0f, scratch).lines[0].xs.back(), 240.0f);
}

TEST(TextFieldPaint, EmptyFieldShowsPlaceholderAndCaret) {
  const RoundMeasure measure;
  const LineEdit edit = textline_new("");
  Frame frame = frame_start(std::nullopt);
  const TextFieldPaint paint = text_field_paint(
      {edit}, frame, {10, 0, 200, 28}, {.placeholder = "Find", .focused = true, .caret_on = true}, measure);
  // The 20 px line is centred in 28 px, which leaves 4 px above it, and the ascent of 15 puts the
  // baseline at 19.
  EXPECT_EQ(commands_of(frame), (std::vector<std::string>{
                                    "Text (10 19) 'Find' TextMuted role=3",
                                    "Rect [10 4 11 24] ControlForeground r=0",
                                }));
  EXPECT_EQ(paint.text_rect, (Rect{10, 4, 200, 24}));
  EXPECT_EQ(paint.ime_rect, (Rect{10, 4, 11, 24}));
}

TEST(TextFieldPaint, SingleLineRunsPastTheEdgeWithTheCaretHeld) {
  const RoundMeasure measure;
  const LineEdit edit = textline_new("abcdefghijklmnopqrst");  // 200 px in a 100 px field
  Frame frame = frame_start(std::nullopt);
  const TextFieldPaint paint =
      text_field_paint({edit}, frame, {0, 0, 100, 28}, {.focused = true, .caret_on = true}, measure);
  // The caret after 20 characters would be at 200, outside the field, so it is held at the right
  // edge and drawn from 100 to 101. The text itself is not shortened or shifted.
  EXPECT_EQ(commands_of(frame), (std::vector<std::string>{
                                    "Text (0 19) 'abcdefghijklmnopqrst' ControlForeground role=3",
                                    "Rect [100 4 101 24] ControlForeground r=0",
                                }));
  EXPECT_EQ(paint.line_count, 1u);
}

TEST(TextFieldPaint, WrappingFieldScrollsToTheCaretLine) {
  const RoundMeasure measure;
  // Eight lines of one word each at width 100.
  LineEdit edit = textline_new("l0aaaaaa l1aaaaaa l2aaaaaa l3aaaaaa l4aaaaaa l5aaaaaa l6aaaaaa l7aaaaaa");
  dedi_rareravu::textline_set_caret(edit, 5 * 9 + 2);
  Frame frame = frame_start(std::nullopt);
  const TextFieldPaint paint = text_field_paint({edit, 3}, frame, {0, 0, 100, 68}, {}, measure);
  // Three of eight lines are shown and the caret's line is the last of them, so the first is 5 - 3
  // + 1 = 3.
  EXPECT_EQ(paint.first_line, 3u);
  EXPECT_EQ(paint.line_count, 8u);
  EXPECT_EQ(commands_of(frame), (std::vector<std::string>{
                                    "Text (0 19) 'l3aaaaaa ' ControlForeground role=3",
                                    "Text (0 39) 'l4aaaaaa ' ControlForeground role=3",
                                    "Text (0 59) 'l5aaaaaa ' ControlForeground role=3",
                                }));
  // The caret's place is reported even though the field is not focused and draws no caret: x is 2
  // × 10, and y is 4 plus two lines of 20.
  EXPECT_EQ(paint.caret, (Rect{20, 44, 21, 64}));

  // A rectangle that fits fewer lines than asked leaves the caret's line out.
  Frame short_frame = frame_start(std::nullopt);
  const TextFieldPaint cut =
      text_field_paint({edit, 3}, short_frame, {0, 0, 100, 30}, {.focused = true, .caret_on = true}, measure);
  EXPECT_EQ(commands_of(short_frame),
            (std::vector<std::string>{"Text (0 19) 'l3aaaaaa ' ControlForeground role=3"}));
  EXPECT_FALSE(cut.caret);
  EXPECT_EQ(cut.ime_rect, cut.text_rect);

  // Shorter than one line still shows one.
  Frame tiny = frame_start(std::nullopt);
  text_field_paint({edit, 3}, tiny, {0, 0, 100, 6}, {}, measure);
  EXPECT_EQ(tiny.commands.size(), 1u);
}

TEST(TextFieldPaint, SelectionAcrossTwoLinesOnlyWhenFocused) {
  const RoundMeasure measure;
  LineEdit edit = textline_new("aaaa bbbb cccc dddd");
  dedi_rareravu::textline_move_caret_to(edit, 2, false);
  // The last argument extends the selection from the anchor at 2 to 12. The first line ends at 10,
  // so 8 characters are selected on it and 2 on the next.
  dedi_rareravu::textline_move_caret_to(edit, 12, true);
  Frame frame = frame_start(std::nullopt);
  const TextFieldPaint paint =
      text_field_paint({edit, 2}, frame, {0, 0, 100, 48}, {.focused = true}, measure);
  // Each selection rectangle comes before the text of its line, so it lies behind it. The text is
  // split at the selection edges because the two parts have different colours.
  EXPECT_EQ(commands_of(frame), (std::vector<std::string>{
                                    "Rect [20 4 100 24] ElementSelected r=0",
                                    "Text (0 19) 'aa' ControlForeground role=3",
                                    "Text (20 19) 'aa bbbb ' ElementSelectedForeground role=3",
                                    "Rect [0 24 20 44] ElementSelected r=0",
                                    "Text (0 39) 'cc' ElementSelectedForeground role=3",
                                    "Text (20 39) 'cc dddd' ControlForeground role=3",
                                }));
  EXPECT_EQ(paint.selection_rects.size(), 2u);

  Frame unfocused = frame_start(std::nullopt);
  const TextFieldPaint plain = text_field_paint({edit, 2}, unfocused, {0, 0, 100, 48}, {}, measure);
  EXPECT_EQ(commands_of(unfocused), (std::vector<std::string>{
                                        "Text (0 19) 'aaaa bbbb ' ControlForeground role=3",
                                        "Text (0 39) 'cccc dddd' ControlForeground role=3",
                                    }));
  EXPECT_TRUE(plain.selection_rects.empty());
}

TEST(TextFieldPaint, CompositionIsUnderlinedInAccent) {
  const RoundMeasure measure(2.0f);
  LineEdit edit = textline_new("ab");
  dedi_rareravu::textline_set_preedit(edit, "xy", 2);
  Frame frame = frame_start(std::nullopt);
  text_field_paint({edit}, frame, {0, 0, 200, 56}, {}, measure);
  // At scale 2 a character is 20 px wide, so the composed "xy" spans 40 to 80. The line runs from
  // 8 to 48, and the underline ends at its bottom.
  EXPECT_EQ(commands_of(frame), (std::vector<std::string>{
                                    "Text (0 38) 'abxy' ControlForeground role=3",
                                    "Rect [40 45 80 48] Accent r=0",
                                }));
}

TEST(TextFieldPaint, NonFiniteRectangleDrawsNothing) {
  const RoundMeasure measure;
  const LineEdit edit = textline_new("abc");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The cases are a NaN edge, an infinite edge, no width and no height.
  for (const Rect rect : {Rect{nan, 0, 100, 28}, Rect{0, 0, std::numeric_limits<float>::infinity(), 28},
                          Rect{50, 0, 50, 28}, Rect{0, 10, 100, 10}}) {
    Frame frame = frame_start(std::nullopt);
    const TextFieldPaint paint =
        text_field_paint({edit}, frame, rect, {.focused = true, .caret_on = true}, measure);
    EXPECT_TRUE(frame.commands.empty()) << rect_text(rect);
    EXPECT_FALSE(paint.caret);
    // Compared as text because NaN is not equal to itself, so comparing the rectangles directly
    // would fail in the first case.
    EXPECT_EQ(rect_text(paint.ime_rect), rect_text(paint.text_rect));
  }
}

// A pointer position in the same coordinates as the field's rectangle, and the character index
// expected for it.
struct HitCase {
  float x;
  float y;
  std::uint32_t index;
};

TEST(TextFieldHit, NearestStopOnTheLineUnderThePointer) {
  const RoundMeasure measure;
  const LineEdit edit = textline_new("aaaa bbbb cccc\u0065\u0301");
  const TextFieldView view{edit, 2};
  const Rect rect{10, 0, 110, 48};
  // The text starts at x = 10, and the second line begins at y = 24. At x = 25 the pointer is
  // halfway between stops 1 and 2, and the earlier one wins. Points outside go to the nearest line
  // and end. Index 15 lies inside the cluster of "e" and its accent, so positions near it give 14
  // or 16. A NaN x gives the start of the line.
  const std::vector<HitCase> cases = {
      {10, 10, 0},    {24, 10, 1},    {25, 10, 1},
      {26, 10, 2},    {200, 10, 10},  {-50, 10, 0},
      {10, -30, 0},   {10, 23.9f, 0}, {10, 24, 10},
      {15, 24.5, 10}, {35, 30, 12},   {999, 999, 16},
      {59, 30, 16},   {54, 30, 14},   {std::numeric_limits<float>::quiet_NaN(), 30, 10},
  };
  for (const HitCase& c : cases) {
    EXPECT_EQ(text_field_hit(view, rect, measure, c.x, c.y), c.index) << c.x << "," << c.y;
  }
}

TEST(TextFieldMoveLine, KeepsTheGoalAndStaysOnTheTargetLine) {
  const RoundMeasure measure;
  // Lines: "aaaaaaaa " (9), "bb " (3), "cccccccc".
  LineEdit edit = textline_new("aaaaaaaa bb cccccccc");
  TextFieldView view{edit, 3};
  dedi_rareravu::textline_set_caret(edit, 8);
  // Without a goal the caret's own x is used: index 8 is at 80 px. The returned goal keeps that
  // value although the caret lands at 20 px on the short line, so the next step down can return to
  // the old column.
  const auto down = text_field_move_line(view, false, false, measure, 100.0f, 0.0f);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->first, 11u);  // the second-to-last stop of "bb ", not its end
  EXPECT_EQ(down->second, 80.0f);
  dedi_rareravu::textline_set_caret(edit, down->first);
  const auto again = text_field_move_line(view, false, true, measure, 100.0f, down->second);
  ASSERT_TRUE(again);
  // The goal of 80 is 8 characters into the line that starts at 12, which gives 20.
  EXPECT_EQ(again->first, 20u);  // the last line may end at its end
  dedi_rareravu::textline_set_caret(edit, again->first);
  // There is no line below the last one, and none above the first in the check that follows, so no
  // position is returned.
  EXPECT_FALSE(text_field_move_line(view, false, true, measure, 100.0f, 80.0f));
  dedi_rareravu::textline_set_caret(edit, 3);
  EXPECT_FALSE(text_field_move_line(view, true, false, measure, 100.0f, 0.0f));
  EXPECT_EQ(text_field_line_bounds(view, measure, 100.0f), (std::pair<std::uint32_t, std::uint32_t>{0, 9}));
  dedi_rareravu::textline_set_caret(edit, 9);  // the end of a wrapped line belongs to the next
  EXPECT_EQ(text_field_line_bounds(view, measure, 100.0f), (std::pair<std::uint32_t, std::uint32_t>{9, 12}));
}

TEST(SpinField, FieldAndButtons) {
  const RoundMeasure measure;
  const LineEdit edit = textline_new("12");
  Frame frame = frame_start(std::nullopt);
  const SpinFieldLayout spin = paint_spin_field(frame, {edit, 4}, {0, 0, 100, 28}, {}, true, false, measure);
  // The two buttons take 20 px each from the right end, and the text keeps the remaining 60.
  EXPECT_EQ(spin.text, (Rect{0, 0, 60, 28}));
  EXPECT_EQ(spin.decrement, (Rect{60, 0, 80, 28}));
  EXPECT_EQ(spin.increment, (Rect{80, 0, 100, 28}));
  EXPECT_EQ(spin.field.line_count, 1u);
  ASSERT_GE(frame.commands.size(), 3u);
  EXPECT_EQ(command_text(frame.commands[0]), "Text (0 19) '12' ControlForeground role=3");
}

}  // namespace
}  // namespace dozu_du

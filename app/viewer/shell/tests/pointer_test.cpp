// The primary button on the document: window points mapped onto pages,
// click counts (also on a scaled display), caret, word and paragraph
// selection, drags across pages and across table cells, Shift extending,
// and presses held back while the input method composes.

#include "viewer/shell/pointer.hpp"

#include <gtest/gtest.h>

#include "open_body.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {
namespace {

using doc_state::TextPos;
using doc_state::TextSelection;
using doc_state_test::para;
using doc_state_test::table;

const Instant kPointerStart = Instant{} + std::chrono::hours(1);
// Press times are offsets from one fixed start, so the gap between two presses is the difference
// of their numbers.
Instant at_ms(int ms) { return kPointerStart + std::chrono::milliseconds(ms); }

// The break sits in a paragraph of its own, which counts: after one text paragraph it has index 1
// and the text behind it index 2.
std::string page_break() { return R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"; }

// Tests name document positions, not coordinates: a position becomes a window point through the
// caret's own rectangle, and the press must map that point back to the same position.
class Pointer : public ::testing::Test {
 protected:
  void open(std::string body, float scale = 1.0f) {
    window = std::make_shared<FakeWindow>(900, 700, scale);
    app.frame.window = window;
    ASSERT_TRUE(testing::put_body(app, std::move(body)));
  }
  // The window point in the middle of the caret when it stands at `pos`.
  std::pair<float, float> point_of(TextPos pos) {
    // The caret is moved only to measure. It and the selection are put back, so a test can ask for
    // a point in the middle of a drag without disturbing it.
    const TextPos caret = app.session.doc->caret;
    const doc_state::Selection selection = app.session.doc->selection;
    app.session.doc->caret = pos;
    app.session.doc->caret_line = {};
    const std::optional<Rect> rect = caret_window_rect(app.session, app.frame);
    app.session.doc->caret = caret;
    app.session.doc->selection = selection;
    EXPECT_TRUE(rect);
    return rect ? std::pair{rect->x0 + 0.5f, (rect->y0 + rect->y1) / 2} : std::pair{0.0f, 0.0f};
  }
  void press(TextPos pos, int ms) {
    const auto [x, y] = point_of(pos);
    press_on_document(app, x, y, at_ms(ms));
  }
  // Empty for a plain caret, and also for a selection that is not text, such as a block of cells.
  std::optional<TextPos> anchor() const {
    const auto* text = std::get_if<TextSelection>(&app.session.doc->selection);
    return text ? text->anchor : std::nullopt;
  }

  AppState app;
  std::shared_ptr<FakeWindow> window;
};

TEST_F(Pointer, SingleDoubleAndTripleClicks) {
  open(para("alpha beta gamma") + para("next"));
  press({0, 7}, 0);
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 7}));
  EXPECT_EQ(anchor(), std::nullopt);
  // 200 ms after the first press on the same spot, this one counts as the second. Offset 7 lies in
  // "beta", which runs from 6 to 10.
  press({0, 7}, 200);
  EXPECT_EQ(anchor(), (TextPos{0, 6}));
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 10})) << "the word";
  press({0, 7}, 400);
  EXPECT_EQ(anchor(), (TextPos{0, 0}));
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 16})) << "the paragraph";
  press({0, 7}, 600);
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 16})) << "a fourth press selects the paragraph again";
  // The earlier presses came 200 ms apart; the 400 ms gap here is enough to start the count over.
  press({0, 7}, 1000);
  EXPECT_EQ(anchor(), std::nullopt) << "a press after a pause is single again";
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 7}));
}

TEST_F(Pointer, ClicksCountInLogicalPixels) {
  struct Case {
    float scale;
    float step;  // physical pixels between the presses
    std::uint8_t second;
  };
  // The step is added to both x and y. At scale 2 a step of 10 is 5 logical pixels and still a
  // double click, while 13 is 6.5 and is not. At scale 1 the same 10 is too far.
  const Case cases[] = {{1.0f, 6.0f, 2}, {1.0f, 10.0f, 1}, {2.0f, 10.0f, 2}, {2.0f, 13.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " step " << c.step);
    // Each case has its own state, so the presses of one case cannot count towards the next.
    AppState fresh;
    fresh.frame.window = std::make_shared<FakeWindow>(800, 600, c.scale);
    EXPECT_EQ(count_clicks(fresh, 100, 100, at_ms(0)), 1);
    EXPECT_EQ(count_clicks(fresh, 100 + c.step, 100 + c.step, at_ms(100)), c.second);
  }
}

TEST_F(Pointer, ShiftPressExtendsAndAPressWhileComposingMovesNothing) {
  open(para("alpha beta gamma"));
  press({0, 2}, 0);
  app.frame.modifiers = kModShift;
  // Two seconds after the first press this is a single click, so Shift alone decides the result:
  // the anchor stays at 2 and the caret goes to 12.
  press({0, 12}, 2000);
  EXPECT_EQ(anchor(), (TextPos{0, 2}));
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 12}));
  app.frame.modifiers = 0;

  press({0, 2}, 4000);
  ASSERT_TRUE(document_ime_event(app, ui::ImeComposition{"x", std::nullopt}));
  // The pre-edit "x" went in at offset 2, which left the caret at 3. This press does not move it,
  // so the commit leaves the letter after "al".
  press({0, 12}, 6000);
  EXPECT_EQ(app.session.doc->caret, (TextPos{0, 3})) << "the caret stays after the pre-edit";
  commit_composition(app);
  EXPECT_EQ(velm_doc::para_text(*app.session.doc->doc, 0), "alxpha beta gamma");
}

TEST_F(Pointer, DragSelectsAcrossPagesOnlyPastTheThreshold) {
  open(para("first page text") + page_break() + para("second page text"));
  ASSERT_GE(app.session.doc->layout.pages.size(), 2u);
  const auto [x0, y0] = point_of({0, 6});
  press_on_document(app, x0, y0, at_ms(0));
  // At this scale the threshold lies between 3 and 5 pixels.
  EXPECT_FALSE(drag_on_document(app, x0 + 3, y0)) << "3 pixels start no drag";
  EXPECT_EQ(anchor(), std::nullopt);
  EXPECT_TRUE(drag_on_document(app, x0 + 5, y0));
  // The pointer on the second page, in its text.
  const std::size_t last = velm_doc::para_count(*app.session.doc->doc) - 1;
  const auto [x1, y1] = point_of({last, 7});
  EXPECT_TRUE(drag_on_document(app, x1, y1));
  // The anchor is where the button went down, not where the drag passed the threshold.
  EXPECT_EQ(anchor(), (TextPos{0, 6}));
  EXPECT_EQ(app.session.doc->caret, (TextPos{last, 7}));
  EXPECT_EQ(doc_state::selected_text(*app.session.doc).value_or("").substr(0, 9), "page text");
  end_document_drag(app.session);
  EXPECT_FALSE(drag_on_document(app, x0, y0)) << "released: no drag";
}

TEST_F(Pointer, DragFromOneCellToAnotherSelectsTheBlock) {
  open(para("before") + table({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}}) + para("after"));
  // Paragraphs: 0 before, 1..3 first row, 4..6 second row.
  const auto [x0, y0] = point_of({1, 1});
  press_on_document(app, x0, y0, at_ms(0));
  const auto [x1, y1] = point_of({1, 2});
  EXPECT_TRUE(drag_on_document(app, x1 + 0.5f, y1));
  EXPECT_TRUE(std::holds_alternative<TextSelection>(app.session.doc->selection)) << "within one cell: text";
  // Paragraph 5 is "b2", in row 1 and column 1. Leaving the cell of "a1" turns the text selection
  // into a block of whole cells, and column 2 with c1 and c2 stays out.
  const auto [x2, y2] = point_of({5, 1});
  EXPECT_TRUE(drag_on_document(app, x2, y2));
  const auto* block = std::get_if<doc_state::CellBlock>(&app.session.doc->selection);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->row0, 0u);
  EXPECT_EQ(block->row1, 1u);
  EXPECT_EQ(block->col0, 0u);
  EXPECT_EQ(block->col1, 1u);
  EXPECT_EQ(doc_state::selected_text(*app.session.doc), "a1\tb1\na2\tb2");
}

TEST_F(Pointer, WindowPointsMapToThePageTheFormulaGives) {
  open(para("one") + page_break() + para("two"));
  ASSERT_GE(app.session.doc->layout.pages.size(), 2u);
  const Rect view = app.frame.last_frame->view_rect;
  const DocViewport viewport = doc_viewport(app.frame, app.session, view.x0, view.x1, view.x0, view.x1);
  const float p = viewport.px_per_twip;
  const float page_h = static_cast<float>(app.session.doc->layout.page_height) * p;
  const float page_w = static_cast<float>(app.session.doc->layout.page_width) * p;
  // Pages are centred across the view and stacked with kPageGap above each, so the second page
  // starts at 2 * kPageGap + page_h.
  const float left = (view.width() - page_w) / 2;
  struct Case {
    const char* name;
    float y;
    std::uint64_t page;
    float page_y;  // twips
  };
  // A point in the gap belongs to the page above it, and one below the last page to the last page.
  // The y is not clamped: 8 pixels into the gap gives (page_h + 8) / p twips on page 0, more than
  // the page's height.
  const Case cases[] = {
      {"top of the first page", kPageGap, 0, 0},
      {"in the gap above the second page", kPageGap + page_h + 8, 0, (page_h + 8) / p},
      {"just past the gap", 2 * kPageGap + page_h + 1, 1, 1 / p},
      {"far below the last page", 10 * page_h, 1, (10 * page_h - (2 * kPageGap + page_h)) / p},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DocPoint> point = window_point_to_doc(app.session, app.frame, left + 10 * p, c.y);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->page, c.page);
    EXPECT_NEAR(point->x, 10, 0.01);
    EXPECT_NEAR(point->y, c.page_y, 0.05);
  }
  // Without a document there is no page to map to, so the result is empty.
  app.session.doc.reset();
  EXPECT_FALSE(window_point_to_doc(app.session, app.frame, 10, 10));
}

}  // namespace
}  // namespace viewer::shell

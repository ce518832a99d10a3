// Presses on the rulers, the dialogs, the sidebars and the scrollbars routed
// through the shell by the last chrome frame, and what they changed in the
// document, the settings and the view.

#include <gtest/gtest.h>

#include <velm_test_support/temp_home.hpp>

#include <velm_doc/checkbox.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/chrome/chrome.hpp"

namespace viewer::shell {
namespace {

using fixed_instant::chrome_pointer_moved;
using fixed_instant::chrome_press;
using fixed_instant::layout_window_chrome;

using dozu_du::RulerHandleKind;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Drives the viewer's shell with synthetic presses, moves and releases and checks what they leave
// in the document, the saved settings, the scroll positions and the cursor. A layout pass fills
// the session's frame with hit regions; tests look a widget up there by id, aim at its middle and
// send the event through the same shell calls. Because those regions describe the last layout, a
// test that changes the zoom, the document or a sidebar has to lay out again before it aims.
// Document state is read straight from the document, while ruler positions come from geometry
// computed for the view of the latest layout.
std::optional<dozu_du::Rect> region_of(const ChromeSession& session, const WidgetId& id) {
  for (const dozu_du::HitRegion& r : session.frame.regions) {
    if (r.id == id) return r.rect;
  }
  return std::nullopt;
}

// Gives a test its own temporary home, so settings saved by one are not read by the next, and an
// editable small.docx open in a 1200 by 800 fake window at scale 1. The base SetUp runs first
// because later steps may already read from that home.
struct ChromeRuler : velm_test_support::TempHomeTest {
  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app.frame.window = window;
    open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
    ASSERT_NE(app.session.doc, nullptr);
    ASSERT_TRUE(app.session.doc->editable());
    // Inches make the ruler's ticks an eighth of an inch, 1440 / 8 = 180 twips; the expected snap
    // positions below depend on this.
    app.prefs.ruler_unit = settings::RulerUnit::Inch;
    relayout();
  }
  // Replaces both the view and the frame's hit regions. Without it after a change, centre() would
  // return where a widget used to be.
  void relayout() { view = layout_window_chrome(app, {0, 0, 1200, 800}); }
  ChromeSession& session() { return chrome_session(app.chrome, app.prefs); }
  // Gives the window point to press for a widget. A missing widget is recorded as a failure and
  // answered with (-1, -1), outside the window, because a function that returns a value cannot use
  // ASSERT to stop the test.
  std::pair<float, float> centre(const WidgetId& id) {
    const std::optional<dozu_du::Rect> r = region_of(session(), id);
    EXPECT_TRUE(r.has_value()) << dozu_du::widget_id_text(id);
    if (!r) return {-1.0f, -1.0f};
    return {(r->x0 + r->x1) * 0.5f, (r->y0 + r->y1) * 0.5f};
  }
  // The pointer fields are set before the call because chrome_pointer_moved is given no
  // coordinates and has to find them in the app.
  void move_to(float x, float y) {
    app.frame.pointer_x = x;
    app.frame.pointer_y = y;
    app.frame.pointer_inside = true;
    chrome_pointer_moved(app);
  }
  ui::RulerGeometry geometry() {
    const std::optional<ui::RulerGeometry> g = ruler_geometry(app, view);
    EXPECT_TRUE(g.has_value());
    return g.value_or(ui::RulerGeometry{});
  }
  // Reads the stops of the caret's paragraph from the document itself, not from the painted ruler.
  // A paragraph without marks and one without stops both come back as an empty list.
  std::vector<doc_state::RulerTab> tabs() {
    const auto marks =
        doc_state::paragraph_ruler_marks(*app.session.doc, app.session.doc->caret.para, 9026.0f);
    return marks ? marks->tabs : std::vector<doc_state::RulerTab>{};
  }
  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(1200, 800, 1.0f);
  Rect view;
};

TEST_F(ChromeRuler, TheTabKindBoxStepsThroughFiveKindsAndSavesEach) {
  // The box starts at left, so the first press gives center and the fifth comes round to left
  // again.
  const char* names[] = {"center", "right", "decimal", "bar", "left"};
  for (const char* name : names) {
    const auto [x, y] = centre(WidgetId::plain(WidgetKind::RulerTabBox));
    ASSERT_TRUE(chrome_press(app, x, y, false));
    // Settings are loaded anew after every press, so a step that changed the session without
    // saving it would fail here.
    EXPECT_EQ(settings::load_ui_settings().ruler_tab_kind, std::optional<std::string>(name));
    relayout();
  }
  EXPECT_EQ(current_tab_kind(app.chrome, app.prefs), ui::TabKind::Left);
}

TEST_F(ChromeRuler, AClickAddsATabStopAndADoubleClickOpensTheTabsDialog) {
  const ui::RulerGeometry g = geometry();
  // Below the tab markers' band, above nothing else.
  const float y = region_of(session(), WidgetId::plain(WidgetKind::RulerH))->y0 + 18.0f;
  struct Case {
    float twips;  // where the click lands, from the origin
    std::int32_t stop;
  };
  // An inch and a bit snaps to the eighth; left of the origin gives 0; past
  // the text width gives the text width.
  const float width = ui::ruler_text_width(g);
  // Ticks are 180 twips apart, so 1460 / 180 = 8.1 goes to tick 8, which is 1440. The cast cuts
  // off a fraction while the check below rounds, so the last case counts on a text width with no
  // large fraction.
  const Case cases[] = {{1460.0f, 1440}, {-500.0f, 0}, {width + 400.0f, static_cast<std::int32_t>(width)}};
  std::size_t count = 0;
  for (const Case& c : cases) {
    // Twips from the ruler's origin become a window x: add the origin's own offset from the page
    // edge, scale by the zoom, then add the page's left edge.
    const float x = g.page_left + (ui::ruler_origin(g) + c.twips) * g.zoom;
    // Far from the last click, so each counts as a single click.
    session().ruler_clicks.reset();
    ASSERT_TRUE(chrome_press(app, x, y, false));
    relayout();
    ++count;
    const auto now = tabs();
    // The count must grow by one per click, which shows that a new stop did not replace an earlier
    // one.
    ASSERT_EQ(now.size(), count) << c.twips;
    // Searches the whole list because the clicks do not arrive in position order: 1440 is added
    // first, then 0, then the text width.
    const bool found = std::any_of(now.begin(), now.end(), [&](const doc_state::RulerTab& t) {
      return std::lround(t.position) == c.stop;
    });
    EXPECT_TRUE(found) << c.twips;
  }
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc));
  // Pressing the same place again at once is a double click: the dialog
  // lists the paragraph's stops in position order.
  const float x = g.page_left + (ui::ruler_origin(g) + 1460.0f) * g.zoom;
  session().ruler_clicks.reset();
  ASSERT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(session().tabs_dialog.has_value());
  // Still three: the first press of the pair snaps to 1440, where a stop already stands, so no
  // fourth one is added.
  ASSERT_EQ(session().tabs_dialog->rows.size(), 3u);
  EXPECT_EQ(session().tabs_dialog->rows[0].position, 0.0f);
  EXPECT_EQ(session().tabs_dialog->rows[1].position, 1440.0f);
  EXPECT_EQ(session().tabs_dialog->selected, 0u);
  relayout();
  // The platform's press times decide, not when the presses were handled.
  session().tabs_dialog.reset();
  session().ruler_clicks.reset();
  relayout();
  // The last argument is the press time in milliseconds. Both calls run back to back here, so a
  // double click judged by handling time would wrongly open the dialog.
  ASSERT_TRUE(chrome_press(app, x, y, false, 1000));
  ASSERT_TRUE(chrome_press(app, x, y, false, 1600));
  EXPECT_FALSE(session().tabs_dialog.has_value()) << "600 ms apart: two single clicks";
  // Only 100 ms after the press at 1600. That press failed to complete a pair but still serves as
  // the first half of this one.
  ASSERT_TRUE(chrome_press(app, x, y, false, 1700));
  ASSERT_TRUE(session().tabs_dialog.has_value());
  relayout();
  // The dialog: select the middle row, step its kind, remove the first, OK.
  const auto [rx, ry] = centre(WidgetId::indexed(WidgetKind::TabsDialogRow, 1));
  chrome_press(app, rx, ry, false);
  EXPECT_EQ(session().tabs_dialog->selected, 1u);
  // Steps the selected row, the stop at 1440, from left to center, the same order as the tab kind
  // box.
  confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogKind));
  EXPECT_EQ(session().tabs_dialog->rows[1].kind, ui::TabKind::Center);
  // Selection is moved by hand to the stop at 0, so Remove has to act on the current selection and
  // not on the row clicked before.
  session().tabs_dialog->selected = 0;
  confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogRemove));
  confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogOk));
  EXPECT_FALSE(session().tabs_dialog.has_value());
  const auto after = tabs();
  ASSERT_EQ(after.size(), 2u);
  // With the stop at 0 gone, 1440 moves up to first place. Its center kind shows that the dialog's
  // changes reached the document.
  EXPECT_EQ(std::lround(after[0].position), 1440);
  EXPECT_EQ(after[0].kind, velm_wml::TabKind::Center);
}

TEST_F(ChromeRuler, DraggingTheLeftIndentHandleSetsTheIndent) {
  const ui::RulerGeometry before = geometry();
  ASSERT_TRUE(before.marks.has_value());
  const float left = before.marks->left;
  const auto [x, y] = centre(WidgetId::ruler_handle({RulerHandleKind::LeftIndent, 0}));
  ASSERT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(session().ruler_drag.has_value());
  EXPECT_EQ(cursor_class(app), CursorClass::ColResize);
  // An inch to the right, in pixels.
  move_to(x + 1440.0f * before.zoom, y);
  // Laid out in the middle of the drag, since the guide belongs to the frame and is gone from
  // later frames once the handle is released.
  relayout();
  ASSERT_TRUE(session().frame.overlay_mark) << "the guide and its label";
  chrome_release(app, x + 1440.0f * before.zoom, y);
  relayout();
  EXPECT_FALSE(session().ruler_drag.has_value());
  const ui::RulerGeometry after = geometry();
  ASSERT_TRUE(after.marks.has_value());
  // One inch is eight whole ticks, so snapping does not change the distance; the tolerance of one
  // twip leaves room for the trip through pixels.
  EXPECT_NEAR(after.marks->left, left + 1440.0f, 1.0f);
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc));
}

// Press a handle, drag it by `dx`/`dy` twips and release; the edit lands
// on the document as one undo step.
struct HandleDrag {
  RulerHandleKind kind;
  // Column or row number counted from 0; the margin handles pass 0.
  std::size_t index;
  float dx = 0.0f;  // twips
  float dy = 0.0f;
};

TEST_F(ChromeRuler, DraggingAMarginHandleSetsThatMarginAsOneEdit) {
  // Half size, so the whole first page and both its vertical handles show.
  app.frame.zoom = 0.5f;
  app.frame.manual_zoom = true;
  relayout();
  struct Case {
    HandleDrag drag;
    // In twips, ordered top, right, bottom, left. Dragging inwards grows a margin, so MarginR
    // moved by -720 turns 1800 into 2520.
    velm_doc::PageMargins want;
  };
  // small.docx: top 1440, right 1800, bottom 1440, left 1800; the ruler
  // counts in inches here, so every drag lands on a tick.
  const Case cases[] = {
      {{RulerHandleKind::MarginL, 0, 1440.0f, 0.0f}, {1440, 1800, 1440, 3240}},
      {{RulerHandleKind::MarginR, 0, -720.0f, 0.0f}, {1440, 2520, 1440, 1800}},
      {{RulerHandleKind::MarginT, 0, 0.0f, 720.0f}, {2160, 1800, 1440, 1800}},
      {{RulerHandleKind::MarginB, 0, 0.0f, -720.0f}, {1440, 1800, 2160, 1800}},
  };
  const velm_doc::PageMargins before = velm_doc::section_margins_at(*app.session.doc->doc, 0);
  // Every expected value in the table is worked out from these margins, so a different test
  // document stops the test here.
  ASSERT_EQ(before, (velm_doc::PageMargins{1440, 1800, 1440, 1800}));
  for (const Case& c : cases) {
    const std::string name = dozu_du::widget_id_text(WidgetId::ruler_handle({c.drag.kind, c.drag.index}));
    const float zoom = geometry().zoom;
    const auto [x, y] = centre(WidgetId::ruler_handle({c.drag.kind, c.drag.index}));
    ASSERT_TRUE(chrome_press(app, x, y, false)) << name;
    move_to(x + c.drag.dx * zoom, y + c.drag.dy * zoom);
    chrome_release(app, x + c.drag.dx * zoom, y + c.drag.dy * zoom);
    relayout();
    EXPECT_EQ(velm_doc::section_margins_at(*app.session.doc->doc, 0), c.want) << name;
    // The page on screen follows the section.
    const ui::RulerGeometry g = geometry();
    EXPECT_EQ(g.section.left, static_cast<float>(c.want.left)) << name;
    EXPECT_EQ(g.section.top, static_cast<float>(c.want.top)) << name;
    // One undo gives the margins back and is the only step.
    EXPECT_TRUE(velm_doc::doc_undo(*app.session.doc->doc)) << name;
    // The second undo must find nothing. That proves the move and the release together made a
    // single step, and that the next case starts with an empty history.
    EXPECT_FALSE(velm_doc::doc_undo(*app.session.doc->doc)) << name;
    EXPECT_EQ(velm_doc::section_margins_at(*app.session.doc->doc, 0), before) << name;
    // The undo went directly to the document, so the shell's layout is brought up to date first
    // and the chrome after it. Otherwise the next handle would be looked up at the dragged margin.
    relayout_and_refresh(app);
    relayout();
  }
  // A release where the press was changes nothing.
  const auto [x, y] = centre(WidgetId::ruler_handle({RulerHandleKind::MarginL, 0}));
  // No move is sent between press and release, so the drag has no distance and must not leave even
  // an empty undo step.
  ASSERT_TRUE(chrome_press(app, x, y, false));
  chrome_release(app, x, y);
  EXPECT_FALSE(velm_doc::doc_undo(*app.session.doc->doc));
}

// A dragged handle lands on the ruler's ticks (an eighth of an inch here),
// unless Alt is held: then it follows the pointer to the twip.
TEST_F(ChromeRuler, DraggingSnapsToTheTicksUnlessAltIsHeld) {
  app.frame.zoom = 0.5f;
  app.frame.manual_zoom = true;
  relayout();
  struct Case {
    std::uint16_t mods;
    std::int32_t want_left;  // small.docx's left margin is 1800
  };
  // The pointer travels 1000 twips from 1800 to 2800. Without Alt, 2800 / 180 = 15.6 goes to tick
  // 16, which is 2880; with Alt it stays at 2800.
  for (const Case& c : {Case{0, 2880}, Case{kModAlt, 2800}}) {
    const float zoom = geometry().zoom;
    const auto [x, y] = centre(WidgetId::ruler_handle({RulerHandleKind::MarginL, 0}));
    ASSERT_TRUE(chrome_press(app, x, y, false));
    // Set after the press and cleared after the release, so Alt counts for the drag alone and the
    // next case's press starts without it.
    app.frame.modifiers = c.mods;
    move_to(x + 1000.0f * zoom, y);
    chrome_release(app, x + 1000.0f * zoom, y);
    app.frame.modifiers = 0;
    relayout();
    // Two twips allow for pixel rounding yet are far less than the 80 between the snapped and the
    // free result.
    EXPECT_NEAR(static_cast<float>(velm_doc::section_margins_at(*app.session.doc->doc, 0).left),
                static_cast<float>(c.want_left), 2.0f)
        << c.mods;
    ASSERT_TRUE(velm_doc::doc_undo(*app.session.doc->doc));
    relayout_and_refresh(app);
    relayout();
  }
}

TEST_F(ChromeRuler, DraggingAColumnOrRowEdgeSetsItsSizeAsOneEdit) {
  const auto first = velm_doc::insert_table_at(*app.session.doc->doc, 0, 0, false,
                                               velm_doc::NewTableSpec{2, 2, 8640, false});
  ASSERT_TRUE(first.has_value());
  // The caret goes into the new table's first cell so that the rulers have a table whose edges
  // they can show.
  app.session.doc->caret = velm_doc::TextPos{*first, 0};
  app.session.doc->selection = doc_state::TextSelection{};
  relayout_and_refresh(app);
  relayout();
  const auto path = velm_doc::cell_of_para(*app.session.doc->doc, *first);
  ASSERT_TRUE(path && !path->empty());
  const velm_doc::NodeRef table = path->front().table;
  // A column's width is its grid column's; a row's height shows on the
  // vertical ruler.
  const auto size_of = [&](RulerHandleKind kind, std::size_t index) -> float {
    if (kind == RulerHandleKind::Col) {
      const auto widths = velm_doc::grid_widths(*app.session.doc->doc, table);
      return widths && index < widths->size() ? static_cast<float>((*widths)[index]) : -1.0f;
    }
    const std::optional<ui::RulerGeometry> g = ruler_geometry(app, view);
    if (!g || !g->table) return -1.0f;
    for (const ui::RulerEdge& e : g->table->rows) {
      if (e.index == index) return e.to - e.from;
    }
    return -1.0f;
  };
  struct Case {
    HandleDrag drag;
    float grow;  // twips the column or row grows by
  };
  const Case cases[] = {
      {{RulerHandleKind::Col, 0, 720.0f, 0.0f}, 720.0f},
      {{RulerHandleKind::Col, 1, -1440.0f, 0.0f}, -1440.0f},
      {{RulerHandleKind::Row, 0, 0.0f, 720.0f}, 720.0f},
  };
  for (const Case& c : cases) {
    const std::string name = dozu_du::widget_id_text(WidgetId::ruler_handle({c.drag.kind, c.drag.index}));
    const float size = size_of(c.drag.kind, c.drag.index);
    ASSERT_GT(size, 0.0f) << name;
    const float zoom = geometry().zoom;
    const auto [x, y] = centre(WidgetId::ruler_handle({c.drag.kind, c.drag.index}));
    ASSERT_TRUE(chrome_press(app, x, y, false)) << name;
    ASSERT_TRUE(session().ruler_drag.has_value()) << name;
    move_to(x + c.drag.dx * zoom, y + c.drag.dy * zoom);
    chrome_release(app, x + c.drag.dx * zoom, y + c.drag.dy * zoom);
    relayout();
    // The edge lands on the ruler's nearest tick (an eighth of an inch).
    EXPECT_NEAR(size_of(c.drag.kind, c.drag.index), size + c.grow, 90.0f) << name;
    EXPECT_EQ(app.session.doc->caret.para, *first) << name << ": the caret stays in its cell";
    // One undo step takes the drag back and leaves the table.
    EXPECT_TRUE(velm_doc::doc_undo(*app.session.doc->doc)) << name;
    relayout_and_refresh(app);
    relayout();
    // Also proves that the undo stopped at the drag: had it taken the table away too, the size
    // would read -1.
    EXPECT_NEAR(size_of(c.drag.kind, c.drag.index), size, 0.5f) << name;
  }
}

TEST_F(ChromeRuler, CursorClassesOverEachRegion) {
  window->cursors.clear();
  struct Case {
    WidgetId id;
    CursorClass want;
  };
  // The left sidebar is shown so that its splitter has a region to aim at.
  session().left.visible = true;
  relayout();
  const Case cases[] = {
      {WidgetId::ruler_handle({RulerHandleKind::LeftIndent, 0}), CursorClass::ColResize},
      {WidgetId::ruler_handle({RulerHandleKind::MarginR, 0}), CursorClass::ColResize},
      {WidgetId::ruler_handle({RulerHandleKind::MarginT, 0}), CursorClass::RowResize},
      {WidgetId::splitter(dozu_du::Side::Left), CursorClass::ColResize},
      {WidgetId::plain(WidgetKind::RulerH), CursorClass::Default},
      {WidgetId::tool(dozu_du::ToolId::Bold), CursorClass::Default},
  };
  for (const Case& c : cases) {
    const auto [x, y] = centre(c.id);
    move_to(x, y);
    EXPECT_EQ(cursor_class(app), c.want) << dozu_du::widget_id_text(c.id);
  }
  // The window hears of changes only.
  const std::vector<std::uint8_t> want = {1, 2, 1, 0};
  EXPECT_EQ(window->cursors, want);
}

TEST_F(ChromeRuler, ThePointerOverACheckBoxIsAHand) {
  ASSERT_TRUE(velm_doc::insert_checkbox(*app.session.doc->doc, 1));
  relayout_and_refresh(app);
  relayout();
  // Both pointers refer into the document's layout, so nothing after the search may lay the
  // document out again while they are in use.
  const velm_layout::LineBox* line = nullptr;
  const velm_layout::RunBox* box = nullptr;
  for (const velm_layout::LineBox& l : app.session.doc->layout.lines) {
    for (const velm_layout::RunBox& r : l.runs) {
      // The null test keeps the first check box found, since the loops run on to the end.
      if (r.checkbox != velm_layout::CheckBoxState::NotACheckBox && box == nullptr) {
        line = &l;
        box = &r;
      }
    }
  }
  ASSERT_NE(box, nullptr) << "the check box is laid out";
  // The view of the last painted frame, as a redraw leaves it.
  app.frame.last_frame = LastFrame{view, {0, 0, 1200, 800}};
  const ui::RulerGeometry g = geometry();
  ASSERT_FALSE(g.pages.empty());
  // The box is treated as a square standing on the text baseline: its width w is also its height,
  // so it reaches from bottom - w down to bottom.
  const float bottom = line->top + line->baseline;
  const auto window_x = [&](float twips) { return g.page_left + twips * g.zoom; };
  // Uses the first page's top edge, so the check box has to be on that page.
  const auto window_y = [&](float twips) { return g.pages.front().y + twips * g.zoom; };
  struct Case {
    const char* where;
    float x;  // twips on the page
    float y;
    CursorClass want;
  };
  const float w = box->width;
  // Offsets divided by the zoom are screen pixels: 3 * 20 / zoom lies 60 pixels to the right of
  // the box and 3 / zoom lies 3 pixels above it. The plain 1 at the corner is one twip, just
  // inside.
  const Case cases[] = {
      {"the box's middle", box->x + w / 2, bottom - w / 2, CursorClass::Pointer},
      {"its top-left corner", box->x + 1, bottom - w + 1, CursorClass::Pointer},
      {"right of it, over the text", box->x + w + 3 * 20 / g.zoom, bottom - w / 2, CursorClass::Default},
      {"above it", box->x + w / 2, bottom - w - 3 / g.zoom, CursorClass::Default},
      {"the box's middle again", box->x + w / 2, bottom - w / 2, CursorClass::Pointer},
  };
  window->cursors.clear();
  for (const Case& c : cases) {
    move_to(window_x(c.x), window_y(c.y));
    EXPECT_EQ(cursor_class(app), c.want) << c.where;
  }
  // Five moves, three changes: the corner keeps the hand (3) from the middle, and the point above
  // keeps the default (0) from the text.
  const std::vector<std::uint8_t> want = {3, 0, 3};
  EXPECT_EQ(window->cursors, want);
}

TEST_F(ChromeRuler, TheSidebarsStartAtTheirStoredWidths) {
  struct Case {
    // Nothing stored is not the same as a stored 0: the first gives the default of 280, while 0 is
    // a width below the minimum and is raised to 200.
    std::optional<std::uint32_t> left;
    std::optional<std::uint32_t> right;
    float want_left;
    float want_right;
  };
  // None stored gives 280; below 200 is raised to 200.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 280.0f, 280.0f},
      {100, 350, 200.0f, 350.0f},
      {200, 0, 200.0f, 200.0f},
  };
  for (const Case& c : cases) {
    // Starts from what is already saved, so only the two widths differ from case to case.
    settings::Settings stored = settings::load_ui_settings();
    stored.sidebar_left_px = c.left;
    stored.sidebar_right_px = c.right;
    settings::settings_json(stored);
    // A fresh state stands for a program start. The fixture's own app was built before these
    // widths were stored, so it cannot show them.
    const std::unique_ptr<AppState> started = app_state_new(false, false, Instant{});
    EXPECT_EQ(chrome_session(started->chrome, started->prefs).left.width, c.want_left) << c.left.value_or(0);
    EXPECT_EQ(chrome_session(started->chrome, started->prefs).right.width, c.want_right)
        << c.right.value_or(0);
    // The file keeps what was stored until a splitter drag ends.
    EXPECT_EQ(settings::load_ui_settings().sidebar_left_px, c.left);
  }
  // A splitter drag saves both widths; the next start reads them back.
  session().left.visible = true;
  relayout();
  const auto [x, y] = centre(WidgetId::splitter(dozu_du::Side::Left));
  ASSERT_TRUE(chrome_press(app, x, y, false));
  move_to(x + 60.0f, y);
  chrome_release(app, x + 60.0f, y);
  const float dragged = session().left.width;
  // Above the minimum, so the next start has no reason to raise the saved width and the comparison
  // below is exact.
  EXPECT_GT(dragged, 200.0f);
  const std::unique_ptr<AppState> next = app_state_new(false, false, Instant{});
  // Widths are saved as whole pixels, so 340.5 would come back as 340.
  EXPECT_EQ(chrome_session(next->chrome, next->prefs).left.width, std::floor(dragged));
  // The last case had stored 0 for the right side. Reading 280 shows that dragging the left
  // splitter also wrote this session's right width.
  EXPECT_EQ(chrome_session(next->chrome, next->prefs).right.width, 280.0f);
}

TEST_F(ChromeRuler, APressOnADialogFieldTakesTheKeyboard) {
  app.chrome.ui.para_dialog = ui::para_options_group({1.0, 0.0, 0.0, 0.0}, '.');
  relayout();
  // Tab had moved the keyboard to OK.
  app.chrome.ui.focus = WidgetId::plain(WidgetKind::ParaDialogOk);
  const auto [x, y] = centre(WidgetId::indexed(WidgetKind::ParaDialogField, 2));
  EXPECT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(app.chrome.ui.para_dialog.has_value());
  EXPECT_EQ(app.chrome.ui.para_dialog->focused, 2u);
  // Two records of the focus must agree: the dialog's own field number and the chrome's focused
  // widget, which still pointed at OK before the press.
  EXPECT_EQ(app.chrome.ui.focus, WidgetId::indexed(WidgetKind::ParaDialogField, 2));
  // A press outside every region is the dialog's and does nothing.
  EXPECT_TRUE(chrome_press(app, 1, 799, false));
  EXPECT_TRUE(app.chrome.ui.para_dialog.has_value());
}

// Builds a result list long enough to scroll: 10 pages of 8 hits. Hits are numbered g * 8 + r, so
// the sixth on page 3 is 2 * 8 + 5 = 21, and the total has to match the 80 rows.
ui::FindPanelState many_results() {
  ui::FindPanelState panel;
  panel.query.needle = "the";
  ui::FindGroups groups;
  for (std::uint32_t g = 0; g < 10; ++g) {
    ui::FindResultGroup group;
    group.page = g + 1;
    for (std::uint32_t r = 0; r < 8; ++r)
      group.rows.push_back({"before ", "the", " after", g * 8 + r, false});
    groups.push_back(std::move(group));
  }
  panel.groups = std::make_shared<const ui::FindGroups>(std::move(groups));
  panel.total = 80;
  return panel;
}

TEST_F(ChromeRuler, TheFindListsBarPagesAndDragsTheListNotTheDocument) {
  session().left.visible = true;
  // Results are put straight into the panel, so no search runs and the list's length does not
  // depend on the document.
  find_panel(app.chrome).view = many_results();
  relayout();
  std::optional<dozu_du::Rect> list;
  for (const auto& [kind, rect] : session().frame.scroll_areas) {
    if (kind == dozu_du::ScrollId::FindResults) list = rect;
  }
  ASSERT_TRUE(list.has_value());
  std::optional<dozu_du::Rect> thumb;
  for (const dozu_du::ScrollThumb& t : session().frame.scroll_thumbs) {
    if (t.id == dozu_du::ScrollId::FindResults) thumb = t.thumb;
  }
  ASSERT_TRUE(thumb.has_value());
  // Five pixels inside the list's right edge, because this bar is drawn over the list.
  const float bar_x = list->x1 - 5.0f;
  const float doc_scroll = app.frame.scroll_y;
  // Below the thumb: a page down.
  ASSERT_TRUE(chrome_press(app, bar_x, list->y1 - 2.0f, false));
  // One page is the list's full height, counted from the top. The fallback of -1 makes a scroll
  // that was never set fail.
  EXPECT_FLOAT_EQ(find_panel(app.chrome).view.scroll.value_or(-1.0f), list->height());
  // Back to the top, so the thumb lies again where it was measured before the page down.
  find_panel(app.chrome).view.scroll.reset();
  relayout();
  // The thumb dragged down moves the list.
  const float top = (thumb->y0 + thumb->y1) * 0.5f;
  ASSERT_TRUE(chrome_press(app, bar_x, top, false));
  move_to(bar_x, top + 60.0f);
  EXPECT_GT(find_panel(app.chrome).view.scroll.value_or(0.0f), 0.0f);
  EXPECT_EQ(app.frame.scroll_y, doc_scroll) << "the document stays";
  chrome_release(app, bar_x, top + 60.0f);
  EXPECT_FALSE(session().scrollbar_drag.has_value());
}

TEST_F(ChromeRuler, TheDocumentBarPagesAndStopsAtTheEnds) {
  app.prefs.scroller_style = dozu_du::ScrollerStyle::Legacy;
  relayout();
  std::optional<dozu_du::Rect> area;
  for (const auto& [kind, rect] : session().frame.scroll_areas) {
    if (kind == dozu_du::ScrollId::Document) area = rect;
  }
  // Whether the document is taller than its view depends on its layout, so a document that fits is
  // skipped and not counted as a failure.
  if (!area) GTEST_SKIP() << "the document fits its view";
  float content = 0.0f;
  for (const auto& [kind, h] : session().frame.content_heights) {
    if (kind == dozu_du::ScrollId::Document) content = h;
  }
  if (!(content > area->height())) GTEST_SKIP() << "the document fits its view";
  // Legacy bars stand beside the content, so the press goes five pixels past the area's right
  // edge, not inside it as in the find list.
  const float x = area->x1 + 5.0f;
  ASSERT_TRUE(chrome_press(app, x, area->y1 - 3.0f, false));
  // A page down stops at the end: with a view of 700 and content of 1000, the scroll is min(700,
  // 300) = 300.
  EXPECT_FLOAT_EQ(app.frame.scroll_y, std::min(area->height(), content - area->height()));
  // Far more presses than the document needs, so the last ones arrive at the end and must not push
  // the scroll past it. Each layout moves the thumb to the new position before the next press.
  for (int i = 0; i < 50; ++i) {
    relayout();
    chrome_press(app, x, area->y1 - 3.0f, false);
  }
  EXPECT_FLOAT_EQ(app.frame.scroll_y, content - area->height());
}

}  // namespace
}  // namespace viewer::shell

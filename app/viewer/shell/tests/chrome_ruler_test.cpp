// Presses on the rulers, the dialogs, the sidebars and the scrollbars routed
// through the shell by the last chrome frame, and what they changed in the
// document, the settings and the view.

#include <gtest/gtest.h>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/chrome/chrome.hpp"

namespace viewer::shell {
namespace {

using dozu_du::RulerHandleKind;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

std::optional<dozu_du::Rect> region_of(const ChromeSession& session, const WidgetId& id) {
  for (const dozu_du::HitRegion& r : session.frame.regions) {
    if (r.id == id) return r.rect;
  }
  return std::nullopt;
}

struct ChromeRuler : velm_test_support::TempHomeTest {
  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app.window = window;
    open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
    ASSERT_NE(app.doc, nullptr);
    ASSERT_TRUE(app.doc->editable());
    app.ruler_unit = settings::RulerUnit::Inch;
    relayout();
  }
  void relayout() { view = layout_window_chrome(app, {0, 0, 1200, 800}); }
  ChromeSession& session() { return chrome_session(app); }
  std::pair<float, float> centre(const WidgetId& id) {
    const std::optional<dozu_du::Rect> r = region_of(session(), id);
    EXPECT_TRUE(r.has_value()) << dozu_du::widget_id_text(id);
    if (!r) return {-1.0f, -1.0f};
    return {(r->x0 + r->x1) * 0.5f, (r->y0 + r->y1) * 0.5f};
  }
  void move_to(float x, float y) {
    app.pointer_x = x;
    app.pointer_y = y;
    app.pointer_inside = true;
    chrome_pointer_moved(app);
  }
  ui::RulerGeometry geometry() {
    const std::optional<ui::RulerGeometry> g = ruler_geometry(app, view);
    EXPECT_TRUE(g.has_value());
    return g.value_or(ui::RulerGeometry{});
  }
  std::vector<doc_state::RulerTab> tabs() {
    const auto marks = doc_state::paragraph_ruler_marks(*app.doc, app.doc->caret.para, 9026.0f);
    return marks ? marks->tabs : std::vector<doc_state::RulerTab>{};
  }
  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(1200, 800, 1.0f);
  Rect view;
};

TEST_F(ChromeRuler, TheTabKindBoxStepsThroughFiveKindsAndSavesEach) {
  const char* names[] = {"center", "right", "decimal", "bar", "left"};
  for (const char* name : names) {
    const auto [x, y] = centre(WidgetId::plain(WidgetKind::RulerTabBox));
    ASSERT_TRUE(chrome_press(app, x, y, false));
    EXPECT_EQ(settings::load_ui_settings().ruler_tab_kind, std::optional<std::string>(name));
    relayout();
  }
  EXPECT_EQ(current_tab_kind(app), ui::TabKind::Left);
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
  const Case cases[] = {{1460.0f, 1440}, {-500.0f, 0}, {width + 400.0f, static_cast<std::int32_t>(width)}};
  std::size_t count = 0;
  for (const Case& c : cases) {
    const float x = g.page_left + (ui::ruler_origin(g) + c.twips) * g.zoom;
    // Far from the last click, so each counts as a single click.
    session().ruler_clicks.reset();
    ASSERT_TRUE(chrome_press(app, x, y, false));
    relayout();
    ++count;
    const auto now = tabs();
    ASSERT_EQ(now.size(), count) << c.twips;
    const bool found = std::any_of(now.begin(), now.end(), [&](const doc_state::RulerTab& t) {
      return std::lround(t.position) == c.stop;
    });
    EXPECT_TRUE(found) << c.twips;
  }
  EXPECT_TRUE(has_unsaved_edits(*app.doc));
  // Pressing the same place again at once is a double click: the dialog
  // lists the paragraph's stops in position order.
  const float x = g.page_left + (ui::ruler_origin(g) + 1460.0f) * g.zoom;
  session().ruler_clicks.reset();
  ASSERT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(session().tabs_dialog.has_value());
  ASSERT_EQ(session().tabs_dialog->rows.size(), 3u);
  EXPECT_EQ(session().tabs_dialog->rows[0].position, 0.0f);
  EXPECT_EQ(session().tabs_dialog->rows[1].position, 1440.0f);
  EXPECT_EQ(session().tabs_dialog->selected, 0u);
  relayout();
  // The platform's press times decide, not when the presses were handled.
  session().tabs_dialog.reset();
  session().ruler_clicks.reset();
  relayout();
  ASSERT_TRUE(chrome_press(app, x, y, false, 1000));
  ASSERT_TRUE(chrome_press(app, x, y, false, 1600));
  EXPECT_FALSE(session().tabs_dialog.has_value()) << "600 ms apart: two single clicks";
  ASSERT_TRUE(chrome_press(app, x, y, false, 1700));
  ASSERT_TRUE(session().tabs_dialog.has_value());
  relayout();
  // The dialog: select the middle row, step its kind, remove the first, OK.
  const auto [rx, ry] = centre(WidgetId::indexed(WidgetKind::TabsDialogRow, 1));
  chrome_press(app, rx, ry, false);
  EXPECT_EQ(session().tabs_dialog->selected, 1u);
  confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogKind));
  EXPECT_EQ(session().tabs_dialog->rows[1].kind, ui::TabKind::Center);
  session().tabs_dialog->selected = 0;
  confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogRemove));
  confirm_dialog(app, WidgetId::plain(WidgetKind::TabsDialogOk));
  EXPECT_FALSE(session().tabs_dialog.has_value());
  const auto after = tabs();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(std::lround(after[0].position), 1440);
  EXPECT_EQ(after[0].kind, doc_state::RulerTabKind::Center);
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
  relayout();
  ASSERT_TRUE(session().frame.overlay_mark) << "the guide and its label";
  chrome_release(app, x + 1440.0f * before.zoom, y);
  relayout();
  EXPECT_FALSE(session().ruler_drag.has_value());
  const ui::RulerGeometry after = geometry();
  ASSERT_TRUE(after.marks.has_value());
  EXPECT_NEAR(after.marks->left, left + 1440.0f, 1.0f);
  EXPECT_TRUE(has_unsaved_edits(*app.doc));
}

TEST_F(ChromeRuler, CursorClassesOverEachRegion) {
  window->cursors.clear();
  struct Case {
    WidgetId id;
    CursorClass want;
  };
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

TEST_F(ChromeRuler, APressOnADialogFieldTakesTheKeyboard) {
  app.chrome.para_dialog = ui::para_options_group({1.0, 0.0, 0.0, 0.0}, '.');
  relayout();
  // Tab had moved the keyboard to OK.
  app.chrome.focus = WidgetId::plain(WidgetKind::ParaDialogOk);
  const auto [x, y] = centre(WidgetId::indexed(WidgetKind::ParaDialogField, 2));
  EXPECT_TRUE(chrome_press(app, x, y, false));
  ASSERT_TRUE(app.chrome.para_dialog.has_value());
  EXPECT_EQ(app.chrome.para_dialog->focused, 2u);
  EXPECT_EQ(app.chrome.focus, WidgetId::indexed(WidgetKind::ParaDialogField, 2));
  // A press outside every region is the dialog's and does nothing.
  EXPECT_TRUE(chrome_press(app, 1, 799, false));
  EXPECT_TRUE(app.chrome.para_dialog.has_value());
}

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
  find_panel(app).view = many_results();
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
  const float bar_x = list->x1 - 5.0f;
  const float doc_scroll = app.scroll_y;
  // Below the thumb: a page down.
  ASSERT_TRUE(chrome_press(app, bar_x, list->y1 - 2.0f, false));
  EXPECT_FLOAT_EQ(find_panel(app).view.scroll.value_or(-1.0f), list->height());
  find_panel(app).view.scroll.reset();
  relayout();
  // The thumb dragged down moves the list.
  const float top = (thumb->y0 + thumb->y1) * 0.5f;
  ASSERT_TRUE(chrome_press(app, bar_x, top, false));
  move_to(bar_x, top + 60.0f);
  EXPECT_GT(find_panel(app).view.scroll.value_or(0.0f), 0.0f);
  EXPECT_EQ(app.scroll_y, doc_scroll) << "the document stays";
  chrome_release(app, bar_x, top + 60.0f);
  EXPECT_FALSE(session().scrollbar_drag.has_value());
}

TEST_F(ChromeRuler, TheDocumentBarPagesAndStopsAtTheEnds) {
  app.scroller_style = dozu_du::ScrollerStyle::Legacy;
  relayout();
  std::optional<dozu_du::Rect> area;
  for (const auto& [kind, rect] : session().frame.scroll_areas) {
    if (kind == dozu_du::ScrollId::Document) area = rect;
  }
  if (!area) GTEST_SKIP() << "the document fits its view";
  float content = 0.0f;
  for (const auto& [kind, h] : session().frame.content_heights) {
    if (kind == dozu_du::ScrollId::Document) content = h;
  }
  if (!(content > area->height())) GTEST_SKIP() << "the document fits its view";
  const float x = area->x1 + 5.0f;
  ASSERT_TRUE(chrome_press(app, x, area->y1 - 3.0f, false));
  EXPECT_FLOAT_EQ(app.scroll_y, std::min(area->height(), content - area->height()));
  for (int i = 0; i < 50; ++i) {
    relayout();
    chrome_press(app, x, area->y1 - 3.0f, false);
  }
  EXPECT_FLOAT_EQ(app.scroll_y, content - area->height());
}

}  // namespace
}  // namespace viewer::shell

// Presses and pointer moves routed through the shell by the chrome's last
// frame: each region's centre pressed, and what it did.

#include <gtest/gtest.h>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {
namespace {

using fixed_instant::chrome_pointer_moved;
using fixed_instant::chrome_press;
using fixed_instant::layout_window_chrome;

using dozu_du::WidgetId;
using dozu_du::WidgetKind;

std::pair<float, float> centre_of(const ChromeSession& session, const WidgetId& id) {
  for (const dozu_du::HitRegion& r : session.frame.regions) {
    if (r.id == id) return {(r.rect.x0 + r.rect.x1) * 0.5f, (r.rect.y0 + r.rect.y1) * 0.5f};
  }
  ADD_FAILURE() << "no region " << dozu_du::widget_id_text(id);
  return {-1.0f, -1.0f};
}

struct ChromeApp : ::testing::Test {
  void SetUp() override {
    i18n::set_current_lang(i18n::Lang::En);
    app.window = window;
    app.doc = std::make_unique<DocState>();
    relayout();
  }
  void relayout() { view = layout_window_chrome(app, {0, 0, 1200, 800}); }
  void press(const WidgetId& id, bool right = false) {
    const auto [x, y] = centre_of(chrome_session(app), id);
    chrome_press(app, x, y, right);
    relayout();
  }
  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(1200, 800, 1.0f);
  Rect view;
};

TEST_F(ChromeApp, PagesGoInTheDocumentViewport) {
  const ui::UiState state = build_ui_state(app, 0);
  const dozu_du::Rect want =
      ui::document_viewport_rect(state, {0, 0, 1200, 800}, *chrome_session(app).painter);
  EXPECT_EQ(view, (Rect{want.x0, want.y0, want.x1, want.y1}));
  EXPECT_GT(view.y0, 0.0f);
  EXPECT_LT(view.y1, 800.0f);
}

TEST_F(ChromeApp, MenuTitlesOpenToggleAndSwitchOnHover) {
  ChromeSession& session = chrome_session(app);
  press(WidgetId::indexed(WidgetKind::MenuTop, 0));
  ASSERT_TRUE(app.chrome.menu.open.has_value());
  EXPECT_EQ(*app.chrome.menu.open, (ui::MenuPath{1, {0, 0, 0, 0}}));
  EXPECT_FALSE(dozu_du::frame_overlay_regions(session.frame).empty());
  // Resting on another title while a menu is open opens that one.
  const auto [x, y] = centre_of(session, WidgetId::indexed(WidgetKind::MenuTop, 3));
  app.pointer_x = x;
  app.pointer_y = y;
  app.pointer_inside = true;
  EXPECT_TRUE(chrome_pointer_moved(app));
  EXPECT_EQ(app.chrome.menu.open->idx[0], 3);
  EXPECT_FALSE(chrome_pointer_moved(app)) << "nothing changed";
  relayout();
  // Resting on a submenu row opens it; pressing the title again closes all.
  const auto [sx, sy] = centre_of(session, WidgetId::menu_item(ui::MenuPath{2, {3, 1, 0, 0}}));
  app.pointer_x = sx;
  app.pointer_y = sy;
  EXPECT_TRUE(chrome_pointer_moved(app));
  EXPECT_EQ(*app.chrome.menu.open, (ui::MenuPath{2, {3, 1, 0, 0}}));
  relayout();
  press(WidgetId::indexed(WidgetKind::MenuTop, 3));
  EXPECT_FALSE(app.chrome.menu.open.has_value());
}

TEST_F(ChromeApp, AMenuItemRunsItsCommandAndClosesTheMenu) {
  const float zoom_before = effective_zoom(app);
  press(WidgetId::indexed(WidgetKind::MenuTop, 5));           // View
  press(WidgetId::menu_item(ui::MenuPath{2, {5, 0, 0, 0}}));  // Zoom
  press(WidgetId::menu_item(ui::MenuPath{3, {5, 0, 0, 0}}));  // Zoom in
  EXPECT_FALSE(app.chrome.menu.open.has_value());
  EXPECT_GT(effective_zoom(app), zoom_before);
  EXPECT_FALSE(app.exit_requested);
  press(WidgetId::indexed(WidgetKind::MenuTop, 0));           // File
  press(WidgetId::menu_item(ui::MenuPath{2, {0, 5, 0, 0}}));  // Quit
  EXPECT_TRUE(app.exit_requested);
}

TEST_F(ChromeApp, AToolbarButtonRunsItsCommandThroughTheDispatch) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.doc, nullptr);
  relayout();
  doc_state::select_whole_document(*app.doc);
  press(WidgetId::tool(dozu_du::ToolId::Bold));
  const auto marks = doc_state::selection_format_state(*app.doc);
  ASSERT_TRUE(marks.has_value());
  EXPECT_EQ(marks->bold, velm_doc::MarkState::All);
  EXPECT_TRUE(has_unsaved_edits(*app.doc));
  // The toolbar shows the selection's marks: Bold on, Italic off.
  const ui::UiState state = build_ui_state(app, 0);
  ASSERT_TRUE(state.toolbar.has_value());
  EXPECT_EQ(state.toolbar->marks[0], 0);
  EXPECT_EQ(state.toolbar->marks[1], 1);
}

TEST_F(ChromeApp, RightClickOnThePageOpensTheContextMenuAndAPressElsewhereClosesIt) {
  ChromeSession& session = chrome_session(app);
  chrome_press(app, (view.x0 + view.x1) * 0.5f, (view.y0 + view.y1) * 0.5f, true);
  relayout();
  EXPECT_TRUE(session.context_menu.open);
  EXPECT_FALSE(dozu_du::frame_overlay_commands(session.frame).empty())
      << "drawn, its rows disabled in a read-only document";
  chrome_press(app, view.x0 + 5, view.y1 - 5, false);
  relayout();
  EXPECT_FALSE(session.context_menu.open);
  // A right click on the menu bar opens nothing.
  chrome_press(app, 5, 5, true);
  EXPECT_FALSE(session.context_menu.open);
}

TEST_F(ChromeApp, TooltipTargetAfterTheRestUntilAPress) {
  ChromeSession& session = chrome_session(app);
  const auto [x, y] = centre_of(session, WidgetId::tool(dozu_du::ToolId::Bold));
  app.pointer_x = x;
  app.pointer_y = y;
  app.pointer_inside = true;
  ASSERT_TRUE(chrome_pointer_moved(app));
  const Instant since = session.hovered_since;
  EXPECT_FALSE(build_ui_state(app, 0, since + std::chrono::milliseconds(499)).tooltip_target);
  ASSERT_EQ(tooltip_due_at(app, since), since + kTooltipRest) << "the idle turn wakes for it";
  EXPECT_EQ(build_ui_state(app, 0, since + kTooltipRest).tooltip_target,
            WidgetId::tool(dozu_du::ToolId::Bold));
  EXPECT_FALSE(tooltip_due_at(app, since + kTooltipRest));
  // A press hides it while the pointer stays on the same element.
  chrome_press(app, x, y, false);
  EXPECT_FALSE(build_ui_state(app, 0, since + std::chrono::seconds(5)).tooltip_target);
  EXPECT_FALSE(tooltip_due_at(app, since));
}

TEST_F(ChromeApp, TheStyleBoxNamesAHeadingByItsLevel) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.doc, nullptr);
  const auto style_of = [&] {
    const ui::UiState state = build_ui_state(app, 0, Instant{});
    return state.toolbar ? std::optional<ui::ToolbarState>(*state.toolbar) : std::nullopt;
  };
  const auto plain = style_of();
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->heading);
  velm_doc::ParaPropsEdit heading;
  heading.style_edit = velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Heading, 2};
  ASSERT_TRUE(doc_state::apply_para_format_to_selection(*app.doc, heading));
  const auto styled = style_of();
  ASSERT_TRUE(styled.has_value());
  EXPECT_TRUE(styled->heading);
  EXPECT_EQ(styled->heading_level, 2);
  ASSERT_TRUE(styled->style_name.has_value());
  EXPECT_EQ(ui::heading_style_label(styled->heading_level, i18n::Lang::En), "Heading 2");
}

}  // namespace
}  // namespace viewer::shell

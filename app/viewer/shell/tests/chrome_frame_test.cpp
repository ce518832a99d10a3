// Presses and pointer moves routed through the shell by the chrome's last
// frame: each region's centre pressed, and what it did.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include <fmt/format.h>
#include <velm_test_support/temp_home.hpp>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/combo_apply.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_events.hpp"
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
    app.frame.window = window;
    app.session.doc = std::make_unique<DocState>();
    relayout();
  }
  void relayout() { view = layout_window_chrome(app, {0, 0, 1200, 800}); }
  void press(const WidgetId& id, bool right = false) {
    const auto [x, y] = centre_of(chrome_session(app.chrome, app.prefs), id);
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
      ui::document_viewport_rect(state, {0, 0, 1200, 800}, *chrome_session(app.chrome, app.prefs).painter);
  EXPECT_EQ(view, (Rect{want.x0, want.y0, want.x1, want.y1}));
  EXPECT_GT(view.y0, 0.0f);
  EXPECT_LT(view.y1, 800.0f);
}

TEST_F(ChromeApp, MenuTitlesOpenToggleAndSwitchOnHover) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  press(WidgetId::indexed(WidgetKind::MenuTop, 0));
  ASSERT_TRUE(app.chrome.ui.menu.open.has_value());
  EXPECT_EQ(*app.chrome.ui.menu.open, (ui::MenuPath{1, {0, 0, 0, 0}}));
  EXPECT_FALSE(dozu_du::frame_overlay_regions(session.frame).empty());
  // Resting on another title while a menu is open opens that one.
  const auto [x, y] = centre_of(session, WidgetId::indexed(WidgetKind::MenuTop, 3));
  app.frame.pointer_x = x;
  app.frame.pointer_y = y;
  app.frame.pointer_inside = true;
  EXPECT_TRUE(chrome_pointer_moved(app));
  EXPECT_EQ(app.chrome.ui.menu.open->idx[0], 3);
  EXPECT_FALSE(chrome_pointer_moved(app)) << "nothing changed";
  relayout();
  // Resting on a submenu row opens it; pressing the title again closes all.
  const auto [sx, sy] = centre_of(session, WidgetId::menu_item(ui::MenuPath{2, {3, 1, 0, 0}}));
  app.frame.pointer_x = sx;
  app.frame.pointer_y = sy;
  EXPECT_TRUE(chrome_pointer_moved(app));
  EXPECT_EQ(*app.chrome.ui.menu.open, (ui::MenuPath{2, {3, 1, 0, 0}}));
  relayout();
  press(WidgetId::indexed(WidgetKind::MenuTop, 3));
  EXPECT_FALSE(app.chrome.ui.menu.open.has_value());
}

TEST_F(ChromeApp, AMenuItemRunsItsCommandAndClosesTheMenu) {
  const float zoom_before = effective_zoom(app.frame, app.session);
  press(WidgetId::indexed(WidgetKind::MenuTop, 5));           // View
  press(WidgetId::menu_item(ui::MenuPath{2, {5, 0, 0, 0}}));  // Zoom
  press(WidgetId::menu_item(ui::MenuPath{3, {5, 0, 0, 0}}));  // Zoom in
  EXPECT_FALSE(app.chrome.ui.menu.open.has_value());
  EXPECT_GT(effective_zoom(app.frame, app.session), zoom_before);
  EXPECT_FALSE(app.frame.exit_requested);
  press(WidgetId::indexed(WidgetKind::MenuTop, 0));           // File
  press(WidgetId::menu_item(ui::MenuPath{2, {0, 5, 0, 0}}));  // Quit
  EXPECT_TRUE(app.frame.exit_requested);
}

TEST_F(ChromeApp, AToolbarButtonRunsItsCommandThroughTheDispatch) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.session.doc, nullptr);
  relayout();
  doc_state::select_whole_document(*app.session.doc);
  press(WidgetId::tool(dozu_du::ToolId::Bold));
  const auto marks = doc_state::selection_format_state(*app.session.doc);
  ASSERT_TRUE(marks.has_value());
  EXPECT_EQ(marks->bold, velm_doc::MarkState::All);
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc));
  // The toolbar shows the selection's marks: Bold on, Italic off.
  const ui::UiState state = build_ui_state(app, 0);
  ASSERT_TRUE(state.toolbar.has_value());
  EXPECT_EQ(state.toolbar->marks[0], 0);
  EXPECT_EQ(state.toolbar->marks[1], 1);
}

TEST_F(ChromeApp, RightClickOnThePageOpensTheContextMenuAndAPressElsewhereClosesIt) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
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

// The document's context menu keeps the keyboard: the arrows move its
// highlight over the rows that can run, Enter runs one, Escape closes it.
TEST_F(ChromeApp, TheContextMenuTakesArrowsEnterAndEscape) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.session.doc, nullptr);
  relayout();
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const auto open_menu = [&] {
    chrome_press(app, (view.x0 + view.x1) * 0.5f, (view.y0 + view.y1) * 0.5f, true);
    relayout();
    ASSERT_TRUE(session.context_menu.open);
  };
  open_menu();
  EXPECT_TRUE(context_menu_key(app, keys::NamedKey::Escape, Instant{}));
  EXPECT_FALSE(session.context_menu.open) << "Escape closes it";
  EXPECT_FALSE(session.context_menu.highlight.has_value());
  EXPECT_FALSE(context_menu_key(app, keys::NamedKey::Escape, Instant{})) << "closed, it takes no key";

  // Without a selection Cut and Copy cannot run: Up from nothing goes to the
  // last row (insert a table), Down from there wraps past the disabled rows.
  open_menu();
  EXPECT_TRUE(context_menu_key(app, keys::NamedKey::ArrowUp, Instant{}));
  ASSERT_TRUE(session.context_menu.highlight.has_value());
  const std::size_t last = *session.context_menu.highlight;
  EXPECT_TRUE(context_menu_key(app, keys::NamedKey::Character, Instant{})) << "other keys are kept";
  EXPECT_TRUE(session.context_menu.open);
  EXPECT_TRUE(context_menu_key(app, keys::NamedKey::Enter, Instant{}));
  EXPECT_FALSE(session.context_menu.open);
  ASSERT_TRUE(app.chrome.ui.combo.open.has_value()) << "row " << last << " opens the table grid";
  EXPECT_EQ(app.chrome.ui.combo.open->combo, keys::Combo::TableSize);

  // A press on a row runs it too.
  app.chrome.ui.combo = {};
  open_menu();
  press(WidgetId::indexed(WidgetKind::ContextMenuItem, static_cast<std::uint32_t>(last)));
  EXPECT_FALSE(session.context_menu.open);
  ASSERT_TRUE(app.chrome.ui.combo.open.has_value());
  EXPECT_EQ(app.chrome.ui.combo.open->combo, keys::Combo::TableSize);

  // The window's own key and text events reach the open menu before the
  // document: Escape closes it, typed text changes nothing, the arrows and
  // Enter run a row.
  app.chrome.ui.combo = {};
  const auto key = [&](Key pressed) { on_window_event(app, KeyPressed{pressed, 0}, Instant{}); };
  open_menu();
  key(Key::Escape);
  EXPECT_FALSE(session.context_menu.open) << "Escape closes it";

  open_menu();
  on_window_event(app, TextCommitted{"x"}, Instant{});
  relayout();
  EXPECT_TRUE(session.context_menu.open) << "typed text leaves it open";
  redraw_window(app, Instant{});
  EXPECT_EQ(window->title.find("\u2022"), std::string::npos)
      << "typed text reached the document: " << window->title;
  key(Key::ArrowUp);
  key(Key::Enter);
  EXPECT_FALSE(session.context_menu.open);
  ASSERT_TRUE(app.chrome.ui.combo.open.has_value()) << "the last row opens the table grid";
  EXPECT_EQ(app.chrome.ui.combo.open->combo, keys::Combo::TableSize);
}

// Escape closes the menu bar and leaves no title highlighted, although the
// pointer still rests on the title that opened it.
TEST_F(ChromeApp, EscapeLeavesTheMenuTitleUnhighlighted) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const WidgetId file = WidgetId::indexed(WidgetKind::MenuTop, 0);
  press(file);
  session.hovered = file;
  ASSERT_TRUE(app.chrome.ui.menu.open.has_value());
  EXPECT_TRUE(menu_key(app, keys::NamedKey::Escape, Instant{}));
  relayout();
  EXPECT_FALSE(app.chrome.ui.menu.open.has_value());
  dozu_du::Rect title{};
  for (const dozu_du::HitRegion& r : session.frame.regions)
    if (r.id == file) title = r.rect;
  for (const dozu_du::DrawCmd& command : session.frame.commands) {
    const auto* fill = std::get_if<dozu_du::cmd::Rect>(&command);
    if (fill == nullptr || fill->r != title) continue;
    EXPECT_NE(fill->fill, dozu_du::ThemeToken::ElementHover);
    EXPECT_NE(fill->fill, dozu_du::ThemeToken::ElementActive);
  }
  // Moving the pointer onto the title shows its hover again.
  app.frame.pointer_inside = true;
  std::tie(app.frame.pointer_x, app.frame.pointer_y) = centre_of(session, file);
  EXPECT_TRUE(chrome_pointer_moved(app));
  EXPECT_EQ(session.hovered, file);
}

// A home of its own: applying a list style records it in the settings.
struct ChromeAppAtHome : velm_test_support::TempHomeTest {
  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app.frame.window = std::make_shared<FakeWindow>(1200, 800, 1.0f);
  }
  AppState app;
};

// The overflow list's rows run their slots: the Numbering and Bullets rows
// toggle the caret paragraph's list (the library's first style before any
// was used), the arrow rows open the libraries.
TEST_F(ChromeAppAtHome, TheOverflowRowsOfTheListButtonsRunTheirSlots) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.session.doc, nullptr);
  const auto row_of = [&](dozu_du::ToolId slot) -> std::optional<std::size_t> {
    const std::vector<std::uint8_t>& codes = chrome_session(app.chrome, app.prefs).frame.combo_codes;
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == static_cast<std::uint8_t>(slot)) return i;
    return std::nullopt;
  };
  struct Case {
    dozu_du::ToolId slot;
    std::optional<std::uint8_t> list_kind;  // 0 numbered, 1 bulleted
    std::optional<keys::Combo> opens;
  };
  const Case cases[] = {
      {dozu_du::ToolId::Numbering, 0, std::nullopt},
      {dozu_du::ToolId::Bullets, 1, std::nullopt},
      {dozu_du::ToolId::NumberingArrow, std::nullopt, keys::Combo::NumberingLib},
      {dozu_du::ToolId::BulletsArrow, std::nullopt, keys::Combo::BulletLib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.slot));
    // Narrow enough that every list button is in the overflow list.
    layout_window_chrome(app, {0, 0, 480, 800});
    const std::optional<std::size_t> row = row_of(c.slot);
    ASSERT_TRUE(row.has_value());
    execute_command(app, keys::panel::open_combo(keys::Combo::Overflow), Instant{});
    apply_combo_item(app, *row);
    if (c.opens) {
      ASSERT_TRUE(app.chrome.ui.combo.open.has_value());
      EXPECT_EQ(app.chrome.ui.combo.open->combo, *c.opens);
      app.chrome.ui.combo = {};
      continue;
    }
    const ui::UiState state = build_ui_state(app, 0);
    ASSERT_TRUE(state.toolbar.has_value());
    EXPECT_EQ(state.toolbar->list_kind, *c.list_kind);
  }
}

// The zoom the status bar shows, as the last frame painted it.
std::optional<std::string> painted_zoom(const ChromeSession& session) {
  std::optional<dozu_du::Rect> readout;
  for (const dozu_du::HitRegion& r : session.frame.regions)
    if (r.id == WidgetId::status(dozu_du::StatusId::Zoom)) readout = r.rect;
  if (!readout) return std::nullopt;
  for (const dozu_du::DrawCmd& command : session.frame.commands) {
    const auto* text = std::get_if<dozu_du::cmd::Text>(&command);
    if (text != nullptr && text->s.ends_with("%") && text->at.x >= readout->x0 && text->at.x < readout->x1)
      return text->s;
  }
  return std::nullopt;
}

// Opening a sidebar narrows the pages' view, so the fitted zoom drops; the
// redraw that opened it asks for one more, after which the readout, the
// title and the pages agree.
TEST_F(ChromeApp, TheZoomReadoutFollowsASidebarOpening) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.session.doc, nullptr);
  window->set_size(800, 700);  // narrow enough that the page is fitted below 100%
  const auto settled_zoom = [&] {
    for (int i = 0; i < 3; ++i) redraw_window(app, Instant{});
    return fmt::format("{}%", std::lround(effective_zoom(app.frame, app.session) * 100.0f));
  };
  const std::string before = settled_zoom();
  ASSERT_EQ(painted_zoom(chrome_session(app.chrome, app.prefs)), before);

  toggle_sidebar(app, dozu_du::Side::Left);
  window->redraws = 0;
  redraw_window(app, Instant{});
  EXPECT_GE(window->redraws, 1) << "the view narrowed: one more frame is asked for";
  window->redraws = 0;
  redraw_window(app, Instant{});
  EXPECT_EQ(window->redraws, 0) << "the width held still: no further frame";
  const std::string after = fmt::format("{}%", std::lround(effective_zoom(app.frame, app.session) * 100.0f));
  EXPECT_NE(after, before) << "the page is fitted to a narrower view";
  EXPECT_EQ(painted_zoom(chrome_session(app.chrome, app.prefs)), after);
  EXPECT_NE(window->title.find("· " + after), std::string::npos) << window->title;
}

TEST_F(ChromeApp, TooltipTargetAfterTheRestUntilAPress) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const auto [x, y] = centre_of(session, WidgetId::tool(dozu_du::ToolId::Bold));
  app.frame.pointer_x = x;
  app.frame.pointer_y = y;
  app.frame.pointer_inside = true;
  ASSERT_TRUE(chrome_pointer_moved(app));
  const Instant since = session.hovered_since;
  EXPECT_FALSE(build_ui_state(app, 0, since + std::chrono::milliseconds(499)).tooltip_target);
  ASSERT_EQ(tooltip_due_at(app.chrome, since), since + kTooltipRest) << "the idle turn wakes for it";
  EXPECT_EQ(build_ui_state(app, 0, since + kTooltipRest).tooltip_target,
            WidgetId::tool(dozu_du::ToolId::Bold));
  EXPECT_FALSE(tooltip_due_at(app.chrome, since + kTooltipRest));
  // A press hides it while the pointer stays on the same element.
  chrome_press(app, x, y, false);
  EXPECT_FALSE(build_ui_state(app, 0, since + std::chrono::seconds(5)).tooltip_target);
  EXPECT_FALSE(tooltip_due_at(app.chrome, since));
}

TEST_F(ChromeApp, TheStyleBoxNamesAHeadingByItsLevel) {
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/small.docx", Instant{});
  ASSERT_NE(app.session.doc, nullptr);
  const auto style_of = [&] {
    const ui::UiState state = build_ui_state(app, 0, Instant{});
    return state.toolbar ? std::optional<ui::ToolbarState>(*state.toolbar) : std::nullopt;
  };
  const auto plain = style_of();
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->heading);
  velm_doc::ParaPropsEdit heading;
  heading.style_edit = velm_doc::StyleEdit{velm_doc::StyleEdit::Kind::Heading, 2};
  ASSERT_TRUE(doc_state::apply_para_format_to_selection(*app.session.doc, heading));
  const auto styled = style_of();
  ASSERT_TRUE(styled.has_value());
  EXPECT_TRUE(styled->heading);
  EXPECT_EQ(styled->heading_level, 2);
  ASSERT_TRUE(styled->style_name.has_value());
  EXPECT_EQ(ui::heading_style_label(styled->heading_level, i18n::Lang::En), "Heading 2");
}

}  // namespace
}  // namespace viewer::shell

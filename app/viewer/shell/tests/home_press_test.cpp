// Presses and the wheel on the start screen, routed by the last painted
// frame exactly as the window routes them: the recent rows and their menu,
// the delete confirmation, the drafts, the sidebar and every preference,
// each checked on what it changed (the settings file read back).

#include "viewer/shell/home_press.hpp"
#include "chrome_at_fixed_instant.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/window_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include <app_state/recovery.hpp>
#include <app_state/state_dir.hpp>

#include "fake_window.hpp"
#include "viewer/doc_state/blank_template.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/table_theme.hpp"
#include "viewer/ui/chrome/tests/cut_texts.hpp"
#include "viewer/ui/focus.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {
namespace {

using fixed_instant::chrome_pointer_moved;
using fixed_instant::chrome_press;
using fixed_instant::layout_window_chrome;

namespace fs = std::filesystem;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

const Instant kPressNow = Instant{} + std::chrono::seconds(100);

class HomePress : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    i18n::set_current_lang(i18n::Lang::En);
    app.frame.window = window;
    app.frame.first_frame_presented = true;
    for (const char* name : {"a.docx", "b.docx", "c.docx"}) {
      fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", root_ / name);
    }
    settings::add_recent_file(root_ / "c.docx", 100);
    settings::add_recent_file(root_ / "b.docx", 200);
    settings::add_recent_file(root_ / "a.docx", 300);  // the head: row 0
    refresh_recent_files(app, kPressNow);
    relayout();
  }
  void relayout() { layout_window_chrome(app, {0, 0, 1200, 900}); }
  std::optional<std::pair<float, float>> centre_of(const WidgetId& id) {
    for (const dozu_du::HitRegion& r : chrome_session(app.chrome, app.prefs).frame.regions) {
      if (r.id == id) return std::pair{(r.rect.x0 + r.rect.x1) / 2, (r.rect.y0 + r.rect.y1) / 2};
    }
    return std::nullopt;
  }
  // Presses the element's centre as the window would; false when it is not painted.
  bool press(const WidgetId& id) {
    const auto at = centre_of(id);
    if (!at) return false;
    chrome_press(app, at->first, at->second, false);
    relayout();
    return true;
  }
  void hover(const WidgetId& id) {
    const auto at = centre_of(id);
    ASSERT_TRUE(at) << dozu_du::widget_id_text(id);
    app.frame.pointer_x = at->first;
    app.frame.pointer_y = at->second;
    app.frame.pointer_inside = true;
    chrome_pointer_moved(app);
    relayout();
  }
  // Writes a recovered draft, lists it and presses its delete button, which
  // asks first; the draft's file, or none when it could not be written or
  // its button was not painted.
  std::optional<fs::path> ask_to_delete_new_draft() {
    const auto draft = app_state::write_recovery("Old draft");
    if (!draft) return std::nullopt;
    velm_test_support::write_file(*draft, "draft bytes");
    refresh_recent_files(app, kPressNow);
    relayout();
    hover(WidgetId::indexed(WidgetKind::Recovered, 0));
    if (!press(WidgetId::indexed(WidgetKind::RecoveredDelete, 0))) return std::nullopt;
    return draft;
  }
  WidgetId menu_icon(std::uint32_t row) { return WidgetId::indexed(WidgetKind::RecentMenuIcon, row); }
  WidgetId menu_item(std::uint32_t item) { return WidgetId::indexed(WidgetKind::RecentMenuItem, item); }

  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(1200, 900, 1.0f);
};

TEST_F(HomePress, TheRecentRowMenuOpensMovesClosesAndPins) {
  ASSERT_TRUE(centre_of(WidgetId::indexed(WidgetKind::Recent, 2)));
  hover(WidgetId::indexed(WidgetKind::Recent, 1));
  ASSERT_TRUE(press(menu_icon(1)));
  EXPECT_EQ(app.chrome.ui.recent_menu, 1);
  // Its own button closes it.
  hover(menu_icon(1));
  ASSERT_TRUE(press(menu_icon(1)));
  EXPECT_FALSE(app.chrome.ui.recent_menu);
  // Another row's button moves it (a row above: the menu hangs below).
  hover(WidgetId::indexed(WidgetKind::Recent, 2));
  ASSERT_TRUE(press(menu_icon(2)));
  EXPECT_EQ(app.chrome.ui.recent_menu, 2);
  hover(WidgetId::indexed(WidgetKind::Recent, 1));
  ASSERT_TRUE(press(menu_icon(1)));
  EXPECT_EQ(app.chrome.ui.recent_menu, 1);
  // Share keeps it open and does nothing else.
  ASSERT_TRUE(press(menu_item(1)));
  EXPECT_EQ(app.chrome.ui.recent_menu, 1);
  // Pin: stored in the settings, and the pinned row comes first.
  ASSERT_TRUE(press(menu_item(0)));
  EXPECT_FALSE(app.chrome.ui.recent_menu);
  const auto entries = settings::load_ui_settings().recent;
  const auto pinned = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.pinned; });
  ASSERT_NE(pinned, entries.end());
  EXPECT_EQ(fs::path(pinned->path).filename(), "b.docx");
  EXPECT_EQ(app.chrome.home->recent.front().name, "b.docx");
  EXPECT_TRUE(app.chrome.home->recent.front().pinned);
  // A press outside every region closes an open menu and is taken; with no
  // menu open the same press is not the start screen's.
  hover(WidgetId::indexed(WidgetKind::Recent, 0));
  ASSERT_TRUE(press(menu_icon(0)));
  EXPECT_TRUE(recent_menu_press(app, 1199, 899, kPressNow));
  EXPECT_FALSE(app.chrome.ui.recent_menu);
  EXPECT_FALSE(recent_menu_press(app, 1199, 899, kPressNow));
}

TEST_F(HomePress, DeleteAsksFirstAndCancelKeepsTheFile) {
  hover(WidgetId::indexed(WidgetKind::Recent, 0));
  ASSERT_TRUE(press(menu_icon(0)));
  ASSERT_TRUE(press(menu_item(4)));
  ASSERT_TRUE(app.chrome.ui.confirmation);
  EXPECT_EQ(app.chrome.ui.confirmation->kind, 1);
  EXPECT_EQ(app.chrome.ui.confirmation->name, "a.docx");
  // Modal: the rows under it take no press; Cancel keeps the file.
  EXPECT_FALSE(centre_of(WidgetId::indexed(WidgetKind::Template, 0)) &&
               press(WidgetId::indexed(WidgetKind::Template, 0)) && app.session.doc);
  ASSERT_TRUE(press(WidgetId::plain(WidgetKind::ConfirmCancel)));
  EXPECT_FALSE(app.chrome.ui.confirmation);
  EXPECT_TRUE(fs::exists(root_ / "a.docx"));
  EXPECT_EQ(app.chrome.home->recent.size(), 3u);
  // A draft's delete button asks too; OK deletes the draft for good. (The
  // trash itself is the start screen's own test: GIO reads XDG_DATA_HOME
  // once per process.)
  const auto draft = ask_to_delete_new_draft();
  ASSERT_TRUE(draft) << "no draft written, or its delete button not painted";
  ASSERT_TRUE(app.chrome.ui.confirmation);
  EXPECT_EQ(app.chrome.ui.confirmation->kind, 2);
  ASSERT_TRUE(press(WidgetId::plain(WidgetKind::ConfirmOk)));
  EXPECT_FALSE(app.chrome.ui.confirmation);
  EXPECT_FALSE(fs::exists(*draft));
  EXPECT_TRUE(app.chrome.home->drafts.empty());
}

TEST_F(HomePress, PinningFlipsOnlyTheFirstOfDuplicatePaths) {
  settings::Settings s = settings::load_ui_settings();
  const std::string path = (root_ / "dup.docx").string();
  s.recent = {{path, 10, false}, {path, 5, false}};
  settings::settings_json(s);
  refresh_recent_files(app, kPressNow);
  toggle_recent_pin(app, 0, path, kPressNow);
  const auto after = settings::load_ui_settings().recent;
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[0].pinned);
  EXPECT_FALSE(after[1].pinned);
  ASSERT_TRUE(app.chrome.home->recent.front().pinned);
  toggle_recent_pin(app, 0, path, kPressNow);  // the row now shows pinned: unpin
  const auto again = settings::load_ui_settings().recent;
  EXPECT_FALSE(again[0].pinned);
  EXPECT_FALSE(again[1].pinned);
}

TEST_F(HomePress, ARecentRowOpensItsFileAndAMissingOneLeavesTheList) {
  fs::remove(root_ / "b.docx");
  ASSERT_TRUE(press(WidgetId::indexed(WidgetKind::Recent, 1)));
  EXPECT_EQ(app.session.doc, nullptr);
  ASSERT_EQ(app.chrome.notices.size(), 1u);
  EXPECT_EQ(app.chrome.notices[0], i18n::strings_for(i18n::Lang::En).ui.file_missing);
  EXPECT_EQ(app.chrome.home->recent.size(), 2u);
  ASSERT_TRUE(press(WidgetId::indexed(WidgetKind::Recent, 0)));
  ASSERT_NE(app.session.doc, nullptr);
  EXPECT_EQ(app.session.doc->file_path, fs::canonical(root_ / "a.docx"));
}

TEST_F(HomePress, ADraftOpensUntitledAndKeepsItsRecoveryFile) {
  const auto draft = app_state::write_recovery("Notes");
  ASSERT_TRUE(draft);
  const auto blank = doc_state::blank_template();
  velm_test_support::write_file(*draft,
                                std::string_view(reinterpret_cast<const char*>(blank.data()), blank.size()));
  refresh_recent_files(app, kPressNow);
  relayout();
  ASSERT_EQ(app.chrome.home->drafts.size(), 1u);
  ASSERT_TRUE(press(WidgetId::indexed(WidgetKind::Recovered, 0)));
  ASSERT_NE(app.session.doc, nullptr);
  EXPECT_FALSE(app.session.doc->file_path);
  EXPECT_EQ(app.session.recovery_path, *draft);
}

TEST_F(HomePress, TheSidebarSwitchesPagesAndQueuesNew) {
  ASSERT_TRUE(press(WidgetId::nav(dozu_du::NavId::Prefs)));
  EXPECT_EQ(app.chrome.home->page, 1);
  EXPECT_TRUE(centre_of(WidgetId::pref({dozu_du::PrefKind::LangEn, {}, 0})));
  ASSERT_TRUE(press(WidgetId::nav(dozu_du::NavId::Home)));
  EXPECT_EQ(app.chrome.home->page, 0);
  ASSERT_TRUE(press(WidgetId::nav(dozu_du::NavId::New)));
  ASSERT_EQ(app.chrome.queued_commands.size(), 1u);
  EXPECT_EQ(app.chrome.queued_commands.front().command.kind, keys::CommandKind::NewDocument);
}

TEST_F(HomePress, EveryPreferenceRowChangesItsSettingAndSavesIt) {
  using dozu_du::PrefKind;
  ASSERT_TRUE(press(WidgetId::nav(dozu_du::NavId::Prefs)));
  struct Case {
    PrefKind kind;
    std::function<bool(const settings::Settings&)> saved;
  };
  const std::vector<Case> cases = {
      {PrefKind::LangVi, [](const auto& s) { return s.lang == "vi"; }},
      {PrefKind::LangEn, [](const auto& s) { return s.lang == "en"; }},
      {PrefKind::ThemeDark, [](const auto& s) { return s.theme == "dark"; }},
      {PrefKind::ThemeLight, [](const auto& s) { return s.theme == "light"; }},
      {PrefKind::ThemeSystem, [](const auto& s) { return s.theme == "system"; }},
      {PrefKind::CanvasTexture, [&](const auto& s) { return s.canvas_texture == app.prefs.canvas_texture; }},
      {PrefKind::RendererGpu, [](const auto& s) { return s.renderer == settings::RendererPref::Gpu; }},
      {PrefKind::RendererCpu, [](const auto& s) { return s.renderer == settings::RendererPref::Cpu; }},
  };
  for (const Case& c : cases) {
    const bool texture_before = app.prefs.canvas_texture;
    ASSERT_TRUE(press(WidgetId::pref({c.kind, {}, 0}))) << static_cast<int>(c.kind);
    EXPECT_TRUE(c.saved(settings::load_ui_settings())) << static_cast<int>(c.kind);
    if (c.kind == PrefKind::CanvasTexture) {
      EXPECT_NE(app.prefs.canvas_texture, texture_before);
    }
  }
  EXPECT_EQ(i18n::current_lang(), i18n::Lang::En);
  EXPECT_EQ(app.prefs.appearance, keys::Appearance::System);
  // The fields open their pickers.
  const dozu_du::DocDefaultsPick paper{dozu_du::DocDefaultsKind::Paper, 0};
  ASSERT_TRUE(press(WidgetId::pref({PrefKind::Pick, paper, 0})));
  ASSERT_TRUE(app.chrome.ui.combo.open);
  EXPECT_EQ(*app.chrome.ui.combo.open, keys::ComboKind::pref_picker(paper));
  const dozu_du::DocDefaultsPick level3{dozu_du::DocDefaultsKind::HeadingSize, 3};
  app.chrome.ui.combo = {};
  relayout();
  ASSERT_TRUE(press(WidgetId::pref({PrefKind::Pick, level3, 0})));
  EXPECT_EQ(*app.chrome.ui.combo.open, keys::ComboKind::pref_picker(level3));
}

// The preferences page in the program's own interface fonts at the default
// window's size (880 by 1000, and 880 by 880 as on a 1600 by 1000 screen)
// and wider, in both languages: no text is cut to an ellipsis or runs past
// the row it stands in, and every field still shows.
TEST_F(HomePress, ThePreferencesShowEveryTextWholeAtTheDefaultWindowSize) {
  struct Case {
    i18n::Lang lang;
    float width;
    float height;
  };
  const Case cases[] = {{i18n::Lang::En, 880, 1000}, {i18n::Lang::Vi, 880, 1000},
                        {i18n::Lang::En, 880, 880},  {i18n::Lang::Vi, 880, 880},
                        {i18n::Lang::Vi, 1100, 900}, {i18n::Lang::En, 1600, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.lang) << " " << c.width << "x" << c.height);
    i18n::set_current_lang(c.lang);
    AppState probe;
    probe.frame.window =
        std::make_shared<FakeWindow>(static_cast<int>(c.width), static_cast<int>(c.height), 1.0f);
    refresh_recent_files(probe, kPressNow);
    set_home_page(probe, 1);
    layout_window_chrome(probe, {0, 0, c.width, c.height});
    const dozu_du::Frame& frame = chrome_session(probe.chrome, probe.prefs).frame;
    std::vector<dozu_du::PrefKind> kinds;
    for (const dozu_du::HitRegion& r : frame.regions)
      if (r.id.kind() == WidgetKind::Pref) kinds.push_back(r.id.pref_id().kind);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), dozu_du::PrefKind::Pick), 9 + 6 * 3)
        << "every field shows";
    for (const auto kind : {dozu_du::PrefKind::ThemeDelete, dozu_du::PrefKind::DeriveSwatch,
                            dozu_du::PrefKind::CanvasTexture, dozu_du::PrefKind::RendererGpu})
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << static_cast<int>(kind);
    const ui::chrome_tests::FrameTexts texts = ui::chrome_tests::cut_texts(frame, chrome_painter(probe));
    EXPECT_EQ(texts.cut, std::vector<std::string>{});
    EXPECT_GT(texts.count, 30u);
  }
  i18n::set_current_lang(i18n::Lang::En);
}

TEST_F(HomePress, TheWheelTurnsTheListUnderThePointer) {
  for (int i = 0; i < 30; ++i) {
    const fs::path file = root_ / ("more" + std::to_string(i) + ".docx");
    velm_test_support::write_file(file, "x");
    settings::add_recent_file(file, 400 + i);
  }
  refresh_recent_files(app, kPressNow);
  relayout();
  hover(WidgetId::indexed(WidgetKind::Recent, 0));
  EXPECT_TRUE(scroll_home_list(app, -3.0f));
  EXPECT_EQ(app.chrome.home->recent_first, 3u);
  EXPECT_TRUE(scroll_home_list(app, 100.0f));
  EXPECT_EQ(app.chrome.home->recent_first, 0u);
  app.frame.pointer_x = 5;  // over the sidebar: not a list
  app.frame.pointer_y = 5;
  EXPECT_FALSE(scroll_home_list(app, -3.0f));
}

}  // namespace
}  // namespace viewer::shell

namespace viewer::shell {
namespace {

class HomeKeys : public HomePress {
 protected:
  void key(Key k, std::uint16_t mods = 0) {
    app.frame.modifiers = mods;
    dispatch_ui_input(app, KeyPressed{k}, kPressNow);
    app.frame.modifiers = 0;
    relayout();
  }
  std::optional<WidgetId> focused() const { return ui::focused_element(app.chrome.ui); }
  // The elements of a kind in the order the frame painted them.
  std::vector<WidgetId> painted(WidgetKind kind) {
    std::vector<WidgetId> ids;
    for (const dozu_du::HitRegion& r : chrome_session(app.chrome, app.prefs).frame.regions)
      if (r.id.kind() == kind && std::ranges::find(ids, r.id) == ids.end()) ids.push_back(r.id);
    return ids;
  }
  bool ring_painted() {
    for (const dozu_du::DrawCmd& command : chrome_session(app.chrome, app.prefs).frame.commands)
      if (std::holds_alternative<dozu_du::cmd::FocusRing>(command)) return true;
    return false;
  }
};

TEST_F(HomeKeys, TabWalksThePreferencesAndEnterPressesTheFocusedRow) {
  // The start page has no element that takes the keyboard.
  key(Key::Tab);
  EXPECT_FALSE(focused());
  ASSERT_TRUE(press(WidgetId::nav(dozu_du::NavId::Prefs)));
  const std::vector<WidgetId> rows = painted(WidgetKind::Pref);
  ASSERT_GT(rows.size(), 10u);
  key(Key::Tab);
  EXPECT_EQ(focused(), rows.front());
  EXPECT_TRUE(ring_painted()) << "the focused row is ringed";
  key(Key::Tab);
  EXPECT_EQ(focused(), rows[1]);
  key(Key::Tab, kModShift);
  key(Key::Tab, kModShift);
  EXPECT_EQ(focused(), rows.back()) << "Shift+Tab wraps from the first to the last";
  // Tab on to the Vietnamese radio; Space presses it and the file says so.
  const WidgetId vietnamese = WidgetId::pref({dozu_du::PrefKind::LangVi, {}, 0});
  for (std::size_t i = 0; i < rows.size() && focused() != vietnamese; ++i) key(Key::Tab);
  ASSERT_EQ(focused(), vietnamese);
  key(Key::Space);
  EXPECT_EQ(settings::load_ui_settings().lang, "vi");
  EXPECT_EQ(focused(), vietnamese) << "the focus stays on the row it pressed";
  // Enter on the English one.
  key(Key::Tab);
  ASSERT_EQ(focused(), (WidgetId::pref({dozu_du::PrefKind::LangEn, {}, 0})));
  key(Key::Enter);
  EXPECT_EQ(settings::load_ui_settings().lang, "en");
  // Escape leaves the focus; another Escape is not the home screen's.
  key(Key::Escape);
  EXPECT_FALSE(focused());
  EXPECT_FALSE(ring_painted());
  app.frame.modifiers = 0;
  EXPECT_FALSE(home_key_press(app, KeyPressed{Key::Escape}, kPressNow));
}

TEST_F(HomeKeys, TheConfirmationKeepsTheKeyboardUntilItCloses) {
  hover(WidgetId::indexed(WidgetKind::Recent, 0));
  ASSERT_TRUE(press(menu_icon(0)));
  ASSERT_TRUE(press(menu_item(4)));
  ASSERT_TRUE(app.chrome.ui.confirmation);
  const WidgetId ok = WidgetId::plain(WidgetKind::ConfirmOk);
  const WidgetId cancel = WidgetId::plain(WidgetKind::ConfirmCancel);
  struct Step {
    Key key;
    std::uint16_t mods;
    std::optional<WidgetId> focus;
  };
  const std::vector<Step> steps = {
      {Key::Tab, 0, ok},           {Key::Tab, 0, cancel}, {Key::Tab, 0, ok}, {Key::Tab, kModShift, cancel},
      {Key::Character, 0, cancel},  // typing is swallowed
  };
  for (const Step& step : steps) {
    key(step.key, step.mods);
    EXPECT_EQ(focused(), step.focus);
    EXPECT_TRUE(app.chrome.ui.confirmation);
  }
  key(Key::Enter);  // on Cancel
  EXPECT_FALSE(app.chrome.ui.confirmation);
  EXPECT_TRUE(fs::exists(root_ / "a.docx"));
  // Escape cancels it as well.
  hover(WidgetId::indexed(WidgetKind::Recent, 0));
  ASSERT_TRUE(press(menu_icon(0)));
  ASSERT_TRUE(press(menu_item(4)));
  key(Key::Escape);
  EXPECT_FALSE(app.chrome.ui.confirmation);
  // A draft's confirmation: Tab to OK, Enter deletes it.
  const auto draft = ask_to_delete_new_draft();
  ASSERT_TRUE(draft) << "no draft written, or its delete button not painted";
  key(Key::Tab);
  ASSERT_EQ(focused(), ok);
  key(Key::Enter);
  EXPECT_FALSE(app.chrome.ui.confirmation);
  EXPECT_FALSE(fs::exists(*draft));
}

}  // namespace
}  // namespace viewer::shell

namespace viewer::shell {
namespace {

TEST_F(HomePress, AUserThemeGoesToTheTrashThroughItsConfirmation) {
  apply_derive_preset(app, 0);
  ASSERT_LT(app.prefs.theme_index, app.prefs.themes.families.size());
  ASSERT_TRUE(app.prefs.themes.families[app.prefs.theme_index].path);
  const fs::path file = *app.prefs.themes.families[app.prefs.theme_index].path;
  const std::string name = app.prefs.themes.families[app.prefs.theme_index].display_name;
  ASSERT_TRUE(press(WidgetId::nav(dozu_du::NavId::Prefs)));
  ASSERT_TRUE(press(WidgetId::pref({dozu_du::PrefKind::ThemeDelete, {}, 0})));
  ASSERT_TRUE(app.chrome.ui.confirmation);
  EXPECT_EQ(app.chrome.ui.confirmation->kind, 3);
  EXPECT_EQ(app.chrome.ui.confirmation->name, name);
  // Cancel keeps it; OK moves it to the trash and the built-in theme returns.
  ASSERT_TRUE(press(WidgetId::plain(WidgetKind::ConfirmCancel)));
  EXPECT_TRUE(fs::exists(file));
  ASSERT_TRUE(press(WidgetId::pref({dozu_du::PrefKind::ThemeDelete, {}, 0})));
  ASSERT_TRUE(press(WidgetId::plain(WidgetKind::ConfirmOk)));
  EXPECT_FALSE(app.chrome.ui.confirmation);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(root_ / "data" / "Trash" / "files" / file.filename()));
  EXPECT_FALSE(app.prefs.themes.families[app.prefs.theme_index].path) << "a built-in theme is current again";
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_NE(app.chrome.info_toast->text.find(name), std::string::npos);
  EXPECT_EQ(settings::load_ui_settings().theme_name, app.prefs.themes.families[app.prefs.theme_index].id);
}

}  // namespace
}  // namespace viewer::shell

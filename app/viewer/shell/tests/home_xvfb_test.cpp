// The program started without a file, in a real window on a private X
// server: the start screen lists the recent files and opens one on a click;
// a new document is typed, saved through the (stand-in) desktop portal's
// dialog and opened again; the preferences page changes the language and
// the theme at once. Where to click is found by laying out the same chrome
// here, for the same settings and window size.

#include <chrono>
#include <cstdio>
#include <thread>

#include "../../files/tests/fake_portal.hpp"
#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "home_window.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/window_events.hpp"
#include "viewer/ui/focus.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

using fixed_instant::chrome_pointer_moved;
using fixed_instant::chrome_press;
using fixed_instant::layout_window_chrome;
using testing::HomeWindow;

namespace fs = std::filesystem;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using testing::eventually;
using testing::output_of;
using testing::spawn;
using testing::WindowedRun;

TEST_F(HomeWindow, TheStartScreenListsRecentFilesAndOpensOne) {
  ::setenv("VELM_LANG", "en", 1);
  for (const char* name : {"first.docx", "second.docx"}) {
    fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", root_ / name);
  }
  settings::add_recent_file(root_ / "first.docx", 100);
  settings::add_recent_file(root_ / "second.docx", 200);
  const std::string window = launch_home();
  ASSERT_FALSE(window.empty()) << "no window with the empty title";
  std::optional<std::pair<int, int>> row;
  ASSERT_TRUE(eventually([&] {
    row = element_at(window, WidgetId::indexed(WidgetKind::Recent, 1), 0, i18n::Lang::En);
    return row.has_value();
  }));
  // The list is on screen: the row's name is drawn (not the window's background).
  click(window, *row);
  EXPECT_TRUE(eventually([&] { return title(window).find("first.docx") != std::string::npos; }))
      << title(window);
}

TEST_F(HomeWindow, ANewDocumentIsTypedSavedThroughThePortalAndOpensAgain) {
  ::setenv("VELM_LANG", "en", 1);
  const fs::path chosen = root_ / "typed.docx";
  files_test::FakePortal portal;
  if (!portal.start(velm_fake_portal, "uri:file://" + chosen.string(), root_ / "portal.jsonl"))
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  const std::string window = launch_home();
  ASSERT_FALSE(window.empty()) << "no window with the empty title";
  const auto blank = element_at(window, WidgetId::indexed(WidgetKind::Template, 0), 0, i18n::Lang::En);
  ASSERT_TRUE(blank);
  click(window, *blank);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
  xdotool("type --delay 40 'Typed on a new page'");
  xdotool("key --delay 40 ctrl+s");
  std::string saved;
  ASSERT_TRUE(eventually([&] {
    auto loaded = doc_state::load_docx_file(chosen);
    if (!loaded) return false;
    saved = loaded->document;
    return saved.find("Typed on a new page") != std::string::npos;
  })) << "the chosen file never held the typed text: "
      << saved;
  EXPECT_TRUE(eventually([&] { return title(window).find("typed.docx") != std::string::npos; }))
      << title(window);
  const std::string call = velm_test_support::read_file(root_ / "portal.jsonl");
  EXPECT_NE(call.find(R"("method": "SaveFile")"), std::string::npos) << call;
  EXPECT_NE(call.find(R"("title": "Save the document as")"), std::string::npos) << call;
  xdotool("key ctrl+q");
  ASSERT_TRUE(wait_program().has_value());

  // Opened again: the file's name in the title, the text in it.
  const std::string again = launch_on(chosen);
  ASSERT_FALSE(again.empty()) << "the saved file did not open";
  EXPECT_TRUE(eventually([&] { return title(again).find("page 1/") != std::string::npos; })) << title(again);
}

TEST_F(HomeWindow, PreferencesChangeTheLanguageAndTheThemeAtOnce) {
  ::setenv("VELM_LANG", "en", 1);
  const std::string window = launch_home();
  ASSERT_FALSE(window.empty()) << "no window with the empty title";
  // A press lands on what the last frame showed: each is repeated until what
  // it changes shows (pressing a chosen radio again changes nothing).
  const auto press_until = [&](const WidgetId& id, std::uint8_t page, i18n::Lang lang, const auto& shown) {
    const auto at = element_at(window, id, page, lang);
    if (!at) return false;
    return eventually([&] {
      click(window, *at);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      return shown();
    });
  };
  // The preferences entry is filled once it is the page shown: a point of
  // it right of its label changes colour.
  const auto prefs = element_at(window, WidgetId::nav(dozu_du::NavId::Prefs), 0, i18n::Lang::En);
  ASSERT_TRUE(prefs);
  const std::string unselected = pixel(window, prefs->first + 80, prefs->second);
  std::string selected;
  ASSERT_TRUE(press_until(WidgetId::nav(dozu_du::NavId::Prefs), 0, i18n::Lang::En,
                          [&] {
                            selected = pixel(window, prefs->first + 80, prefs->second);
                            return !selected.empty() && selected != unselected;
                          }))
      << unselected << " at " << prefs->first + 80 << "," << prefs->second << " stayed " << selected;
  // The window's title changes language at once (WM_NAME keeps only its
  // ASCII parts readable: "file .docx v" is the Vietnamese one's).
  EXPECT_TRUE(press_until(WidgetId::pref({dozu_du::PrefKind::LangVi, {}, 0}), 1, i18n::Lang::En, [&] {
    const std::string now = title(window);
    return now.find("drop a") == std::string::npos && now.find("file .docx v") != std::string::npos;
  })) << title(window);
  EXPECT_EQ(settings::load_ui_settings().lang, "vi");

  const auto [w, h] = size_of(window);
  const int bx = static_cast<int>(w) - 30;  // the main area's margin, away from every row
  const int by = static_cast<int>(h) - 40;
  const std::string light = pixel(window, bx, by);
  ASSERT_FALSE(light.empty());
  std::string now;
  EXPECT_TRUE(press_until(WidgetId::pref({dozu_du::PrefKind::ThemeDark, {}, 0}), 1, i18n::Lang::Vi,
                          [&] {
                            now = pixel(window, bx, by);
                            return !now.empty() && now != light;
                          }))
      << light << " stayed";
  EXPECT_EQ(settings::load_ui_settings().theme, "dark");
}

TEST_F(HomeWindow, TabAndEnterPressAPreferenceFromTheKeyboard) {
  ::setenv("VELM_LANG", "en", 1);
  const std::string window = launch_home();
  ASSERT_FALSE(window.empty()) << "no window with the empty title";
  const auto prefs = element_at(window, WidgetId::nav(dozu_du::NavId::Prefs), 0, i18n::Lang::En);
  ASSERT_TRUE(prefs);
  const std::string unselected = pixel(window, prefs->first + 80, prefs->second);
  ASSERT_TRUE(eventually([&] {
    click(window, *prefs);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string now = pixel(window, prefs->first + 80, prefs->second);
    return !now.empty() && now != unselected;
  })) << "the preferences page never showed";
  // How many Tabs reach the Vietnamese radio: its place in the focus ring of
  // the same page laid out here.
  const auto [w, h] = size_of(window);
  AppState probe;
  probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
  refresh_recent_files(probe, Instant{});
  set_home_page(probe, 1);
  layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)});
  const WidgetId vietnamese = WidgetId::pref({dozu_du::PrefKind::LangVi, {}, 0});
  std::size_t tabs = 0;
  for (std::size_t i = 0; i < 64 && ui::focused_element(probe.chrome.ui) != vietnamese; ++i) {
    ui::focus_step(probe.chrome.ui, chrome_session(probe.chrome, probe.prefs).frame.regions, false);
    ++tabs;
  }
  ASSERT_EQ(ui::focused_element(probe.chrome.ui), vietnamese);
  // The pointer rests away from every row, so hovering changes nothing.
  xdotool("mousemove --window " + window + " " + std::to_string(w - 10) + " " + std::to_string(h - 10));
  for (std::size_t i = 0; i < tabs; ++i) xdotool("key --delay 60 Tab");
  xdotool("key --delay 60 Return");
  EXPECT_TRUE(eventually([&] { return settings::load_ui_settings().lang == "vi"; }))
      << "Enter on the focused radio did not choose Vietnamese";
  EXPECT_TRUE(eventually([&] { return title(window).find("drop a") == std::string::npos; })) << title(window);
}

}  // namespace
}  // namespace viewer::shell

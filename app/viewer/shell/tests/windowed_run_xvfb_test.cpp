// The program in a real window on a private X server: typed keys reach the
// document, scrolling and Ctrl+wheel change the view, Ctrl+Q keeps the
// unsaved edits, and the chrome (title, menus, zoom readout) shows the state.
#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/open_document.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::output_of;
using testing::spawn;
using testing::WindowedRun;

TEST_F(WindowedRun, TypingScrollingZoomAndQuitKeepingTheEdits) {
  const fs::path document = root_ / "pages.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "pages.docx", document);
  const std::string window = launch_until_first_page(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document, or its first page never showed";

  // Page Down moves the view to a later page, named in the title.
  xdotool("key --window " + window + " Next Next");
  EXPECT_TRUE(eventually([&] { return title(window).find("page 1/") == std::string::npos; }))
      << title(window);

  // Ctrl+wheel up zooms in by one step from the fitted zoom.
  const std::string before_zoom = title(window);
  xdotool("mousemove --window " + window + " 300 300");
  xdotool("keydown ctrl click 4 keyup ctrl");
  EXPECT_TRUE(eventually([&] {
    const std::string now = title(window);
    return now != before_zoom && now.find("110%") != std::string::npos;
  })) << before_zoom
      << " → " << title(window);

  // Typing goes into the document at the caret, which the view scrolls back to.
  xdotool("type --delay 30 'Typed '");
  EXPECT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);

  // Ctrl+Q quits without losing the edit: it is in a recovery copy.
  xdotool("key ctrl+q");
  const std::optional<int> code = wait_program();
  ASSERT_TRUE(code.has_value()) << "the program did not end after Ctrl+Q";
  EXPECT_EQ(*code, 0);
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(state() / "recovery")) {
    if (entry.path().extension() == ".docx") copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  auto saved = doc_state::load_docx_file(copies[0]);
  ASSERT_TRUE(saved.has_value());
  EXPECT_NE(saved->document.find("Typed Line 1 of a document"), std::string::npos);

  const std::string events = velm_test_support::read_file(state() / "events.jsonl");
  EXPECT_NE(events.find(R"("app":"velm-document","ev":"app_start")"), std::string::npos) << events;
  EXPECT_NE(
      events.find(
          R"("adapter":"cpu-present","ev":"presenter_init","kind":"cpu-present","note":"cpu_present_flag")"),
      std::string::npos)
      << events;
  EXPECT_NE(events.find(R"("editable":true,"engine_ms")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("ev":"recovery_write")"), std::string::npos) << events;
}

// Keys sent to the running program do what the key table says, checked on
// the file Ctrl+S writes: typing, Shift+arrows selecting, Ctrl+B, Ctrl+C and
// Ctrl+V through the desktop clipboard, Ctrl+Z.
TEST_F(WindowedRun, KeyTableEditsReachTheSavedFile) {
  const fs::path document = root_ / "small.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document);
  const std::string original = velm_test_support::read_file(document);
  const std::string window = launch_until_first_page(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document, or its first page never showed";
  const auto key = [&](const std::string& keys) { xdotool("key --delay 40 " + keys); };

  // "Abc " typed at the start; Home, then Shift+Right three times selects
  // "Abc", which Ctrl+B makes bold and Ctrl+C copies.
  xdotool("type --delay 40 'Abc '");
  key("Home shift+Right shift+Right shift+Right ctrl+b ctrl+c");
  // End of the line, a space, then the clipboard's text.
  key("End");
  xdotool("type --delay 40 ' '");
  key("ctrl+v");
  // A letter typed and taken back with Ctrl+Z.
  xdotool("type --delay 40 'Q'");
  key("ctrl+z");
  key("ctrl+s");

  std::string saved_main;
  ASSERT_TRUE(eventually([&] {
    const std::string now = velm_test_support::read_file(document);
    if (now == original) return false;
    auto loaded = doc_state::load_docx_file(document);
    if (!loaded) return false;
    saved_main = loaded->document;
    return saved_main.find("shell. Abc") != std::string::npos;
  })) << "the saved file never held the pasted text: "
      << saved_main;
  // The first run holds "Abc" in bold, the typed space after it plain.
  const std::size_t bold = saved_main.find("<w:b/>");
  ASSERT_NE(bold, std::string::npos) << saved_main;
  const std::size_t abc = saved_main.find(">Abc<", bold);
  ASSERT_NE(abc, std::string::npos) << saved_main;
  EXPECT_EQ(saved_main.find("<w:t", bold), saved_main.rfind("<w:t", abc))
      << "bold reaches the next text: " << saved_main;
  EXPECT_NE(saved_main.find(" Hello window shell. Abc</w:t>"), std::string::npos) << saved_main;
  EXPECT_EQ(saved_main.find('Q'), std::string::npos) << "Ctrl+Z took the letter back: " << saved_main;
  EXPECT_NE(saved_main.find("Second paragraph of the small document."), std::string::npos);

  // Saved: Ctrl+Q leaves no recovery copy behind.
  key("ctrl+q");
  const std::optional<int> code = wait_program();
  ASSERT_TRUE(code.has_value()) << "the program did not end after Ctrl+Q";
  EXPECT_EQ(*code, 0);
  const fs::path recovery = state() / "recovery";
  EXPECT_TRUE(!fs::exists(recovery) || fs::is_empty(recovery));
  const std::string events = velm_test_support::read_file(state() / "events.jsonl");
  EXPECT_NE(events.find(R"("ev":"save","file":"small.docx")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("result":"Saved")"), std::string::npos) << events;
}

// The alignment keys reach the file Ctrl+S writes: Ctrl+E centres the first
// paragraph, Ctrl+R ends the second, Ctrl+J justifies the third (Ctrl+L on
// the second first, which Ctrl+R then replaces).
TEST_F(WindowedRun, AlignmentKeysReachTheSavedFile) {
  const fs::path document = root_ / "small.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document);
  const std::string original = velm_test_support::read_file(document);
  const std::string window = launch_until_first_page(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document, or its first page never showed";
  xdotool("key --delay 40 ctrl+e Down ctrl+l ctrl+r Down ctrl+j ctrl+s");

  std::string saved_main;
  ASSERT_TRUE(eventually([&] {
    if (velm_test_support::read_file(document) == original) return false;
    auto loaded = doc_state::load_docx_file(document);
    if (!loaded) return false;
    saved_main = loaded->document;
    return true;
  })) << "Ctrl+S wrote nothing";
  // The alignment word written in the paragraph that holds `text`, before it.
  const auto jc_of = [&](std::string_view text) -> std::string {
    const std::size_t at = saved_main.find(text);
    if (at == std::string::npos) return "(no paragraph)";
    const std::size_t plain = saved_main.rfind("<w:p>", at);
    const std::size_t with_attrs = saved_main.rfind("<w:p ", at);
    std::size_t start = 0;
    if (plain != std::string::npos) start = plain;
    if (with_attrs != std::string::npos) start = std::max(start, with_attrs);
    const std::string_view head = std::string_view(saved_main).substr(start, at - start);
    constexpr std::string_view kJc = "<w:jc w:val=\"";
    const std::size_t jc = head.find(kJc);
    if (jc == std::string_view::npos) return "(none)";
    const std::size_t from = jc + kJc.size();
    return std::string(head.substr(from, head.find('"', from) - from));
  };
  EXPECT_EQ(jc_of("Hello window shell."), "center") << saved_main;
  EXPECT_EQ(jc_of("Second paragraph of the small document."), "right") << saved_main;
  EXPECT_EQ(jc_of("Third."), "both") << saved_main;
}

// The window's chrome: the title names the document, its page and zoom and
// the unsaved mark; Escape closes the document's context menu and leaves no
// menu title highlighted; the zoom readout follows a sidebar at once.
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using fixed_instant::chrome_press;
using fixed_instant::layout_window_chrome;

// Whether the title shows the unsaved mark (U+2022) right before the name,
// written out or as xprop escapes it.
bool marked(const std::string& title, const std::string& name) {
  return title.find("\u2022" + name) != std::string::npos ||
         title.find("\\342\\200\\242" + name) != std::string::npos;
}

struct Spot {
  int x = 0;
  int y = 0;
};

class ChromeWindow : public WindowedRun {
 protected:
  void SetUp() override {
    WindowedRun::SetUp();
    if (IsSkipped()) return;
    if (!velm_test_support::tool_exists("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    document_ = root_ / "small.docx";
    fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document_);
  }

  // Opens the document and waits for its first titled frame.
  std::string open_window() {
    const std::string window = launch_on(document_);
    if (window.empty()) return window;
    xdotool("windowfocus --sync " + window);
    eventually([&] { return title(window).find("page 1/") != std::string::npos; });
    return window;
  }

  // The same document laid out by the same chrome in a window of this size,
  // to find where the program paints things.
  void lay_out_like(const std::string& window, AppState& probe) {
    const auto [w, h] = size_of(window);
    probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
    open_document_tab(probe, document_.string(), Instant{});
    relayout(probe);
  }
  static void relayout(AppState& probe) {
    const auto [w, h] = probe.frame.window->inner_size();
    layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)});
  }
  static std::optional<dozu_du::Rect> region(AppState& probe, const WidgetId& id) {
    for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions)
      if (r.id == id) return r.rect;
    return std::nullopt;
  }
  static Spot centre(const dozu_du::Rect& r) {
    return {static_cast<int>((r.x0 + r.x1) / 2), static_cast<int>((r.y0 + r.y1) / 2)};
  }

  void move_to(const std::string& window, Spot at) {
    xdotool("mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  // The colour of one pixel as "#RRGGBB".
  std::string pixel(const std::string& window, Spot at) {
    const std::string text = output_of("import -window " + window + " -crop 1x1+" + std::to_string(at.x) +
                                       "+" + std::to_string(at.y) + " -depth 8 txt:- 2>/dev/null");
    const std::size_t hash = text.rfind('#');
    return hash == std::string::npos ? std::string() : text.substr(hash, 7);
  }
  // A fingerprint of the pixels of a rectangle.
  std::string pixels(const std::string& window, const dozu_du::Rect& r) {
    const auto whole = [](float v) { return std::to_string(static_cast<int>(v)); };
    return output_of("import -window " + window + " -crop " + whole(r.x1 - r.x0) + "x" + whole(r.y1 - r.y0) +
                     "+" + whole(r.x0) + "+" + whole(r.y0) + " -depth 8 rgb:- 2>/dev/null | md5sum");
  }
  // Lets the program take the events sent and draw.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

  fs::path document_;
};

// The title a window manager shows: _NET_WM_NAME, in UTF-8.
std::string shown_title(const std::string& window) {
  return output_of("xdotool getwindowname " + window + " 2>/dev/null");
}

TEST_F(ChromeWindow, TheTitleNamesTheDocumentItsPageZoomAndUnsavedMark) {
  const std::string window = open_window();
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  ASSERT_TRUE(eventually([&] { return shown_title(window).find("small.docx") != std::string::npos; }))
      << "the desktop's title: " << shown_title(window);
  const std::string first = shown_title(window);
  EXPECT_TRUE(first.starts_with("Velm Zovuze \u2014 small.docx \u00b7 page 1/1 \u00b7 ")) << first;
  EXPECT_NE(first.find("Velm Zovuze"), std::string::npos) << first;
  EXPECT_NE(first.find("small.docx"), std::string::npos) << first;
  EXPECT_NE(first.find("page 1/1"), std::string::npos) << first;
  EXPECT_NE(first.find("%"), std::string::npos) << first;
  EXPECT_FALSE(marked(first, "small.docx")) << "no unsaved mark yet: " << first;

  // An edit puts the unsaved mark before the name; saving takes it away.
  xdotool("type --delay 40 'x'");
  ASSERT_TRUE(eventually([&] { return marked(shown_title(window), "small.docx"); })) << shown_title(window);
  EXPECT_TRUE(marked(title(window), "small.docx")) << "WM_NAME says the same: " << title(window);
  xdotool("key ctrl+s");
  EXPECT_TRUE(eventually([&] { return shown_title(window) == first; }))
      << first << " → " << shown_title(window);

  const std::string events = velm_test_support::read_file(state() / "events.jsonl");
  EXPECT_NE(events.find(R"("pages":1)"), std::string::npos) << events;
}

TEST_F(ChromeWindow, EscapeClosesTheContextMenuAndLeavesNoMenuTitleHighlighted) {
  const std::string window = open_window();
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  AppState probe;
  lay_out_like(window, probe);
  const dozu_du::Rect view = chrome_session(probe.chrome, probe.prefs).frame.content_area;
  const Spot at{static_cast<int>((view.x0 + view.x1) / 2), static_cast<int>(view.y0 + 40)};

  // Where the menu's rows come: open it in the probe at the same point.
  chrome_press(probe, static_cast<float>(at.x), static_cast<float>(at.y), true);
  relayout(probe);
  const std::optional<dozu_du::Rect> last_row = [&] {
    std::optional<dozu_du::Rect> found;
    for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions)
      if (r.id.kind() == WidgetKind::ContextMenuItem) found = r.rect;
    return found;
  }();
  ASSERT_TRUE(last_row.has_value()) << "the probe's context menu has no rows";
  const Spot row_spot{static_cast<int>(last_row->x1) - 6,
                      static_cast<int>((last_row->y0 + last_row->y1) / 2)};

  move_to(window, at);
  settle();
  const std::string closed = pixel(window, row_spot);
  xdotool("click 3");
  ASSERT_TRUE(eventually([&] { return pixel(window, row_spot) != closed; })) << "no context menu drawn";
  const std::string open = pixel(window, row_spot);
  xdotool("key Escape");
  EXPECT_TRUE(eventually([&] { return pixel(window, row_spot) == closed; }))
      << "still drawn after Escape: " << pixel(window, row_spot) << " (open " << open << ")";
  // The menu kept the keys: nothing reached the document.
  EXPECT_FALSE(marked(shown_title(window), "small.docx")) << shown_title(window);

  // Up then Enter runs the last row (insert a table), which opens its grid.
  xdotool("click 3");
  ASSERT_TRUE(eventually([&] { return pixel(window, row_spot) == open; }));
  xdotool("key Up Return");
  EXPECT_TRUE(eventually([&] { return pixel(window, row_spot) != open; }));

  // The menu bar: File opens under the pointer; Escape closes it and its
  // title shows as the bar does, the pointer still resting on it.
  xdotool("key Escape");
  const std::optional<dozu_du::Rect> file = region(probe, WidgetId::indexed(WidgetKind::MenuTop, 0));
  ASSERT_TRUE(file.has_value());
  const Spot title_spot{static_cast<int>(file->x0) + 4, static_cast<int>((file->y0 + file->y1) / 2)};
  const Spot bar_spot{static_cast<int>(chrome_session(probe.chrome, probe.prefs).frame.notice_area.x1) - 8,
                      title_spot.y};
  const std::string bar = pixel(window, bar_spot);
  move_to(window, centre(*file));
  settle();
  xdotool("click 1");
  ASSERT_TRUE(eventually([&] { return pixel(window, title_spot) != bar; }))
      << "the File title shows no state";
  xdotool("key Escape");
  EXPECT_TRUE(eventually([&] { return pixel(window, title_spot) == bar; }))
      << "the title stays highlighted: " << pixel(window, title_spot) << " against the bar's " << bar;
}

TEST_F(ChromeWindow, TheZoomReadoutFollowsASidebarAtOnce) {
  const std::string window = open_window();
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  AppState probe;
  lay_out_like(window, probe);
  const std::optional<dozu_du::Rect> toggle = region(probe, WidgetId::sidebar_toggle(dozu_du::Side::Left));
  const std::optional<dozu_du::Rect> readout = region(probe, WidgetId::status(dozu_du::StatusId::Zoom));
  ASSERT_TRUE(toggle && readout);
  const dozu_du::Rect view = chrome_session(probe.chrome, probe.prefs).frame.content_area;
  const Spot page{static_cast<int>((view.x0 + view.x1) / 2), static_cast<int>((view.y0 + view.y1) / 2)};

  move_to(window, page);
  settle();
  const std::string zoom_title = title(window);
  const std::string before = pixels(window, *readout);
  // The press opens the left sidebar; nothing else moves until the pointer
  // does, so the frame after the press is what the readout shows.
  move_to(window, centre(*toggle));
  settle();
  xdotool("click 1");
  ASSERT_TRUE(eventually([&] { return title(window) != zoom_title; }))
      << "the narrower view changed no zoom in the title: " << title(window);
  settle();
  const std::string after_press = pixels(window, *readout);
  // Another frame, from a pointer move over the page.
  move_to(window, page);
  settle();
  const std::string later = pixels(window, *readout);
  EXPECT_NE(after_press, before) << "the readout kept the old zoom";
  EXPECT_EQ(after_press, later) << "the readout changed only with a later frame";

  const std::string events = velm_test_support::read_file(state() / "events.jsonl");
  EXPECT_NE(events.find(R"("ev":"presenter_init")"), std::string::npos) << events;
}

}  // namespace
}  // namespace viewer::shell

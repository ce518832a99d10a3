// The window's chrome in a real window on a private X server: the title
// names the document, its page and zoom and the unsaved mark; Escape closes
// the document's context menu and leaves no menu title highlighted; the zoom
// readout follows a sidebar at once.
#include <chrono>
#include <thread>

#include "chrome_at_fixed_instant.hpp"
#include "fake_window.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/chrome_pointer.hpp"
#include "viewer/shell/open_document.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using fixed_instant::chrome_press;
using fixed_instant::layout_window_chrome;
using testing::eventually;
using testing::output_of;
using testing::WindowedRun;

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
  AppState probe_for(const std::string& window) {
    const auto [w, h] = size_of(window);
    AppState probe;
    probe.window = std::make_shared<FakeWindow>(w, h, 1.0f);
    open_document_tab(probe, document_.string(), Instant{});
    relayout(probe);
    return probe;
  }
  static void relayout(AppState& probe) {
    const auto [w, h] = probe.window->inner_size();
    layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)});
  }
  static std::optional<dozu_du::Rect> region(AppState& probe, const WidgetId& id) {
    for (const dozu_du::HitRegion& r : chrome_session(probe).frame.regions)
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

TEST_F(ChromeWindow, TheTitleNamesTheDocumentItsPageZoomAndUnsavedMark) {
  const std::string window = open_window();
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  const std::string first = title(window);
  EXPECT_NE(first.find("Velm Zovuze"), std::string::npos) << first;
  EXPECT_NE(first.find("small.docx"), std::string::npos) << first;
  EXPECT_NE(first.find("page 1/1"), std::string::npos) << first;
  EXPECT_NE(first.find("%"), std::string::npos) << first;
  EXPECT_FALSE(marked(first, "small.docx")) << "no unsaved mark yet: " << first;

  // An edit puts the unsaved mark before the name; saving takes it away.
  xdotool("type --delay 40 'x'");
  ASSERT_TRUE(eventually([&] { return marked(title(window), "small.docx"); })) << title(window);
  xdotool("key ctrl+s");
  EXPECT_TRUE(eventually([&] { return title(window) == first; })) << first << " → " << title(window);

  const std::string events = velm_test_support::read_file(state() / "events.jsonl");
  EXPECT_NE(events.find(R"("pages":1)"), std::string::npos) << events;
}

TEST_F(ChromeWindow, EscapeClosesTheContextMenuAndLeavesNoMenuTitleHighlighted) {
  const std::string window = open_window();
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  AppState probe = probe_for(window);
  const dozu_du::Rect view = chrome_session(probe).frame.content_area;
  const Spot at{static_cast<int>((view.x0 + view.x1) / 2), static_cast<int>(view.y0 + 40)};

  // Where the menu's rows come: open it in the probe at the same point.
  chrome_press(probe, static_cast<float>(at.x), static_cast<float>(at.y), true);
  relayout(probe);
  const std::optional<dozu_du::Rect> last_row = [&] {
    std::optional<dozu_du::Rect> found;
    for (const dozu_du::HitRegion& r : chrome_session(probe).frame.regions)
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
  EXPECT_FALSE(marked(title(window), "small.docx")) << title(window);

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
  const Spot bar_spot{static_cast<int>(chrome_session(probe).frame.notice_area.x1) - 8, title_spot.y};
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
  AppState probe = probe_for(window);
  const std::optional<dozu_du::Rect> toggle = region(probe, WidgetId::sidebar_toggle(dozu_du::Side::Left));
  const std::optional<dozu_du::Rect> readout = region(probe, WidgetId::status(dozu_du::StatusId::Zoom));
  ASSERT_TRUE(toggle && readout);
  const dozu_du::Rect view = chrome_session(probe).frame.content_area;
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

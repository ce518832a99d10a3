// The ruler in a real window: the left-indent handle dragged with the mouse
// changes the paragraph's indent in the file Ctrl+S writes.
#include <thread>

#include <velm_test_support/corpus.hpp>

#include "fake_window.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/open_document.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::WindowedRun;

struct HandleSpot {
  int x = 0;
  int y = 0;
  float zoom = 1.0f;  // pixels per twip
};

// Where the left-indent handle of the caret's paragraph is painted in a
// window of this size: the same document laid out by the same chrome here.
std::optional<HandleSpot> left_indent_handle(const fs::path& file, std::uint32_t w, std::uint32_t h) {
  AppState probe;
  probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
  open_document_tab(probe, file.string(), Instant{});
  if (probe.session.doc == nullptr) return std::nullopt;
  const Rect view =
      layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)}, Instant{});
  const std::optional<ui::RulerGeometry> geometry = ruler_geometry(probe, view);
  if (!geometry) return std::nullopt;
  const auto id = dozu_du::WidgetId::ruler_handle({dozu_du::RulerHandleKind::LeftIndent, 0});
  for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions) {
    if (r.id == id) {
      return HandleSpot{static_cast<int>((r.rect.x0 + r.rect.x1) / 2),
                        static_cast<int>((r.rect.y0 + r.rect.y1) / 2), geometry->zoom};
    }
  }
  return std::nullopt;
}

// The first paragraph's left indent in twips as the saved main part has it
// (0 when it has none).
long saved_left_indent(const fs::path& file) {
  const std::optional<std::string> xml = velm_test_support::read_zip_entry(file, "word/document.xml");
  if (!xml) return -1;
  const std::size_t ind = xml->find("<w:ind ");
  if (ind == std::string::npos) return 0;
  const std::size_t end = xml->find('>', ind);
  for (const std::string_view key : {"w:left=\"", "w:start=\""}) {
    const std::size_t at = xml->find(key, ind);
    if (at != std::string::npos && at < end) return std::strtol(xml->c_str() + at + key.size(), nullptr, 10);
  }
  return 0;
}

TEST_F(WindowedRun, DraggingTheLeftIndentHandleChangesTheSavedIndent) {
  i18n::set_current_lang(i18n::Lang::En);
  const fs::path doc = root_ / "ruler.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", doc);
  ASSERT_EQ(saved_left_indent(doc), 0) << "the fixture's first paragraph starts at the margin";
  const std::string window = launch_on(doc);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  const auto [w, h] = size_of(window);
  const std::optional<HandleSpot> handle = left_indent_handle(doc, w, h);
  ASSERT_TRUE(handle) << "no left-indent handle in a " << w << "x" << h << " window";
  const std::string before = title(window);

  // An inch to the right, in a few steps as a hand would move.
  const int inch = static_cast<int>(1440.0f * handle->zoom);
  const auto at = [&](int dx) { return std::to_string(handle->x + dx) + " " + std::to_string(handle->y); };
  xdotool("mousemove --window " + window + " " + at(0));
  xdotool("mousedown 1");
  for (int step = 1; step <= 4; ++step) {
    xdotool("mousemove --window " + window + " " + at(inch * step / 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  xdotool("mouseup 1");
  ASSERT_TRUE(eventually([&] { return title(window) != before; })) << "the drag left no unsaved mark";
  xdotool("key ctrl+s");
  long indent = 0;
  ASSERT_TRUE(eventually([&] {
    indent = saved_left_indent(doc);
    return indent > 0;
  })) << "Ctrl+S wrote no indent";
  // The ruler snaps to its ticks: within an eighth of an inch of the drag.
  EXPECT_NEAR(indent, 1440, 180);
}

}  // namespace
}  // namespace viewer::shell

// The desktop's colour scheme reaches the window: with a stand-in portal on
// a private bus saying dark, a window left to match the system shows the
// dark theme; saying light, the light one. X11 itself reports nothing.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../../files/tests/fake_portal.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell::testing {
namespace {

// The brightness (0 to 255) of the window's pixel at (x, y), or -1.
int brightness_at(const std::string& window, const fs::path& shot, int x, int y) {
  if (std::system(("import -window " + window + " " + shot.string() + " >/dev/null 2>&1").c_str()) != 0)
    return -1;
  const std::string grey =
      output_of("convert " + shot.string() + " -colorspace Gray -format '%[fx:int(255*p{" +
                std::to_string(x) + "," + std::to_string(y) + "})]' info: 2>/dev/null");
  return grey.empty() ? -1 : std::atoi(grey.c_str());
}

class SystemThemeWindow : public WindowedRun {};

TEST_F(SystemThemeWindow, MatchSystemFollowsThePortalsColourScheme) {
  if (!tool_exists("import") || !tool_exists("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const fs::path document = fs::path(VELM_TEST_DATA_DIR) / "pages.docx";
  ASSERT_TRUE(fs::exists(document)) << document;
  int seen[2] = {-1, -1};
  const char* modes[2] = {"scheme:1", "scheme:2"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(modes[i]);
    files_test::FakePortal portal;
    if (!portal.start(VELM_FAKE_PORTAL, modes[i], root_ / "portal.jsonl"))
      GTEST_SKIP() << "no private session bus (dbus-run-session)";
    const std::string window = launch_on(document);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    // The menu bar's background, once the first frame is up.
    eventually([&] {
      seen[i] = brightness_at(window, root_ / "shot.png", 4, 4);
      return seen[i] >= 0 && (i == 0 ? seen[i] < 100 : seen[i] > 150);
    });
    stop(program_);
  }
  EXPECT_LT(seen[0], 100) << "a dark desktop gives the dark theme";
  EXPECT_GT(seen[1], 150) << "a light desktop gives the light theme";
}

}  // namespace
}  // namespace viewer::shell::testing

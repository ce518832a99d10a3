// The program in a real window on a private X server: typed keys reach the
// document, scrolling and Ctrl+wheel change the view, and Ctrl+Q keeps the
// unsaved edits.
#include "viewer/doc_state/load.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::output_of;
using testing::WindowedRun;

TEST_F(WindowedRun, TypingScrollingZoomAndQuitKeepingTheEdits) {
  const fs::path document = root_ / "pages.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "pages.docx", document);
  const std::string window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);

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
  for (const auto& entry : fs::directory_iterator(state() / "recovery")) copies.push_back(entry.path());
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

}  // namespace
}  // namespace viewer::shell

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
using testing::spawn;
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
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  program_ = spawn({VELM_OFFICE_BINARY, "--cpu-present", "--file", document.string()}, false);
  ASSERT_TRUE(program_.has_value());
  std::string window;
  ASSERT_TRUE(eventually([&] {
    window = output_of("xdotool search --name 'small.docx' 2>/dev/null | head -1");
    return !window.empty() || program_ended();
  }));
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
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

}  // namespace
}  // namespace viewer::shell

// The program in a real window on a private X server: typed keys reach the
// document, scrolling and Ctrl+wheel change the view, and Ctrl+Q keeps the
// unsaved edits.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "viewer/doc_state/load.hpp"

extern char** environ;

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;

std::optional<pid_t> spawn(const std::vector<std::string>& argv, bool quiet) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  return pid;
}

// A command's standard output, trailing line feed removed.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool tool_exists(const char* name) { return !output_of(std::string("command -v ") + name).empty(); }

// Polls until the predicate holds; the bound (generous: sanitizer builds on a
// busy machine start slowly) only keeps a broken run from hanging.
template <typename Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 3600; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class WindowedRun : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    if (!tool_exists("Xvfb") || !tool_exists("xdotool") || !tool_exists("xprop")) {
      GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    }
    for (int n = 90; n < 190; ++n) {
      if (fs::exists(numbered("/tmp/.X{}-lock", n)) || fs::exists(numbered("/tmp/.X11-unix/X{}", n)))
        continue;
      const std::string display = ":" + std::to_string(n);
      server_ = spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, true);
      if (!server_) break;
      const pid_t server = *server_;
      const bool up = eventually([&] {
        // A server that ended (the display was taken meanwhile) frees the next number at once.
        return fs::exists(numbered("/tmp/.X11-unix/X{}", n)) || ::waitpid(server, nullptr, WNOHANG) == server;
      });
      if (up && ::kill(server, 0) == 0 && ::waitpid(server, nullptr, WNOHANG) == 0) {
        display_ = display;
        break;
      }
      stop(server_);
    }
    if (display_.empty()) GTEST_SKIP() << "no private X server could be started";
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("VELM_LANG", "en", 1);
  }
  void TearDown() override {
    stop(program_);
    stop(server_);
    TempHomeTest::TearDown();
  }
  static std::string numbered(const char* pattern, int n) {
    std::string s(pattern);
    s.replace(s.find("{}"), 2, std::to_string(n));
    return s;
  }
  static void stop(std::optional<pid_t>& pid) {
    if (!pid) return;
    ::kill(*pid, SIGTERM);
    ::waitpid(*pid, nullptr, 0);
    pid.reset();
  }
  // Waits for the program to end by itself; its exit status.
  std::optional<int> wait_program() {
    int status = 0;
    const bool ended = eventually([&] { return ::waitpid(*program_, &status, WNOHANG) == *program_; });
    if (!ended) return std::nullopt;
    program_.reset();
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  }
  // The title as WM_NAME holds it; the checks look only at its ASCII parts.
  std::string title(const std::string& window) const {
    return output_of("xprop -id " + window + " WM_NAME 2>/dev/null");
  }
  void xdotool(const std::string& args) const {
    // Failures show in the checks that follow.
    if (std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) != 0) return;
  }

  std::optional<pid_t> server_;
  std::optional<pid_t> program_;
  std::string display_;
};

TEST_F(WindowedRun, TypingScrollingZoomAndQuitKeepingTheEdits) {
  const fs::path document = root_ / "pages.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "pages.docx", document);
  // SDL loads parts of the X client libraries with dlopen and unloads them
  // at exit, so their few kept allocations cannot even be named; leaks of
  // the program's own code are the unit tests' to find.
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  program_ = spawn({VELM_OFFICE_BINARY, "--cpu-present", "--file", document.string()}, false);
  ASSERT_TRUE(program_.has_value());
  std::string window;
  ASSERT_TRUE(eventually([&] {
    window = output_of("xdotool search --name 'pages.docx' 2>/dev/null | head -1");
    return !window.empty();
  })) << "no window titled after the document";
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
    return !window.empty();
  })) << "no window titled after the document";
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

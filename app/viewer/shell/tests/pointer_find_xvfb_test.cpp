// The mouse and the find panel in a real window on a private X server: a
// drag with the mouse selects the text Ctrl+C puts on the X clipboard, and
// Ctrl+F then typing a word highlights its hits on the pages of a document
// from the corpus.
#include <cstdlib>
#include <fstream>

#include "viewer/doc_state/load.hpp"

#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::output_of;
using testing::WindowedRun;

struct Size {
  int width = 0;
  int height = 0;
};

// The window's size from `xdotool getwindowgeometry --shell`.
Size window_size(const std::string& window) {
  const std::string geometry = output_of("xdotool getwindowgeometry --shell " + window);
  Size size;
  for (const std::string key : {"WIDTH=", "HEIGHT="}) {
    const std::size_t at = geometry.find(key);
    if (at == std::string::npos) continue;
    const int value = std::atoi(geometry.c_str() + at + key.size());
    (key == "WIDTH=" ? size.width : size.height) = value;
  }
  return size;
}

TEST_F(WindowedRun, AMouseDragSelectsTextThatCopyPutsOnTheClipboard) {
  if (!velm_test_support::tool_exists("xclip")) GTEST_SKIP() << "xclip is not installed";
  const fs::path document = root_ / "small.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document);
  const std::string window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
  const Size size = window_size(window);
  ASSERT_GT(size.width, 200);
  // Below the three short paragraphs, on the first page: the press goes to
  // the nearest line, the last one; from left of the page (right of the
  // vertical ruler) to right of it the drag covers that whole line.
  const int y = size.height * 6 / 10;
  xdotool("mousemove --window " + window + " 30 " + std::to_string(y));
  xdotool("mousedown 1");
  for (int x = 40; x < size.width - 30; x += 80) {
    xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
  }
  xdotool("mousemove --window " + window + " " + std::to_string(size.width - 30) + " " + std::to_string(y));
  xdotool("mouseup 1");
  xdotool("key --delay 40 ctrl+c");
  std::string copied;
  EXPECT_TRUE(eventually([&] {
    copied = output_of("timeout 5 xclip -o -selection clipboard 2>/dev/null");
    return copied == "Third.";
  })) << "clipboard: '"
      << copied << "'";
  xdotool("key ctrl+q");
  EXPECT_TRUE(wait_program().has_value());
}

TEST_F(WindowedRun, CtrlFAndAWordHighlightItsHitsOnACorpusDocument) {
  const fs::path document = fs::path(VELM_CORPUS_DIR) / "docx" / "poi_document_ComplexNumberedLists.docx";
  if (!fs::exists(document)) GTEST_SKIP() << "THE CORPUS IS MISSING: no " << document;
  if (!velm_test_support::tool_exists("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
  const std::string window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
  const fs::path shot = root_ / "find.png";
  // Pixels of the hit tint over white paper: (255, 229 or 230, 89 or 90).
  const auto tinted_pixels = [&] {
    const std::string capture = "import -window root " + shot.string() + " >/dev/null 2>&1";
    if (std::system(capture.c_str()) != 0) return 0;
    return std::atoi(
        output_of("convert " + shot.string() + " -depth 8 txt:- 2>/dev/null | grep -c -E '#FF(E5|E6)(59|5A)'")
            .c_str());
  };
  EXPECT_EQ(tinted_pixels(), 0) << "nothing tinted before a search";
  xdotool("key --delay 40 ctrl+f");
  xdotool("type --delay 60 Entry");
  EXPECT_TRUE(eventually([&] { return tinted_pixels() > 200; })) << "no hit tinted on the page";
  if (const char* keep = std::getenv("VELM_FIND_SHOT"))
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  // The word went into the find field, not into the document.
  EXPECT_EQ(title(window).find('*'), std::string::npos) << title(window);
  xdotool("key ctrl+q");
  const std::optional<int> code = wait_program();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(fs::exists(state() / "recovery") && !fs::is_empty(state() / "recovery"))
      << "the document was not edited";
}

// Vietnamese Telex through a real input method: "aa" shows "a" then "â" as
// pre-edits and commits "â", which one Ctrl+Z takes away whole. Runs only
// where ibus and its Unikey engine can be started on a private bus.
TEST_F(WindowedRun, TelexThroughIbusCommitsOneUndoableLetter) {
  for (const char* tool : {"dbus-run-session", "ibus-daemon", "ibus"}) {
    if (!velm_test_support::tool_exists(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path document = root_ / "ime.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document);
  const fs::path script = root_ / "telex.sh";
  const fs::path trace = root_ / "trace.log";
  {
    std::ofstream out(script);
    out << "export XMODIFIERS=@im=ibus SDL_IM_MODULE=ibus VELM_IME_DBG=1\n"
        << "ibus-daemon -dr --panel=disable >/dev/null 2>&1\n"
        << "for i in $(seq 50); do ibus engine Unikey >/dev/null 2>&1 && break; sleep 0.2; done\n"
        << "[ \"$(ibus engine)\" = Unikey ] || { echo no-engine; ibus exit; exit 0; }\n"
        << velm_test_support::libraries_kept_prefix() << "'" << VELM_OFFICE_BINARY
        << "' --cpu-present --file '" << document.string() << "' 2>'" << trace.string() << "' &\n"
        << "for i in $(seq 100); do W=$(xdotool search --name ime.docx 2>/dev/null | head -1); [ -n \"$W\" ] "
           "&& break; "
           "sleep 0.2; done\n"
        << "sleep 2; xdotool windowfocus --sync $W; ibus engine Unikey\n"
        << "xdotool key --delay 100 End; xdotool type --delay 150 ' aa'\n"
        // Each step waits for what it needs, at most 20 s: the second "a"
        // shown as "\u00e2", then the saved file differing from the bytes before.
        << "for i in $(seq 200); do grep -q 'IME-PLACE \"\u00e2\"' '" << trace.string()
        << "' && break; sleep 0.1; done\n"
        << "saved() { for i in $(seq 200); do [ \"$(cksum <'" << document.string()
        << "')\" != \"$1\" ] && break; sleep 0.1; done; }\n"
        << "B=$(cksum <'" << document.string() << "'); xdotool key --delay 200 ctrl+s; saved \"$B\"\n"
        << "cp '" << document.string() << "' '" << document.string() << ".typed'\n"
        << "B=$(cksum <'" << document.string() << "'); xdotool key --delay 200 ctrl+z ctrl+s; saved \"$B\"\n"
        << "xdotool key ctrl+q; wait\n"
        << "ibus exit >/dev/null 2>&1\n";
  }
  // Room for every step's own bound together (a busy machine starting the
  // sanitized program and ibus can use most of them); the cap only ends a hang.
  const std::string result =
      output_of("timeout 240 dbus-run-session -- sh '" + script.string() + "' 2>/dev/null");
  if (result.find("no-engine") != std::string::npos) GTEST_SKIP() << "ibus did not start its Unikey engine";
  const auto main_text = [](const fs::path& file) {
    auto loaded = doc_state::load_docx_file(file);
    return loaded ? loaded->document : std::string("<unreadable>");
  };
  const std::string typed = main_text(fs::path(document.string() + ".typed"));
  EXPECT_NE(typed.find("Hello window shell. \u00e2<"), std::string::npos) << typed;
  const std::string log = velm_test_support::read_file(trace);
  EXPECT_NE(log.find("IME-PLACE \"a\""), std::string::npos) << log;
  EXPECT_NE(log.find("IME-PLACE \"\u00e2\""), std::string::npos) << log;
  EXPECT_NE(log.find("IME-COMMIT \"\u00e2\" changed=true"), std::string::npos) << log;
  const std::string undone = main_text(document);
  EXPECT_EQ(undone.find("\u00e2"), std::string::npos) << "one Ctrl+Z takes the whole letter: " << undone;
  EXPECT_EQ(undone.find(">a<"), std::string::npos) << undone;
}

}  // namespace
}  // namespace viewer::shell

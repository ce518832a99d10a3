// Typing into a dialog in a real window on a private X server: the menus
// walked with the keyboard open the paragraph dialog, the line spacing
// typed into its first field and Enter apply to the paragraph, and the
// saved file holds the new spacing.
#include <cstdlib>

#include "viewer/doc_state/load.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::WindowedRun;

TEST_F(WindowedRun, TypingIntoTheParagraphDialogSetsTheLineSpacing) {
  const fs::path document = root_ / "dialog.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", document);
  const std::string window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
  // The File menu at the bar's left end, then Format (three menus on), its
  // Paragraph submenu (the seventh row) and its last row, the dialog.
  xdotool("mousemove --window " + window + " 18 12 click 1");
  xdotool("key --delay 80 Right Right Right Down Down Down Down Down Down Right Up Return");
  // Whatever the first field holds is replaced by the typed spacing.
  xdotool("key --delay 80 End shift+Home");
  xdotool("type --delay 80 2");
  if (const char* keep = std::getenv("VELM_DIALOG_SHOT")) {
    const std::string shot = std::string("sleep 1; import -window root '") + keep + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(shot.c_str()), 0) << "no screenshot";
  }
  xdotool("key --delay 80 Return");
  xdotool("key --delay 200 ctrl+s");
  EXPECT_TRUE(eventually([&] {
    const auto loaded = doc_state::load_docx_file(document);
    return loaded && loaded->document.find("w:line=\"480\"") != std::string::npos;
  })) << "the paragraph has no double spacing";
  const auto loaded = doc_state::load_docx_file(document);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->document.find(">2<"), std::string::npos) << "the 2 went into the dialog, not the text";
  xdotool("key ctrl+q");
  EXPECT_TRUE(wait_program().has_value());
}

}  // namespace
}  // namespace viewer::shell

// Typing near the top of a long document in a real window, then Ctrl+End:
// the last page shows the text flowed as the saved file, opened again,
// shows it. The edit lays out only the pages on screen at once; the jump to
// the end and the idle turns must lay out the rest before it is shown.
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "../../doc_state/tests/fixture.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::output_of;
using testing::WindowedRun;

// The "n/total" of the title's page part, or empty.
std::string page_part(const std::string& title) {
  const std::size_t at = title.find("page ");
  if (at == std::string::npos) return {};
  const std::size_t end = title.find_first_not_of("0123456789/", at + 5);
  return title.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// True when the title shows the last page of the document.
bool on_last_page(const std::string& title) {
  const std::string part = page_part(title);
  const std::size_t slash = part.find('/');
  return slash != std::string::npos && slash > 0 && part.substr(0, slash) == part.substr(slash + 1);
}

TEST_F(WindowedRun, TypingNearTheTopThenCtrlEndShowsTheLastPageAsTheSavedFileHasIt) {
  if (!velm_test_support::tool_exists("import") || !velm_test_support::tool_exists("compare")) {
    GTEST_SKIP() << "ImageMagick's import or compare is not installed";
  }
  doc_state_test::Package package;
  for (int i = 0; i < 220; ++i) {
    package.body += doc_state_test::para(fmt::format(
        "Paragraph {} with words enough to wrap onto a second line of the page, more or less so.", i));
  }
  const fs::path document = root_ / "long.docx";
  {
    const auto bytes = package.bytes();
    std::ofstream out(document, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto shot = [&](const fs::path& file) {
    return std::system(("import -window root " + file.string() + " >/dev/null 2>&1").c_str()) == 0;
  };
  const auto show_end = [&](const std::string& window, std::string& pages) {
    xdotool("key --delay 60 ctrl+End");
    // One reading of the title per look: it changes while keys are still
    // being taken, and two readings may see two titles.
    EXPECT_TRUE(eventually([&] {
      const std::string now = title(window);
      pages = page_part(now);
      return on_last_page(now);
    })) << title(window);
  };
  // A picture of the screen once it has stopped changing (a caret blink
  // aside): a loaded machine may paint the frame after the title changed.
  const auto settled_shot = [&](const fs::path& file) {
    const fs::path previous = root_ / ("previous-" + file.filename().string());
    if (!shot(previous)) return false;
    return eventually([&] {
      if (!shot(file)) return false;
      const std::string differing =
          output_of("compare -metric AE " + previous.string() + " " + file.string() + " null: 2>&1");
      fs::copy_file(file, previous, fs::copy_options::overwrite_existing);
      return std::atof(differing.c_str()) < 200.0;
    });
  };

  std::string window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "no window titled after the document";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
  // Several lines gained in the first paragraph move every page break after it.
  std::string typed;
  for (int i = 0; i < 9; ++i) typed += "gained words on the first page, ";
  xdotool("type --delay 8 '" + typed + "'");
  std::string edited_pages;
  show_end(window, edited_pages);
  const fs::path edited = root_ / "edited-end.png";
  ASSERT_TRUE(settled_shot(edited));
  const std::string before_save = velm_test_support::read_file(document);
  xdotool("key --delay 60 ctrl+s");
  ASSERT_TRUE(eventually([&] { return velm_test_support::read_file(document) != before_save; }))
      << "the document was not saved";
  xdotool("key ctrl+q");
  ASSERT_TRUE(wait_program().has_value());

  window = launch_on(document);
  ASSERT_FALSE(window.empty()) << "the saved document did not open";
  xdotool("windowfocus --sync " + window);
  ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }))
      << title(window);
  std::string reopened_pages;
  show_end(window, reopened_pages);
  EXPECT_EQ(edited_pages, reopened_pages) << "the page count after the edit differs from the saved file's";
  const fs::path reopened = root_ / "reopened-end.png";
  ASSERT_TRUE(settled_shot(reopened));
  if (const char* keep = std::getenv("VELM_STALE_SHOT")) {
    fs::copy_file(edited, std::string(keep) + "-edited.png", fs::copy_options::overwrite_existing);
    fs::copy_file(reopened, std::string(keep) + "-reopened.png", fs::copy_options::overwrite_existing);
  }
  // The caret blinks: its few pixels may differ; a page whose lines stand
  // elsewhere differs in thousands.
  // The window less its status bar, which shows the unsaved mark only in
  // the edited run.
  const std::string geometry = output_of("xdotool getwindowgeometry --shell " + window);
  const auto number = [&](std::string_view key) {
    const std::size_t at = geometry.find(key);
    return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size());
  };
  const int width = number("WIDTH=");
  const int height = number("HEIGHT=");
  ASSERT_GT(height, 200);
  const auto cropped = [&](const fs::path& file) {
    const fs::path out = root_ / ("cropped-" + file.filename().string());
    const std::string command =
        fmt::format("convert {} -crop {}x{}+{}+{} +repage {} >/dev/null 2>&1", file.string(), width,
                    height - 40, number("\nX="), number("\nY="), out.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out.string();
  };
  const std::string differing =
      output_of("compare -metric AE " + cropped(edited) + " " + cropped(reopened) + " null: 2>&1");
  EXPECT_LT(std::atof(differing.c_str()), 200.0) << "pixels differing: " << differing;
  xdotool("key ctrl+q");
  EXPECT_TRUE(wait_program().has_value());
}

}  // namespace
}  // namespace viewer::shell

// A workbook in a real window: typing into a cell, Enter and Ctrl+S write a
// file that another spreadsheet program reads back with the new value, and
// every part the edit did not touch stays byte for byte.
#include <cairo.h>

#include <cstdio>
#include <optional>
#include <thread>

#include <velm_test_support/corpus.hpp>
#include <velm_test_support/package.hpp>

#include "fake_window.hpp"
#include "sheet_probe.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::output_of;
using testing::tool_exists;
using testing::WindowedRun;

// The raw (stored or compressed) bytes of an entry, as they lie in the file.
std::string raw_entry(const velm_opc::ZipArchive& archive, const velm_opc::ZipEntry& entry) {
  return std::string(archive.bytes.begin() + static_cast<std::ptrdiff_t>(entry.data_start),
                     archive.bytes.begin() + static_cast<std::ptrdiff_t>(entry.data_end));
}

// A copy of a corpus workbook in the test's folder, open in the program's
// window and focused; the test is skipped without the corpus.
class WorkbookWindow : public WindowedRun {
 protected:
  void SetUp() override {
    WindowedRun::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto found = velm_test_support::corpus_file("xlsx", "merge_range05.xlsx");
    if (!found) {
      if (found.error().folder_absent) GTEST_SKIP() << found.error().text;
      FAIL() << found.error().text;
    }
    source_ = *found;
    book_ = root_ / "book.xlsx";
    fs::copy_file(source_, book_);
    before_bytes_ = velm_test_support::read_file(book_);
    window_ = launch_on(book_);
    ASSERT_FALSE(window_.empty()) << "no window titled after the workbook";
    xdotool("windowfocus --sync " + window_);
  }

  // Presses Ctrl+S and reads the workbook back once its bytes changed;
  // none when nothing was written or it does not open.
  std::optional<sheet::WorkbookLoad> save_and_read_back() {
    xdotool("key ctrl+s");
    if (!eventually([&] { return velm_test_support::read_file(book_) != before_bytes_; }))
      return std::nullopt;
    auto bytes = doc_state::read_package_file(book_);
    if (!bytes) return std::nullopt;
    auto load = sheet::open_workbook_session(std::move(*bytes), 46369);
    if (!load) return std::nullopt;
    return std::move(*load);
  }

  fs::path source_;
  fs::path book_;
  std::string before_bytes_;  // the copy as it was before the program saw it
  std::string window_;
};

TEST_F(WorkbookWindow, TypingEnterAndSaveReadBackByAnotherProgram) {
  const fs::path& book = book_;
  const std::string& before_bytes = before_bytes_;
  const std::string& window = window_;
  const fs::path& source = source_;
  EXPECT_NE(title(window).find("Sheet1"), std::string::npos) << title(window);
  const std::string saved_title = title(window);

  // English interface: "." is the decimal mark.
  xdotool("type --delay 40 '2.5'");
  xdotool("key --delay 40 Return");
  // The unsaved mark joins the title.
  ASSERT_TRUE(eventually([&] { return title(window) != saved_title; })) << title(window);
  xdotool("key ctrl+s");
  ASSERT_TRUE(eventually([&] { return velm_test_support::read_file(book) != before_bytes; }))
      << "Ctrl+S wrote nothing";
  EXPECT_TRUE(eventually([&] { return title(window) == saved_title; })) << title(window);

  const auto before = velm_test_support::open_package(source);
  const auto after = velm_test_support::open_package(book);
  ASSERT_TRUE(before && after);
  ASSERT_EQ(before->entries.size(), after->entries.size());
  for (const velm_opc::ZipEntry& entry : before->entries) {
    // The edited sheet and the workbook part (which asks for a recalculation
    // on load) are the only parts rewritten.
    if (entry.name == "xl/worksheets/sheet1.xml" || entry.name == "xl/workbook.xml") continue;
    const auto match = std::find_if(after->entries.begin(), after->entries.end(),
                                    [&](const velm_opc::ZipEntry& e) { return e.name == entry.name; });
    ASSERT_NE(match, after->entries.end()) << entry.name;
    EXPECT_EQ(raw_entry(*before, entry), raw_entry(*after, *match)) << entry.name;
  }

  // A press on the grid makes the cell under it active: what is typed next
  // lands there, away from A1.
  {
    const std::string geometry = output_of("xdotool getwindowgeometry " + window + " 2>/dev/null");
    const auto at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height), 2) << geometry;
    const std::string first_save = velm_test_support::read_file(book);
    xdotool("mousemove --window " + window + " " + std::to_string(width / 2) + " " +
            std::to_string(height * 7 / 10) + " click 1");
    xdotool("type --delay 40 '77'");
    xdotool("key --delay 40 Return");
    ASSERT_TRUE(eventually([&] { return title(window) != saved_title; })) << title(window);
    xdotool("key ctrl+s");
    ASSERT_TRUE(eventually([&] { return velm_test_support::read_file(book) != first_save; }))
        << "the second Ctrl+S wrote nothing";
  }

  if (!tool_exists("ssconvert")) {
    GTEST_SKIP() << "ssconvert (Gnumeric) is not installed: scripts/install-deps.sh --test installs it";
  }
  const fs::path csv = root_ / "book.csv";
  const std::string converted = output_of("ssconvert --export-type=Gnumeric_stf:stf_csv '" + book.string() +
                                          "' '" + csv.string() + "' 2>&1");
  const std::string text = velm_test_support::read_file(csv);
  ASSERT_FALSE(text.empty()) << converted;
  const std::vector<std::string> lines = velm_test_support::lines_of(text);
  ASSERT_GE(lines.size(), 2u) << text;
  EXPECT_EQ(lines[0].substr(0, 3), "2.5") << text;
  EXPECT_NE(lines[1].find("123"), std::string::npos) << text;
  // The pressed cell lies below the second row and right of column A.
  bool pressed_cell = false;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].find(",77") != std::string::npos) pressed_cell = true;
  }
  EXPECT_TRUE(pressed_cell) << text;
}

TEST_F(WorkbookWindow, CtrlBMakesTheActiveCellBoldInTheSavedFile) {
  const std::string& window = window_;
  const std::string saved_title = title(window);
  xdotool("key --delay 40 ctrl+b");
  ASSERT_TRUE(eventually([&] { return title(window) != saved_title; })) << "Bold left no unsaved mark";
  const auto load = save_and_read_back();
  ASSERT_TRUE(load) << "Ctrl+S wrote nothing, or the saved workbook does not open";
  const zuzi_dez::Workbook& workbook = *load->workbook;
  const auto a1 = zuzi_dez::cell_at(workbook.sheets[0], 0, 0);
  EXPECT_TRUE(zuzi_dez::font_for_xf(workbook.styles, a1 ? a1->style : 0).bold);
  const auto b2 = zuzi_dez::cell_at(workbook.sheets[0], 1, 1);
  EXPECT_FALSE(zuzi_dez::font_for_xf(workbook.styles, b2 ? b2->style : 0).bold) << "only the active cell";
}

// The centre of an element of the spreadsheet screen in a window of this
// size: the same workbook painted by the same screen here, with the
// number-format menu open or not.
std::optional<std::pair<int, int>> screen_spot(const fs::path& file, std::uint32_t w, std::uint32_t h,
                                               dozu_du::WidgetId id, bool number_menu) {
  AppState probe;
  probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
  open_workbook_file(probe, file.string(), Instant{});
  if (!workbook_open(probe.session)) return std::nullopt;
  sheet::SheetSession& session = *probe.session.sheet_window->sheet.session;
  session.view.number_menu_open = number_menu;
  sheet::rebuild_sheet_grid(session);
  testing::paint_sheet_probe(probe, w, h);
  for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions) {
    if (r.id == id) {
      return std::pair{static_cast<int>((r.rect.x0 + r.rect.x1) / 2),
                       static_cast<int>((r.rect.y0 + r.rect.y1) / 2)};
    }
  }
  return std::nullopt;
}

TEST_F(WorkbookWindow, TheNumberFormatMenuSetsPercentOnTheActiveCell) {
  const fs::path& book = book_;
  const std::string& window = window_;
  const auto [w, h] = size_of(window);
  const auto button =
      screen_spot(book, w, h, dozu_du::WidgetId::tool(dozu_du::ToolId::SheetNumberFormat), false);
  ASSERT_TRUE(button) << "no \"123\" button in a " << w << "x" << h << " window";
  // Row 3 of the menu (separators not counted) is Percent.
  const auto percent =
      screen_spot(book, w, h, dozu_du::WidgetId::indexed(dozu_du::WidgetKind::ComboItem, 3), true);
  ASSERT_TRUE(percent) << "the menu has no fourth row";
  const std::string saved_title = title(window);
  const auto click = [&](std::pair<int, int> at) {
    xdotool("mousemove --window " + window + " " + std::to_string(at.first) + " " +
            std::to_string(at.second) + " click 1");
  };
  click(*button);
  // The menu needs its frame painted before its rows take presses.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  click(*percent);
  ASSERT_TRUE(eventually([&] { return title(window) != saved_title; })) << "the pick left no unsaved mark";
  const auto load = save_and_read_back();
  ASSERT_TRUE(load) << "Ctrl+S wrote nothing, or the saved workbook does not open";
  EXPECT_EQ(sheet::number_preset_of(*load->workbook, 0, {0, 0}), 3) << "A1 is a percentage";
  EXPECT_EQ(sheet::number_preset_of(*load->workbook, 0, {1, 1}), 0) << "only the active cell";
}

}  // namespace
}  // namespace viewer::shell

// An open workbook in the window: a failed open of anything else keeps it,
// a document that opens replaces it, and its keys reach the sheet.
#include "viewer/shell/sheet_window.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <velm_test_support/corpus.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "../../files/tests/fake_portal.hpp"
#include "fake_window.hpp"
#include "sheet_probe.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/deferred.hpp"
#include "viewer/shell/open_document.hpp"

namespace viewer::shell {
namespace {

using ::viewer::shell::shell_tests::kNow;

// Gives each test its own copy of a corpus workbook under root_, so saving never touches the
// corpus. Opening is left to the tests, because one of them needs the application before any
// workbook is in it.
class SheetWindowTest : public shell_tests::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const auto source = velm_test_support::corpus_file("xlsx", "merge_range05.xlsx");
    if (!source) {
      // A machine without the corpus folder skips; a folder that lacks this file is a failure.
      // Either way the test body does not run.
      if (source.error().folder_absent) GTEST_SKIP() << source.error().text;
      FAIL() << source.error().text;
    }
    book = root_ / "book.xlsx";
    std::filesystem::copy_file(*source, book);
  }

  std::filesystem::path book;
};

TEST_F(SheetWindowTest, AFailedOpenKeepsTheWorkbook) {
  open_document_tab(app, book.string(), kNow);
  ASSERT_TRUE(workbook_open(app.session));
  EXPECT_EQ(sheet_window_title(app.session), "Velm Sheet — book.xlsx · Sheet1");

  velm_test_support::write_file(root_ / "broken.xlsx", "not a zip");
  // One path does not exist and the other exists but is not a package, so both ways to fail are
  // tried against the same open workbook.
  for (const std::string& path : {(root_ / "missing.docx").string(), (root_ / "broken.xlsx").string()}) {
    open_document_tab(app, path, kNow);
    EXPECT_TRUE(workbook_open(app.session)) << path;
    // Still one on the second pass: the notice of a new failure takes the place of the earlier one
    // instead of joining it.
    ASSERT_EQ(app.chrome.notices.size(), 1u) << path;
    EXPECT_TRUE(app.chrome.notices.front().starts_with(i18n::strings_for(i18n::Lang::En).file.open_failed))
        << path;
  }
  EXPECT_EQ(app.session.sheet_window->sheet.session->name, "book.xlsx");

  // A document that opens takes the window.
  open_document_tab(app, std::string(VELM_TEST_DATA_DIR) + "/pages.docx", kNow);
  EXPECT_TRUE(app.session.doc);
  EXPECT_FALSE(workbook_open(app.session));
}

// A workbook named at start is read on another thread while the window
// starts: the read changes nothing in the application; installing it is an
// open, its failure's notice in the language the window has by then.
TEST_F(SheetWindowTest, AWorkbookReadAwayFromTheWindowIsInstalledLikeAnOpen) {
  velm_test_support::write_file(root_ / "broken.xlsx", "not a zip");
  std::vector<std::future<WorkbookRead>> reads;
  for (const auto& path : {book, root_ / "missing.xlsx", root_ / "broken.xlsx"}) {
    // launch::async forces a separate thread; a deferred call would run inside get() on this one.
    // std::async keeps its own copy of the path string, so the loop variable may go before the
    // read ends.
    reads.push_back(std::async(std::launch::async, read_workbook_file, path.string()));
  }
  std::vector<WorkbookRead> done;
  // get() waits for each read in the order started, so done[0] is the good workbook, done[1] the
  // missing file and done[2] the broken one.
  for (auto& read : reads) done.push_back(read.get());
  EXPECT_FALSE(workbook_open(app.session));
  EXPECT_TRUE(app.chrome.notices.empty());
  ASSERT_TRUE(done[0].session.has_value());
  EXPECT_FALSE(done[1].session.has_value());
  EXPECT_FALSE(done[2].session.has_value());

  // The result is moved in, so done[0] must not be used afterwards.
  install_workbook_read(app, std::move(done[0]), kNow);
  ASSERT_TRUE(workbook_open(app.session));
  EXPECT_EQ(sheet_window_title(app.session), "Velm Sheet — book.xlsx · Sheet1");
  ASSERT_TRUE(app.session.sheet_window->sheet.session->grid) << "the first screen model comes with it";

  // Switched after all reads have finished, so a Vietnamese notice shows that its text is chosen
  // at install time and not on the reading thread.
  i18n::set_current_lang(i18n::Lang::Vi);
  const i18n::Strings& vi = i18n::strings_for(i18n::Lang::Vi);
  install_workbook_read(app, std::move(done[1]), kNow);
  EXPECT_TRUE(workbook_open(app.session)) << "a failed read keeps the open workbook";
  EXPECT_EQ(app.chrome.notices,
            (std::vector<std::string>{vi.file.open_failed + " " + vi.err.cannot_read_file + "\n" +
                                      vi.file.open_failed_hint_sheet}));
  // Comparing the whole list also checks that the notice about the missing file is gone.
  install_workbook_read(app, std::move(done[2]), kNow);
  EXPECT_EQ(app.chrome.notices,
            (std::vector<std::string>{vi.file.open_failed + " " + vi.err.sheet_zip_broken + "\n" +
                                      vi.file.open_failed_hint_sheet}))
      << "a broken package names its own reason";
  EXPECT_EQ(app.session.sheet_window->sheet.session->name, "book.xlsx");
}

TEST_F(SheetWindowTest, KeysTextAndSaveReachTheSheet) {
  open_document_tab(app, book.string(), kNow);
  ASSERT_TRUE(workbook_open(app.session));
  // The reference stays good through this test because nothing here closes or replaces the
  // workbook.
  const sheet::SheetSession& session = *app.session.sheet_window->sheet.session;
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Tab}, kNow));
  EXPECT_EQ(session.view.active, (sheet::CellAddr{1, 0}));
  // A character key waits for its text.
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Character, U'7'}, kNow));
  // The key is claimed but opens no editor. The character arrives again as text, and acting on
  // both would enter it twice.
  EXPECT_FALSE(session.editor);
  EXPECT_TRUE(sheet_window_text(app, "7", kNow));
  ASSERT_TRUE(session.editor);
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Enter}, kNow));
  // Enter goes straight down from B1, where Tab had moved, to B2; it does not return to the column
  // where Tab began.
  EXPECT_EQ(session.view.active, (sheet::CellAddr{1, 1}));
  // The bullet before the name marks edits not yet saved; a workbook just opened has none.
  EXPECT_EQ(sheet_window_title(app.session), "Velm Sheet — •book.xlsx · Sheet1");

  app.frame.modifiers = kModCtrl;
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Character, U's'}, kNow));
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_EQ(app.chrome.info_toast->text, "Saved");
  // Ctrl is still held in the frame. Nothing changed since the first save, so the second one only
  // replaces the toast's text.
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Character, U's'}, kNow));
  EXPECT_EQ(app.chrome.info_toast->text, "No changes");
  EXPECT_FALSE(sheet_window_key(app, KeyPressed{Key::Character, U'q'}, kNow));  // the shell's own
}

// Ctrl+Shift+S asks the desktop's save dialog; the workbook goes to the
// chosen place with the extension added, and takes that name; a cancel
// writes nothing and says nothing.
TEST_F(SheetWindowTest, SaveAsGoesThroughThePortal) {
  open_document_tab(app, book.string(), kNow);
  ASSERT_TRUE(workbook_open(app.session));
  // Chosen without an extension, so that the added one can be seen: Budget is picked and
  // Budget.xlsx is written.
  const std::filesystem::path chosen = root_ / "Budget";
  files_test::FakePortal portal;
  if (!portal.start(velm_fake_portal, "uri:file://" + chosen.string(), root_ / "portal.jsonl")) {
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  }
  app.frame.modifiers = kModCtrl | kModShift;
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Character, U's'}, kNow));
  const std::filesystem::path written = root_ / "Budget.xlsx";
  EXPECT_TRUE(std::filesystem::exists(written));
  EXPECT_FALSE(std::filesystem::exists(chosen));
  // PK are the first two bytes of a zip archive, which an xlsx file is, so this tells a real
  // package from an empty or partial start.
  EXPECT_EQ(velm_test_support::read_file(written).substr(0, 2), "PK");
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_EQ(app.chrome.info_toast->text, "Saved");
  EXPECT_EQ(sheet_window_title(app.session), "Velm Sheet — Budget.xlsx · Sheet1");
  // The whole log is parsed as one JSON value, which works only if the dialog was asked exactly
  // once. The name it proposed is that of the workbook before the save.
  const auto call = nlohmann::json::parse(velm_test_support::read_file(root_ / "portal.jsonl"));
  EXPECT_EQ(call.at("current_name"), "book.xlsx");
}

TEST_F(SheetWindowTest, ACancelledSaveAsWritesNothing) {
  open_document_tab(app, book.string(), kNow);
  ASSERT_TRUE(workbook_open(app.session));
  files_test::FakePortal portal;
  if (!portal.start(velm_fake_portal, "cancel", root_ / "portal.jsonl")) {
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  }
  const auto workbooks = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      if (entry.path().extension() != ".jsonl") found.push_back(entry.path());  // the portal's own log
    }
    // Directory iteration has no fixed order, so the lists are sorted before they are compared.
    // Only paths are compared, which is enough to notice a new file.
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto before = workbooks();
  app.frame.modifiers = kModCtrl | kModShift;
  // The key counts as handled even when the dialog is cancelled, so it is not passed on to
  // anything else.
  EXPECT_TRUE(sheet_window_key(app, KeyPressed{Key::Character, U's'}, kNow));
  EXPECT_FALSE(app.chrome.info_toast);
  EXPECT_FALSE(app.chrome.error_toast);
  EXPECT_EQ(workbooks(), before);
}

// Every notice shows over the workbook as over a document: a save that
// failed, a save that went well, a command this build lacks; each inside
// the cells' area, with its close button.
TEST_F(SheetWindowTest, NoticesArePaintedOverTheWorkbook) {
  open_document_tab(app, book.string(), kNow);
  ASSERT_TRUE(workbook_open(app.session));
  const auto toast_over_cells = [&] {
    // Painting fills the frame's hit regions, so it has to come before they are read; without it
    // they would describe an earlier state.
    testing::paint_sheet_probe(app, 800, 600, kNow);
    const dozu_du::Frame& frame = chrome_session(app.chrome, app.prefs).frame;
    bool toast = false;
    bool close = false;
    for (const dozu_du::HitRegion& r : frame.regions) {
      // The toast must lie wholly within the content area on all four sides, while for its close
      // button it is enough to be there.
      const bool inside = r.rect.x0 >= frame.content_area.x0 && r.rect.x1 <= frame.content_area.x1 &&
                          r.rect.y0 >= frame.content_area.y0 && r.rect.y1 <= frame.content_area.y1;
      toast = toast || (r.id == dozu_du::WidgetId::indexed(dozu_du::WidgetKind::Toast, 0) && inside);
      close = close || r.id == dozu_du::WidgetId::indexed(dozu_du::WidgetKind::ToastClose, 0);
    }
    return toast && close;
  };
  // The baseline: if a toast were found with no notice set, the checks in the loop would prove
  // nothing.
  EXPECT_FALSE(toast_over_cells()) << "no notice, nothing painted";
  const struct {
    const char* what;
    std::function<void()> show;
  } notices[] = {
      {"not saved", [&] { show_notice(app.chrome, "NOT saved (the original file is untouched): no room"); }},
      {"saved", [&] { show_info_toast(app.frame, app.chrome, "Saved", kNow); }},
      {"not in this build", [&] { not_in_this_build(app.frame, app.chrome, "sheet-new"); }},
      {"an error", [&] { show_error_toast(app.frame, app.chrome, "Could not copy", kNow); }},
  };
  for (const auto& notice : notices) {
    // All three places a notice can come from are emptied, so the toast at index 0 belongs to this
    // entry and not to the one before.
    app.chrome.notices.clear();
    app.chrome.info_toast.reset();
    app.chrome.error_toast.reset();
    notice.show();
    EXPECT_TRUE(toast_over_cells()) << notice.what;
  }
}

}  // namespace
}  // namespace viewer::shell

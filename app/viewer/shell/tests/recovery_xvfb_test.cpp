// Nothing typed in the window is lost: a workbook left by Ctrl+Q, Ctrl+W,
// the close button or a document opened over it, and files killed while
// being typed into, are offered on the next start with the typing; a draft
// of a file saves over that file; a workbook save that fails says so on
// screen. Driven with xdotool on a private X server and checked on the
// files on disk and the journal. With VELM_RECOVERY_SHOT naming a folder,
// the screens are kept there for a person to look at.

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include <app_state/recovery.hpp>

#include "../../files/tests/fake_portal.hpp"
#include "close_request.hpp"
#include "home_window.hpp"
#include "sheet_probe.hpp"
#include "shell_test_constants.hpp"
#include "support/zip_builder.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/sheet_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;
using testing::eventually;
using testing::output_of;

class RecoveryWindow : public testing::HomeWindow {
 protected:
  void SetUp() override {
    HomeWindow::SetUp();
    if (IsSkipped()) return;
    work_ = root_ / "work";
    fs::create_directories(work_);
    book_ = work_ / "book.xlsx";
    document_ = work_ / "a.docx";
    zuzi_dez::testing::WorkbookParts parts;
    parts.sheets = {{"Data", R"(<row r="1"><c r="A1"><v>2</v></c></row>)"}};
    const velm_opc::Bytes bytes = zuzi_dez::testing::workbook_zip(parts).build();
    velm_test_support::write_file(book_, std::string(bytes.begin(), bytes.end()));
    fs::copy_file(shell_tests::kData + "/small.docx", document_);
  }
  void TearDown() override {
    ::unsetenv("VELM_RECOVERY_AFTER_MS");
    HomeWindow::TearDown();
  }

  // The recovery copies with an extension, their side files left out.
  std::vector<fs::path> copies(std::string_view extension) const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(state() / "recovery", error)) {
      if (entry.path().extension() == extension) found.push_back(entry.path());
    }
    return found;
  }
  static std::string cell_a1(const fs::path& path) {
    auto bytes = doc_state::read_package_file(path);
    if (!bytes) return "<unreadable>";
    auto load = sheet::open_workbook_session(std::move(*bytes), 46369);
    if (!load) return "<not a workbook>";
    return sheet::cell_source_text(*load->workbook, 0, sheet::CellAddr{0, 0});
  }
  static std::string document_text(const fs::path& path) {
    auto loaded = doc_state::load_docx_file(path);
    return loaded ? loaded->document : std::string("<unreadable>");
  }
  std::string journal() const { return velm_test_support::read_file(state() / "events.jsonl"); }

  // The screen as it is now, kept when a person asked to see it.
  void keep_screen(const std::string& name) const {
    const char* folder = std::getenv("VELM_RECOVERY_SHOT");
    if (folder == nullptr) return;
    (void)output_of("import -window root '" + (fs::path(folder) / (name + ".png")).string() +
                    "' 2>/dev/null");
  }
  // The bytes of a rectangle of the window, to compare screens by.
  std::string pixels(const std::string& window, const dozu_du::Rect& r) const {
    return output_of("import -window " + window + " -crop " + std::to_string(static_cast<int>(r.width())) +
                     "x" + std::to_string(static_cast<int>(r.height())) + "+" +
                     std::to_string(static_cast<int>(r.x0)) + "+" + std::to_string(static_cast<int>(r.y0)) +
                     " -depth 8 rgb:- 2>/dev/null | md5sum");
  }
  void kill_program() {
    if (!program_) return;
    ::kill(*program_, SIGKILL);
    int status = 0;
    ::waitpid(*program_, &status, 0);
    program_.reset();
  }
  // Types into the active cell of the workbook window and waits for the
  // unsaved mark.
  void type_into_cell(const std::string& window, const std::string& text) {
    const std::string before = title(window);
    xdotool("type --delay 40 '" + text + "'");
    xdotool("key --delay 40 Return");
    ASSERT_TRUE(eventually([&] { return title(window) != before; })) << "no unsaved mark: " << title(window);
  }
  // The next start: the start screen offers the draft at `row`; it opens
  // with the name of the file it came from.
  std::string open_draft_row(std::size_t row, const std::string& name) {
    const std::string window = launch_home();
    if (window.empty()) return {};
    std::optional<std::pair<int, int>> at;
    if (!eventually([&] {
          at = element_at(window, WidgetId::indexed(WidgetKind::Recovered, static_cast<std::uint32_t>(row)),
                          0, i18n::Lang::En);
          return at.has_value();
        }))
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    keep_screen("start-screen-" + name);
    click(window, *at);
    if (!eventually([&] { return title(window).find(name) != std::string::npos; })) return {};
    return window;
  }
  void quit(const std::string& window) {
    xdotool("windowfocus --sync " + window);
    xdotool("key ctrl+q");
    ASSERT_TRUE(wait_program().has_value()) << "the program did not end after Ctrl+Q";
  }

  fs::path work_;
  fs::path book_;
  fs::path document_;
};

// Each way a workbook leaves the window keeps its edit in a copy that the
// next start offers; opened, the copy is the workbook with the edit, and
// Ctrl+S puts the edit in the workbook's own file.
TEST_F(RecoveryWindow, AWorkbookLeftEveryWayIsOfferedOnTheNextStart) {
  const struct {
    const char* name;
    bool portal;  // Ctrl+O answers through the desktop portal
    std::function<void(const std::string&)> leave;
    bool ends;  // the program ends by itself
  } ways[] = {
      {"ctrl-q", false, [this](const std::string&) { xdotool("key ctrl+q"); }, true},
      {"ctrl-w", false,
       [this](const std::string& window) {
         xdotool("key ctrl+w");
         ASSERT_TRUE(eventually([&] { return title(window).find("drop a") != std::string::npos; }))
             << title(window);
       },
       false},
      {"close-button", false,
       [](const std::string& window) { ASSERT_TRUE(testing::send_close_request(window)); }, true},
      {"ctrl-o-document", true,
       [this](const std::string& window) {
         xdotool("key ctrl+o");
         ASSERT_TRUE(eventually([&] { return title(window).find("a.docx") != std::string::npos; }))
             << title(window);
       },
       false},
  };
  const std::string original = velm_test_support::read_file(book_);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    std::error_code ignored;
    fs::remove_all(state() / "recovery", ignored);
    velm_test_support::write_file(book_, original);
    files_test::FakePortal portal;
    if (way.portal &&
        !portal.start(velm_fake_portal, "uri:file://" + document_.string(), root_ / "portal.jsonl"))
      GTEST_SKIP() << "no private session bus (dbus-run-session)";

    const std::string window = launch_on(book_);
    ASSERT_FALSE(window.empty()) << "no window titled after the workbook";
    xdotool("windowfocus --sync " + window);
    type_into_cell(window, "42");
    way.leave(window);
    if (HasFatalFailure()) return;
    if (!way.ends) {
      // The notice says where the edit went.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      keep_screen(std::string("notice-") + way.name);
      quit(window);
    } else {
      ASSERT_TRUE(wait_program().has_value()) << "the program did not end";
    }
    const std::vector<fs::path> books = copies(".xlsx");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(cell_a1(books[0]), "42");
    EXPECT_EQ(app_state::read_recovery_origin(books[0]), book_);
    EXPECT_EQ(cell_a1(book_), "2") << "the file itself is left alone";
    EXPECT_NE(journal().find(R"("ev":"recovery_write")"), std::string::npos);

    const std::string again = open_draft_row(0, "book.xlsx");
    ASSERT_FALSE(again.empty()) << "the draft was not offered or did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keep_screen(std::string("reopened-") + way.name);
    xdotool("key ctrl+s");
    EXPECT_TRUE(eventually([&] { return cell_a1(book_) == "42"; })) << "Ctrl+S did not write the workbook";
    EXPECT_TRUE(eventually([&] { return copies(".xlsx").empty(); })) << "the saved draft stayed";
    quit(again);
  }
}

// Typing into opened files survives a kill: the timed copies (after a short
// wait a test asks for) are offered on the next start with the typing.
TEST_F(RecoveryWindow, FilesKilledWhileTypedIntoAreOfferedOnTheNextStart) {
  ::setenv("VELM_RECOVERY_AFTER_MS", "1000", 1);
  {
    const std::string window = launch_on(document_);
    ASSERT_FALSE(window.empty());
    xdotool("windowfocus --sync " + window);
    xdotool("type --delay 40 'Crash '");
    ASSERT_TRUE(eventually([&] {
      const auto found = copies(".docx");
      return found.size() == 1 && document_text(found[0]).find("Crash ") != std::string::npos;
    })) << "no timed copy of the document";
    kill_program();
  }
  {
    const std::string window = launch_on(book_);
    ASSERT_FALSE(window.empty());
    xdotool("windowfocus --sync " + window);
    type_into_cell(window, "77");
    ASSERT_TRUE(eventually([&] {
      const auto found = copies(".xlsx");
      return found.size() == 1 && cell_a1(found[0]) == "77";
    })) << "no timed copy of the workbook";
    kill_program();
  }
  ::unsetenv("VELM_RECOVERY_AFTER_MS");
  EXPECT_EQ(app_state::read_recovery_origin(copies(".docx").at(0)), document_);
  EXPECT_EQ(app_state::read_recovery_origin(copies(".xlsx").at(0)), book_);
  // Both are offered: the start screen has two draft rows.
  const std::string window = launch_home();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(eventually([&] {
    return element_at(window, WidgetId::indexed(WidgetKind::Recovered, 1), 0, i18n::Lang::En).has_value();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  keep_screen("start-screen-after-kill");
  quit(window);
}

// The spot where the first notice over this workbook stands in a window of
// this size: the same screen painted here with a notice.
std::optional<dozu_du::Rect> notice_spot(const fs::path& file, std::uint32_t w, std::uint32_t h) {
  AppState probe;
  probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
  open_workbook_file(probe, file.string(), Instant{});
  if (!workbook_open(probe.session)) return std::nullopt;
  probe.chrome.notices = {
      "NOT saved (the original file is untouched): a reason long enough to fill the notice"};
  testing::paint_sheet_probe(probe, w, h);
  for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions) {
    if (r.id == WidgetId::indexed(WidgetKind::Toast, 0)) return r.rect;
  }
  return std::nullopt;
}

// A workbook whose folder went away cannot be saved: the notice says so on
// screen, the journal too; saved once the folder is back, it says "Saved".
TEST_F(RecoveryWindow, AWorkbookSaveThatFailsShowsItsNotice) {
  const std::string window = launch_on(book_);
  ASSERT_FALSE(window.empty());
  xdotool("windowfocus --sync " + window);
  const auto [w, h] = size_of(window);
  const std::optional<dozu_du::Rect> spot = notice_spot(book_, w, h);
  ASSERT_TRUE(spot) << "no notice painted over the workbook";
  type_into_cell(window, "5");
  const std::string plain = pixels(window, *spot);

  // Tests run as root: the folder is made unwritable by putting a file in its place.
  const fs::path away = root_ / "work.away";
  fs::rename(work_, away);
  velm_test_support::write_file(work_, "not a folder");
  xdotool("key ctrl+s");
  ASSERT_TRUE(eventually([&] {
    return journal().find(R"("kind":"xlsx")") != std::string::npos &&
           journal().find(R"("result":"Saved")") == std::string::npos;
  })) << journal();
  std::string failed;
  EXPECT_TRUE(eventually([&] {
    failed = pixels(window, *spot);
    return failed != plain;
  })) << "nothing shown where the notice stands";
  keep_screen("not-saved");

  fs::remove(work_);
  fs::rename(away, work_);
  xdotool("key ctrl+s");
  EXPECT_TRUE(eventually([&] { return cell_a1(book_) == "5"; })) << "the second save wrote nothing";
  // The journal line follows the write.
  EXPECT_TRUE(eventually([&] { return journal().find(R"("result":"Saved")") != std::string::npos; }))
      << journal();
  EXPECT_TRUE(eventually([&] {
    const std::string now = pixels(window, *spot);
    return now != failed && now != plain;
  })) << "no \"Saved\" notice";
  keep_screen("saved");
  quit(window);
}

// A draft of a titled document, reopened and saved with Ctrl+S, lands in the
// original file: no second copy in the state folder, one row in the recent list.
TEST_F(RecoveryWindow, ADraftOfATitledDocumentSavesIntoTheOriginal) {
  {
    const std::string window = launch_on(document_);
    ASSERT_FALSE(window.empty());
    xdotool("windowfocus --sync " + window);
    xdotool("type --delay 40 'Draft '");
    ASSERT_TRUE(eventually([&] { return title(window).find("page 1/") != std::string::npos; }));
    quit(window);
  }
  ASSERT_EQ(copies(".docx").size(), 1u);
  const std::string window = open_draft_row(0, "a.docx");
  ASSERT_FALSE(window.empty()) << "the draft was not offered or did not open";
  xdotool("key ctrl+s");
  EXPECT_TRUE(eventually([&] { return document_text(document_).find("Draft Hello") != std::string::npos; }))
      << "the original does not hold the edit";
  EXPECT_TRUE(eventually([&] { return copies(".docx").empty(); }));
  quit(window);
  EXPECT_FALSE(fs::exists(state() / "documents")) << "a second copy in the state folder";
  EXPECT_EQ(settings::recent_entries(document_extensions()).size(), 1u);
}

}  // namespace
}  // namespace viewer::shell

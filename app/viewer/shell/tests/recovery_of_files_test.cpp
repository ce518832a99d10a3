// Recovery copies of files opened from disk, documents and workbooks alike:
// written by the idle turn's timer and before the file goes away, each with
// the file it came from beside it; a copy reopened from the start screen
// saves over that file; an install writes the copies first.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <app_state/recovery.hpp>
#include <nlohmann/json.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "support/zip_builder.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/session.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/files_save.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/recovery_copy.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using ::viewer::shell::shell_tests::kData;
using ::viewer::shell::shell_tests::kNow;

class RecoveryOfFiles : public shell_tests::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    work = root_ / "work";
    fs::create_directories(work);
    document = work / "a.docx";
    fs::copy_file(kData + "/small.docx", document);
    zuzi_dez::testing::WorkbookParts parts;
    parts.sheets = {{"Data", R"(<row r="1"><c r="A1"><v>2</v></c></row>)"}};
    const velm_opc::Bytes bytes = zuzi_dez::testing::workbook_zip(parts).build();
    book = work / "book.xlsx";
    velm_test_support::write_file(book, std::string(bytes.begin(), bytes.end()));
  }

  // The packages in the recovery folder (their side files left out).
  std::vector<fs::path> copies() const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(state() / "recovery", error)) {
      if (entry.path().extension() != ".origin") found.push_back(entry.path());
    }
    return found;
  }
  std::size_t journal_count(std::string_view event) const {
    const fs::path events = state() / "events.jsonl";
    if (!fs::exists(events)) return 0;
    std::size_t count = 0;
    for (const auto& line : velm_test_support::lines_of(velm_test_support::read_file(events)))
      count += nlohmann::json::parse(line).at("ev") == event;
    return count;
  }
  static std::string workbook_cell(const fs::path& path, std::uint32_t col, std::uint32_t row) {
    auto bytes = doc_state::read_package_file(path);
    if (!bytes) return "<unreadable>";
    auto load = sheet::open_workbook_session(std::move(*bytes), 46369);
    if (!load) return "<not a workbook>";
    return sheet::cell_source_text(*load->workbook, 0, sheet::CellAddr{col, row});
  }
  static std::string document_text(const fs::path& path) {
    auto loaded = doc_state::load_docx_file(path);
    return loaded ? loaded->document : "<unreadable>";
  }
  void open_book_and_type(std::string_view text, bool enter) {
    open_document_tab(app, book.string(), kNow);
    ASSERT_TRUE(workbook_open(app.session));
    app.frame.modifiers = 0;
    ASSERT_TRUE(sheet_window_text(app, text, kNow));
    if (enter) dispatch_ui_input(app, KeyPressed{Key::Enter}, kNow);
  }
  void press_ctrl(char32_t c) {
    app.frame.modifiers = kModCtrl;
    dispatch_ui_input(app, KeyPressed{Key::Character, c}, kNow);
    app.frame.modifiers = 0;
  }

  fs::path work;
  fs::path document;
  fs::path book;
};

// Files opened from disk get the timed copies untitled documents get: 30 s
// after the latest edit, with the file they came from beside them.
TEST_F(RecoveryOfFiles, TimedCopiesOfAnOpenedDocumentAndWorkbook) {
  open_document_tab(app, document.string(), kNow);
  ASSERT_TRUE(app.session.doc && app.session.doc->file_path);
  ASSERT_TRUE(doc_state::type_text(*app.session.doc, "Typed "));
  on_about_to_wait(app, kNow + seconds(1));
  on_about_to_wait(app, kNow + seconds(30));
  EXPECT_TRUE(copies().empty()) << "before the wait is over";
  on_about_to_wait(app, kNow + seconds(31));
  ASSERT_EQ(copies().size(), 1u);
  const fs::path doc_copy = copies()[0];
  EXPECT_EQ(doc_copy.filename(), "a.docx");
  EXPECT_NE(document_text(doc_copy).find("Typed Hello"), std::string::npos);
  EXPECT_EQ(app_state::read_recovery_origin(doc_copy), document);
  EXPECT_EQ(velm_test_support::mode_of(app_state::recovery_origin_path(doc_copy)), 0600u);

  // The workbook opened over it: its own copy, its own timer.
  const Instant later = kNow + seconds(100);
  open_document_tab(app, book.string(), later);
  ASSERT_TRUE(workbook_open(app.session));
  app.frame.modifiers = 0;
  ASSERT_TRUE(sheet_window_text(app, "7", later));
  dispatch_ui_input(app, KeyPressed{Key::Enter}, later);
  on_about_to_wait(app, later);
  on_about_to_wait(app, later + seconds(29));
  EXPECT_EQ(copies().size(), 1u);
  on_about_to_wait(app, later + seconds(30));
  ASSERT_EQ(copies().size(), 2u);
  const fs::path book_copy = state() / "recovery" / "book.xlsx";
  ASSERT_TRUE(fs::exists(book_copy));
  EXPECT_EQ(workbook_cell(book_copy, 0, 0), "7");
  EXPECT_EQ(app_state::read_recovery_origin(book_copy), book);
  EXPECT_EQ(workbook_cell(book, 0, 0), "2") << "the file itself is left alone";
  // The document's copy was written again as the workbook took its place.
  EXPECT_EQ(journal_count("recovery_write"), 3u);
  EXPECT_FALSE(app.session.recovery_timer);
}

// Every way a workbook leaves the window keeps its unsaved edits, typed text
// not yet entered included, and says where.
TEST_F(RecoveryOfFiles, AWorkbookLeavingTheWindowKeepsItsEdits) {
  const struct {
    const char* way;
    bool enter;
    std::function<void()> leave;
  } ways[] = {
      {"Ctrl+W", true, [this] { press_ctrl(U'w'); }},
      {"Ctrl+W with the text still in the cell", false, [this] { press_ctrl(U'w'); }},
      {"Ctrl+Q", true, [this] { press_ctrl(U'q'); }},
      {"the close button", true, [this] { on_window_event(app, WindowEvent{CloseRequested{}}, kNow); }},
      {"a document opened over it", true, [this] { open_document_tab(app, document.string(), kNow); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    app.chrome.info_toast.reset();
    app.frame.exit_requested = false;
    open_book_and_type("42", way.enter);
    way.leave();
    ASSERT_TRUE(app.chrome.info_toast) << "no notice";
    EXPECT_NE(app.chrome.info_toast->text.find("recovery copy"), std::string::npos)
        << app.chrome.info_toast->text;
    std::vector<fs::path> books;
    for (const fs::path& found : copies()) {
      if (found.extension() == ".xlsx" &&
          app.chrome.info_toast->text.find(found.string()) != std::string::npos)
        books.push_back(found);
    }
    ASSERT_EQ(books.size(), 1u) << app.chrome.info_toast->text;
    EXPECT_EQ(workbook_cell(books[0], 0, 0), "42");
    EXPECT_EQ(app_state::read_recovery_origin(books[0]), book);
    EXPECT_EQ(workbook_cell(book, 0, 0), "2");
    // Offered on the start screen, as a document's copy is.
    bool listed = false;
    for (const auto& draft : draft_list(draft_extensions(false))) listed = listed || draft.path == books[0];
    EXPECT_TRUE(listed);
    app_state::remove_recovery_copy_quiet(books[0]);
    if (workbook_open(app.session)) close_workbook(app.session);
    app.session.doc.reset();
    app.session.recovery_path.reset();
  }
}

// A draft of a file opens as that file with the draft's edits: unsaved, and
// Ctrl+S writes the file itself through the staged save, deletes the draft
// and leaves one row in the recent list.
TEST_F(RecoveryOfFiles, ADraftOfAFileSavesOverThatFile) {
  settings::add_recent_file(document, 100);
  open_document_tab(app, document.string(), kNow);
  ASSERT_TRUE(doc_state::type_text(*app.session.doc, "Draft "));
  close_document(app, kNow);
  ASSERT_EQ(copies().size(), 1u);
  const fs::path draft = copies()[0];

  refresh_recent_files(app, kNow);
  ASSERT_EQ(draft_list(draft_extensions(false)).size(), 1u);
  open_draft(app, 0, kNow);
  ASSERT_TRUE(app.session.doc);
  EXPECT_EQ(app.session.doc->name, "a.docx");
  EXPECT_EQ(app.session.doc->file_path, document);
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc)) << "the draft differs from the file";
  EXPECT_EQ(app.session.recovery_path, draft);
  save_document(app, *app.session.doc, kNow);
  EXPECT_NE(document_text(document).find("Draft Hello"), std::string::npos);
  EXPECT_FALSE(fs::exists(draft));
  EXPECT_FALSE(fs::exists(app_state::recovery_origin_path(draft)));
  EXPECT_FALSE(fs::exists(state() / "documents")) << "nothing saved into the state folder";
  EXPECT_EQ(settings::recent_entries(document_extensions()).size(), 1u);

  // The same for a workbook.
  close_document(app, kNow);
  open_book_and_type("9", true);
  press_ctrl(U'w');
  ASSERT_EQ(copies().size(), 1u);
  const fs::path book_draft = copies()[0];
  open_draft(app, 0, kNow);
  ASSERT_TRUE(workbook_open(app.session));
  const sheet::SheetSession& session = *app.session.sheet_window->sheet.session;
  EXPECT_EQ(session.name, "book.xlsx");
  EXPECT_EQ(session.path, book);
  EXPECT_NE(session.load.workbook->generation, session.saved_generation);
  press_ctrl(U's');
  EXPECT_EQ(workbook_cell(book, 0, 0), "9");
  EXPECT_FALSE(fs::exists(book_draft));
  EXPECT_TRUE(copies().empty());
}

// An install first keeps the unsaved edits of the open file, then goes on.
TEST_F(RecoveryOfFiles, AnInstallWritesTheCopiesAndGoesOn) {
  EXPECT_TRUE(update_host(app).write_recovery_copies()) << "nothing unsaved: nothing to keep";
  open_book_and_type("5", true);
  EXPECT_TRUE(update_host(app).write_recovery_copies());
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(workbook_cell(copies()[0], 0, 0), "5");
  // A copy that cannot be written stops the install.
  fs::remove(copies()[0]);
  fs::remove_all(state() / "recovery");
  velm_test_support::write_file(state() / "recovery", "not a folder");
  EXPECT_FALSE(update_host(app).write_recovery_copies());
  EXPECT_GE(journal_count("recovery_failed"), 1u);
}

}  // namespace
}  // namespace viewer::shell

/*
 * Opens good, damaged, oversized and encrypted files through open_document_tab and checks what the
 * user sees and what stays open. A failed open must leave one notice, a line on standard error and
 * a journal entry, and must not touch the document already shown. A successful open replaces that
 * document, after its unsaved edits have gone to a recovery copy. The tests share the shell
 * fixture's app and its private folders, and read the journal from disk. Editing by keys, from
 * layout to undo, is checked on a document opened the same way.
 */
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/window_events.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app_state/recovery.hpp>
#include <velm_test_support/corpus.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/sheet_window.hpp"

namespace viewer::shell {
namespace {

using ::viewer::shell::shell_tests::kData;
using ::viewer::shell::shell_tests::kNow;

// A known extension decides, in any letter case and against the sheet_mode flag: Report.DOCX stays
// a document even in sheet mode. With an unknown extension or none, the flag decides.
TEST(ChooseEditor, ByExtensionAndEdition) {
  struct RouteCase {
    const char* path;
    bool sheet_mode;
    EditorRoute expected;
  };
  // "/x/.xlsx" is a name with no extension, as a leading dot starts the name itself, so it falls
  // to the flag and becomes a document. In "archive.tar.xlsx" only the last extension counts.
  const std::vector<RouteCase> cases = {
      {"a/report.docx", false, EditorRoute::Document},    {"a/book.XLSX", false, EditorRoute::Workbook},
      {"book.xlsm", false, EditorRoute::Workbook},        {"/x/.xlsx", false, EditorRoute::Document},
      {"notes.txt", false, EditorRoute::Document},        {"notes.txt", true, EditorRoute::Workbook},
      {"no_extension", true, EditorRoute::Workbook},      {"Report.DOCX", true, EditorRoute::Document},
      {"archive.tar.xlsx", false, EditorRoute::Workbook},
  };
  for (const RouteCase& c : cases) {
    EXPECT_EQ(choose_editor(c.path, c.sheet_mode), c.expected) << c.path << " sheet " << c.sheet_mode;
  }
}

// Adds to the shell fixture a way to read the journal it writes under its state folder.
class OpenDocument : public shell_tests::ShellTest {
 protected:
  // Reads the whole file at each call, so a test sees the events of all its opens so far and not
  // just the latest.
  std::string journal() const { return velm_test_support::read_file(state() / "events.jsonl"); }
};

// A refusal is one notice naming the file's own kind, the cause and the
// keys of this platform; the journal and standard error keep the detail.
TEST_F(OpenDocument, FailuresGiveTheReasonTheHintAndTheJournal) {
  struct FailureCase {
    std::string path;
    std::string reason;
    // How the text on standard error goes on after "open failed: ". Workbook packages add "sml: "
    // in front of the "opc: " that documents give.
    std::string detail_start;
  };
  const i18n::ErrMsg& err = i18n::strings_en().err;
  const std::string too_large = (root_ / "huge.xlsx").string();
  {
    velm_test_support::write_file(too_large, "PK");
    // One byte over the limit. The file is written first because resize_file needs it to exist.
    // The cause expected for it is a failed read, not a broken package, unlike the workbook below.
    std::filesystem::resize_file(too_large, doc_state::kMaxPackageFileBytes + 1);  // sparse
  }
  const std::string broken_book = (root_ / "broken.xlsx").string();
  velm_test_support::write_file(broken_book, "not a zip");
  std::vector<FailureCase> cases = {
      {"/nonexistent/missing.docx", err.cannot_read_file, "cannot read the file: "},
      {kData + "/not_a_zip.docx", err.zip_broken, "opc: "},
      {kData + "/no_main_part.docx", err.part_missing, "opc: "},
      {kData, err.cannot_read_file, "cannot read the file: "},
      {"/nonexistent/missing.xlsx", err.cannot_read_file, "cannot read the file: "},
      {too_large, err.sheet_too_complex, "cannot read the file: "},
      {broken_book, err.sheet_zip_broken, "sml: opc: "},
  };
  // Files of other programs, read where they lie.
  const std::pair<const char*, const std::string*> hostile[] = {
      {"poi_poifs_protected_agile.docx", &err.encrypted},
      {"poi_document_bug53475-password-is-pass.docx", &err.encrypted},
      {"poi_poifs_protect.xlsx", &err.encrypted},
      {"poi_spreadsheet_protected_passtika.xlsx", &err.encrypted},
      {"poi_spreadsheet_crash-274d6342e4842d61be0fb48eaadad6208ae767ae.xlsx", &err.sheet_zip_broken},
  };
  // Set once a corpus file has been found, since the journal check for encrypted documents below
  // makes sense only then.
  bool hostile_read = false;
  for (const auto& [name, reason] : hostile) {
    const auto found = velm_test_support::corpus_file("hostile", name);
    if (!found) {
      // An absent corpus has been said once; a missing file is a fault.
      if (!found.error().folder_absent) ADD_FAILURE() << found.error().text;
      break;
    }
    hostile_read = true;
    const bool book = std::string_view(name).ends_with(".xlsx");
    cases.push_back({found->string(), *reason, book ? "sml: opc: " : "opc: "});
  }
  // All cases run on the same app, one after another. The notices are compared as a whole list, so
  // each failure has to replace the notice of the one before, not add to it.
  for (const FailureCase& c : cases) {
    ::testing::internal::CaptureStderr();
    open_document_tab(app, c.path, kNow);
    const std::string stderr_text = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(stderr_text.starts_with("open failed: " + c.detail_start)) << c.path << ": " << stderr_text;
    // Whatever does not end in .xlsx gets the wording for documents. That includes kData itself, a
    // folder passed as a path.
    const std::string kind = c.path.ends_with(".xlsx") ? ".xlsx" : ".docx";
    EXPECT_EQ(app.chrome.notices,
              (std::vector<std::string>{"Cannot open this file: " + c.reason + "\nDrop another " + kind +
                                        " file here, or press Ctrl+O to choose one."}))
        << c.path;
    const std::string other = kind == ".xlsx" ? ".docx" : ".xlsx";
    EXPECT_EQ(app.chrome.notices.front().find(other), std::string::npos) << c.path;
    // Nothing was open before the first case, so a refused file must leave neither a document nor
    // a workbook behind.
    EXPECT_EQ(app.session.doc, nullptr);
    EXPECT_FALSE(workbook_open(app.session));
  }
  // Read once after all the cases: each search below asks only that some entry holds the text.
  const std::string events = journal();
  EXPECT_NE(events.find(R"("bytes":0,"err":"cannot read the file: )"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("ok":false)"), std::string::npos) << events;
  // Only the corpus holds encrypted documents.
  if (hostile_read) {
    EXPECT_NE(events.find("encrypted (password-protected) document"), std::string::npos) << events;
  }

  // The same in Vietnamese.
  i18n::set_current_lang(i18n::Lang::Vi);
  open_document_tab(app, broken_book, kNow);
  const i18n::Strings& vi = i18n::strings_for(i18n::Lang::Vi);
  EXPECT_EQ(app.chrome.notices,
            (std::vector<std::string>{vi.file.open_failed + " " + vi.err.sheet_zip_broken + "\n" +
                                      vi.file.open_failed_hint_sheet}));
  EXPECT_EQ(app.chrome.notices.front().find("Cmd"), std::string::npos);
  // The language is set for the whole process, not for this app, so it has to be put back. The
  // checks in between are EXPECTs, which do not return early; an ASSERT there could leave later
  // tests in Vietnamese.
  i18n::set_current_lang(i18n::Lang::En);
}

TEST_F(OpenDocument, AFailedOpenLeavesTheOpenDocumentAlone) {
  open_document_tab(app, kData + "/small.docx", kNow);
  ASSERT_NE(app.session.doc, nullptr);
  EXPECT_TRUE(app.session.doc->editable());
  EXPECT_EQ(app.session.doc->name, "small.docx");
  EXPECT_EQ(app.session.doc_view->document_number, 1u);
  // Kept only to compare addresses: the same object must still be there after the failed open.
  DocState* before = app.session.doc.get();
  // A position other than the start, so that a reset of the view would show.
  app.frame.scroll_y = 300;
  ::testing::internal::CaptureStderr();
  // Standard error is captured around this call and the text dropped. Each capture has to be ended
  // before another can begin.
  open_document_tab(app, kData + "/not_a_zip.docx", kNow);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app.session.doc.get(), before) << "the failed open replaced the document";
  EXPECT_FLOAT_EQ(app.frame.scroll_y, 300) << "the view of the open document stays";
  EXPECT_EQ(app.chrome.notices.size(), 1u);
  const std::string events = journal();
  EXPECT_NE(events.find(R"("editable":true)"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("ev":"open")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("pages":1)"), std::string::npos) << events;
}

TEST_F(OpenDocument, OpeningAnotherKeepsUnsavedEditsInARecoveryCopy) {
  open_document_tab(app, kData + "/small.docx", kNow);
  ASSERT_NE(app.session.doc, nullptr);
  // Edits the document directly, past the window's input path, so the layout has to be brought up
  // to date by the next call. run_text, used in the test after this one, does that by itself.
  ASSERT_TRUE(doc_state::type_text(*app.session.doc, "Edited "));
  relayout_and_refresh(app);
  EXPECT_TRUE(has_unsaved_edits(*app.session.doc));
  open_document_tab(app, kData + "/pages.docx", kNow);
  ASSERT_NE(app.session.doc, nullptr);
  EXPECT_EQ(app.session.doc->name, "pages.docx");
  // The counter goes up with each document opened, so the second one is number 2.
  EXPECT_EQ(app.session.doc_view->document_number, 2u);
  ASSERT_TRUE(app.chrome.info_toast.has_value()) << "the user is told where the edits went";
  const std::filesystem::path recovery = state() / "recovery";
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(recovery)) {
    // The folder may hold more than the copy, as the path of origin is recorded too, so only .docx
    // files are counted.
    if (entry.path().extension() == ".docx") copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  // Beside it, the file it came from.
  EXPECT_EQ(app_state::read_recovery_origin(copies[0]), std::filesystem::absolute(kData + "/small.docx"));
  // Readable and writable by the owner alone, since the copy holds the user's text. The mask drops
  // the bits above the permissions.
  EXPECT_EQ(velm_test_support::mode_of(copies[0]) & 0777, 0600u);
  EXPECT_NE(app.chrome.info_toast->text.find(copies[0].string()), std::string::npos)
      << app.chrome.info_toast->text;
  // The copy is a package whose main part holds the edit.
  auto reopened = doc_state::load_docx_file(copies[0]);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_NE(reopened->document.find("Edited Hello window shell."), std::string::npos);
}

TEST_F(OpenDocument, KeysAndTypedTextEditRelayOutAndMoveTheCaret) {
  open_document_tab(app, kData + "/small.docx", kNow);
  ASSERT_NE(app.session.doc, nullptr);
  DocState& doc = *app.session.doc;
  // Enters one step below the window's events. The modifiers still come from app.frame, which is
  // how the undo at the end sets Ctrl.
  const auto key = [&](Key k) { dispatch_ui_input(app, KeyPressed{k, 0}, kNow); };
  const std::uint64_t generation = doc.layout_counter;
  run_text(app, "Xin chào ", kNow);
  // Offsets count characters, not bytes: "Xin chào " has nine characters but ten bytes in UTF-8.
  EXPECT_EQ(doc.caret, (velm_doc::TextPos{0, 9}));
  // The nine characters arrive as one text, so they make one edit and one new layout.
  EXPECT_EQ(doc.layout_counter, generation + 1) << "an edit lays the document out again";
  EXPECT_EQ(velm_doc::para_text(*doc.doc, 0).value_or(""), "Xin chào Hello window shell.");
  // Enter splits the paragraph at the caret, making four out of three, and the caret starts the
  // new one. The Backspace after it joins the two again, with the caret back at the join, offset
  // 9.
  key(Key::Enter);
  EXPECT_EQ(velm_doc::para_count(*doc.doc), 4u);
  EXPECT_EQ(doc.caret, (velm_doc::TextPos{1, 0}));
  key(Key::Backspace);
  EXPECT_EQ(doc.caret, (velm_doc::TextPos{0, 9}));
  EXPECT_EQ(velm_doc::para_count(*doc.doc), 3u);
  // Right at the end of a paragraph goes to the next one; Left at its start comes back.
  key(Key::End);
  EXPECT_EQ(doc.caret.offset, velm_doc::para_char_len(*doc.doc, 0).value_or(0));
  key(Key::ArrowRight);
  EXPECT_EQ(doc.caret, (velm_doc::TextPos{1, 0}));
  key(Key::ArrowLeft);
  EXPECT_EQ(doc.caret.para, 0u);
  key(Key::ArrowDown);
  EXPECT_EQ(doc.caret.para, 1u);
  ASSERT_TRUE(doc_state::caret_rect(doc).has_value());
  // Ctrl+Z takes the edits back one by one.
  app.frame.modifiers = kModCtrl;
  // Three edits were made: the text, the split and the join. Three undos take them back in reverse
  // order, the arrow keys in between adding none, and the paragraph reads as it did when opened.
  dispatch_ui_input(app, KeyPressed{Key::Character, U'z'}, kNow);
  dispatch_ui_input(app, KeyPressed{Key::Character, U'z'}, kNow);
  dispatch_ui_input(app, KeyPressed{Key::Character, U'z'}, kNow);
  EXPECT_EQ(velm_doc::para_text(*doc.doc, 0).value_or(""), "Hello window shell.");
}

TEST_F(OpenDocument, AWorkbookThatDoesNotLoadLeavesTheDocument) {
  open_document_tab(app, kData + "/small.docx", kNow);
  ASSERT_NE(app.session.doc, nullptr);
  // A file with a workbook's extension whose content is not a zip, so it goes to the workbook
  // loader and fails there.
  std::filesystem::copy_file(kData + "/not_a_zip.docx", root_ / "broken.xlsx");
  ::testing::internal::CaptureStderr();
  open_document_tab(app, kData + "/book.xlsx", kNow);
  EXPECT_NE(app.session.doc, nullptr);
  ASSERT_EQ(app.chrome.notices.size(), 1u);
  EXPECT_NE(app.chrome.notices[0].find(i18n::strings_en().err.cannot_read_file), std::string::npos);
  open_document_tab(app, (root_ / "broken.xlsx").string(), kNow);
  ::testing::internal::GetCapturedStderr();
  // Two failed opens in a row have left the document in place, and the second notice has taken the
  // place of the first.
  EXPECT_NE(app.session.doc, nullptr);
  EXPECT_EQ(app.chrome.notices.size(), 1u);
}

}  // namespace
}  // namespace viewer::shell

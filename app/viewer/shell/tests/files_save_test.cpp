// Save and Save As from the window, with a stand-in desktop portal on a
// private session bus answering each way a portal can.

#include "viewer/shell/files_save.hpp"
#include "viewer/shell/deferred.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "../../../../libs/velm-layout/tests/layout_fonts_fixture.hpp"
#include "../../files/tests/fake_portal.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/blank_template.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/shell/table_theme.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using ::viewer::shell::shell_tests::kNow;

// Fixture holding an unsaved document with known text, an app state and a portal that each test
// starts in the mode it needs. The document lives here and not in app.session, so the save tests
// pass it in themselves, while the open tests look at app.session.doc, which starts out null.
class SaveFromWindow : public velm_test_support::TempHomeTest {
 protected:
  // The language is fixed because the tests compare whole English messages. A failed ASSERT here
  // keeps the test body from running, so tests may use doc without checking it.
  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    app.timers.started_at = kNow;
    auto made =
        doc_state::new_document(settings::default_doc_settings(), "Untitled", layout_test::system_fonts());
    ASSERT_TRUE(made) << doc_state::display(made.error());
    doc = std::move(*made);
    // This edit supplies the words that saved files are searched for, and it leaves the revision
    // different from saved_revision, so a save has something to write.
    ASSERT_TRUE(velm_doc::insert_text(*doc->doc, 0, 0, "Typed words"));
  }

  // Mode is "uri:" plus the address the dialog answers with, or "cancel", "vanish" or "none". On
  // false the caller has to skip by itself, because GTEST_SKIP only returns from the function it
  // stands in.
  bool start_portal(const std::string& mode) {
    return portal.start(velm_fake_portal, mode, root_ / "portal.jsonl");
  }

  // Returns the events of one kind in the order they were written. Each line must be a JSON object
  // with an "ev" key; anything else throws and so fails the test.
  std::vector<nlohmann::json> journal(std::string_view event) const {
    std::vector<nlohmann::json> found;
    for (const auto& line :
         velm_test_support::lines_of(velm_test_support::read_file(state() / "events.jsonl"))) {
      auto parsed = nlohmann::json::parse(line);
      if (parsed.at("ev") == event) found.push_back(std::move(parsed));
    }
    return found;
  }

  // Reads the file back through the program's own loader, so a match also shows that the file can
  // be opened again. The marker returned on failure does not contain the searched words, so such a
  // search fails with no separate check.
  std::string saved_text(const fs::path& path) const {
    auto loaded = doc_state::load_docx_file(path);
    return loaded ? loaded->document : std::string("<not loaded>");
  }

  AppState app;
  std::unique_ptr<doc_state::DocState> doc;
  files_test::FakePortal portal;
};

// The extension is appended, not swapped: choosing a.txt must give a.txt.docx, and nothing may
// appear under the chosen name itself.
TEST_F(SaveFromWindow, SaveAsAddsTheExtensionAndRemembersTheFile) {
  const fs::path chosen = root_ / "a.txt";
  if (!start_portal("uri:file://" + chosen.string()))
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  // The document has no path yet, so Save has to ask for one. The outcome is checked only after
  // wait_for_save_dialog has returned.
  save_document(app, *doc, kNow);
  wait_for_save_dialog(app, *doc, kNow);
  const fs::path written = root_ / "a.txt.docx";
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_NE(saved_text(written).find("Typed words"), std::string::npos);
  EXPECT_EQ(doc->name, "a.txt.docx");
  EXPECT_EQ(doc->file_path, written);
  EXPECT_EQ(doc->saved_revision, doc->revision());
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_EQ(app.chrome.info_toast->text, "Saved");
  const auto events = journal("save_as");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("result"), "Saved");
  const std::string_view docx[] = {".docx"};
  const auto recent = settings::recent_entries(docx);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front().path, written.string());
  // The portal was asked with the suggested name and the Word filter.
  const auto call = nlohmann::json::parse(velm_test_support::read_file(root_ / "portal.jsonl"));
  // "Untitled" is the name given to the document in SetUp.
  EXPECT_EQ(call.at("current_name"), "Untitled.docx");

  // A second Save goes to that path without a dialog; nothing changed.
  save_document(app, *doc, kNow);
  // No wait is needed this time: file_path is set and saved_revision equals the current revision,
  // so the answer is there as soon as the call returns.
  EXPECT_EQ(app.chrome.info_toast->text, "No changes");
}

TEST_F(SaveFromWindow, StagedCopiesOfAnInterruptedSaveAreNamedNotDeleted) {
  // The leftover lies in the folder being saved to, and its name ends in that of the target,
  // b.docx.
  const fs::path stale = root_ / "velm-save-99999999-0-b.docx";
  velm_test_support::write_file(stale, "the only whole copy");
  if (!start_portal("uri:file://" + (root_ / "b.docx").string())) GTEST_SKIP() << "no private session bus";
  save_docx_as(app.session, app.frame, *doc, kNow);
  wait_for_save_dialog(app, *doc, kNow);
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_EQ(app.chrome.info_toast->text,
            "Saved — copies left by an interrupted save are beside it: velm-save-99999999-0-b.docx");
  // The content is compared as well, since the leftover may be all that remains of someone's work
  // and must be neither removed nor overwritten.
  EXPECT_EQ(velm_test_support::read_file(stale), "the only whole copy");
  ASSERT_EQ(journal("save_stale_copies").size(), 1u);
}

TEST_F(SaveFromWindow, OpenGoesThroughThePortal) {
  const fs::path picked = root_ / "picked.docx";
  fs::copy_file(fs::path(VELM_TEST_DATA_DIR) / "small.docx", picked);
  if (!start_portal("uri:file://" + picked.string()))
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  // Unlike the save tests, no wait follows: the opened document is expected in app.session.doc
  // when this call returns.
  run_deferred_action(app, doc_state::EditOutcome::of(doc_state::OutcomeCode::OpenFile), kNow);
  ASSERT_NE(app.session.doc, nullptr);
  EXPECT_EQ(app.session.doc->file_path, picked);
  EXPECT_TRUE(app.chrome.notices.empty());
}

// Toasts and notices are separate channels, so both are checked for silence.
TEST_F(SaveFromWindow, ACancelledOpenOpensNothingAndSaysNothing) {
  if (!start_portal("cancel")) GTEST_SKIP() << "no private session bus (dbus-run-session)";
  run_deferred_action(app, doc_state::EditOutcome::of(doc_state::OutcomeCode::OpenFile), kNow);
  EXPECT_EQ(app.session.doc, nullptr);
  EXPECT_FALSE(app.chrome.error_toast.has_value());
  EXPECT_TRUE(app.chrome.notices.empty());
}

// A cancelled dialog is not a failed save: it leaves no toast and no save_as event, whereas a save
// that fails after a path was chosen leaves both.
TEST_F(SaveFromWindow, CancelIsSilentAndLeavesTheDocumentUnsaved) {
  if (!start_portal("cancel")) GTEST_SKIP() << "no private session bus (dbus-run-session)";
  save_docx_as(app.session, app.frame, *doc, kNow);
  wait_for_save_dialog(app, *doc, kNow);
  EXPECT_FALSE(app.chrome.info_toast);
  EXPECT_FALSE(app.chrome.error_toast);
  EXPECT_FALSE(doc->file_path);
  EXPECT_NE(doc->saved_revision, doc->revision());
  EXPECT_TRUE(journal("save_as").empty());
}

TEST_F(SaveFromWindow, ABrokenDialogIsANoticeAndNothingIsWritten) {
  struct Case {
    std::string mode;
    std::string notice_start;
  };
  // The first row answers with an address that is not a local file; in the second the service goes
  // away without answering.
  const std::vector<Case> cases = {
      {"uri:https://example.com/a.docx",
       "Only a file on this computer can be chosen, not https://example.com/a.docx"},
      {"vanish", "The file dialog failed: the file dialog service stopped"},
  };
  for (const Case& c : cases) {
    // Each row has a portal of its own, which is destroyed at the end of the pass, so one mode
    // cannot answer for the next.
    files_test::FakePortal own;
    if (!own.start(velm_fake_portal, c.mode, root_ / "portal.jsonl"))
      GTEST_SKIP() << "no private session bus";
    // Without the reset, the toast of the previous row could satisfy the ASSERT below.
    app.chrome.error_toast.reset();
    save_docx_as(app.session, app.frame, *doc, kNow);
    wait_for_save_dialog(app, *doc, kNow);
    ASSERT_TRUE(app.chrome.error_toast) << c.mode;
    EXPECT_TRUE(app.chrome.error_toast->text.starts_with(c.notice_start)) << app.chrome.error_toast->text;
    EXPECT_FALSE(doc->file_path);
  }
  // A dialog that breaks must not lead to the fallback into the state folder; that is kept for
  // having no portal at all.
  EXPECT_FALSE(fs::exists(state() / "documents"));
}

// Without any portal an untitled document is still saved, into the state
// folder, and the notice names the file.
TEST_F(SaveFromWindow, WithoutAPortalAnUntitledDocumentGoesToTheStateFolder) {
  if (!start_portal("none")) GTEST_SKIP() << "no private session bus (dbus-run-session)";
  fs::create_directories(state() / "documents");
  // The plain name is taken beforehand, so the save has to move on to "Untitled (2).docx" and
  // leave the existing file as it was.
  velm_test_support::write_file(state() / "documents" / "Untitled.docx", "someone else's");
  save_document(app, *doc, kNow);
  wait_for_save_dialog(app, *doc, kNow);
  const fs::path written = state() / "documents" / "Untitled (2).docx";
  EXPECT_NE(saved_text(written).find("Typed words"), std::string::npos);
  EXPECT_EQ(velm_test_support::read_file(state() / "documents" / "Untitled.docx"), "someone else's");
  EXPECT_EQ(doc->file_path, written);
  ASSERT_TRUE(app.chrome.info_toast) << (app.chrome.error_toast ? app.chrome.error_toast->text : "");
  EXPECT_EQ(app.chrome.info_toast->text, "No file dialog is available — saved to " + written.string());
}

TEST_F(SaveFromWindow, AFailedSaveShowsTheFailureNotice) {
  // The folder is never created, so writing the full copy beside the target fails with "No such
  // file or directory".
  const fs::path folder = root_ / "missing";
  if (!start_portal("uri:file://" + (folder / "x.docx").string())) GTEST_SKIP() << "no private session bus";
  save_docx_as(app.session, app.frame, *doc, kNow);
  wait_for_save_dialog(app, *doc, kNow);
  ASSERT_TRUE(app.chrome.error_toast);
  EXPECT_EQ(app.chrome.error_toast->text,
            "NOT saved (the original file is untouched): cannot write the full copy to " +
                (folder / "x.docx").string() + ": No such file or directory (os error 2)");
  const auto events = journal("save_as");
  ASSERT_EQ(events.size(), 1u);
  // Only the start is compared, up to where the path begins.
  EXPECT_TRUE(events[0].at("result").get<std::string>().starts_with("Failed(Staging { path: ")) << events[0];
}

// A theme file picked in the desktop's open dialog is installed under its
// stem and chosen; a picked file that is no theme leaves a toast naming the
// failure and installs nothing.
TEST_F(SaveFromWindow, ThemeFilesAreInstalledFromTheOpenDialog) {
  apply_derive_preset(app, 3);  // a theme this program wrote is a valid file to pick
  const fs::path derived = state() / "themes" / "mix-1a5fb4.toml";
  ASSERT_TRUE(fs::exists(derived));
  const fs::path picked = root_ / "ocean.toml";
  // The copy has the same content as the derived theme, so only the file name can account for the
  // id "ocean" expected below.
  fs::copy_file(derived, picked);
  if (!start_portal("uri:file://" + picked.string()))
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  run_deferred_action(app, doc_state::EditOutcome::of(doc_state::OutcomeCode::InstallThemeFile), kNow);
  EXPECT_TRUE(fs::exists(state() / "themes" / "ocean.toml"));
  ASSERT_TRUE(app.chrome.info_toast);
  EXPECT_NE(app.chrome.info_toast->text.find("Installed theme"), std::string::npos)
      << app.chrome.info_toast->text;
  // The index is checked first, as reading past the end of families would be undefined behaviour.
  ASSERT_LT(app.prefs.theme_index, app.prefs.themes.families.size());
  EXPECT_EQ(app.prefs.themes.families[app.prefs.theme_index].id, "ocean");
}

TEST_F(SaveFromWindow, APickedFileThatIsNoThemeIsAToast) {
  const fs::path picked = root_ / "notes.toml";
  // The bracket is never closed, so the text is not even valid TOML.
  velm_test_support::write_file(picked, "this = [is not a theme");
  if (!start_portal("uri:file://" + picked.string()))
    GTEST_SKIP() << "no private session bus (dbus-run-session)";
  run_deferred_action(app, doc_state::EditOutcome::of(doc_state::OutcomeCode::InstallThemeFile), kNow);
  ASSERT_TRUE(app.chrome.error_toast);
  // rfind with position 0 can match only at the very start, which makes this a prefix test; the
  // detail after the prefix is left open.
  EXPECT_EQ(app.chrome.error_toast->text.rfind("Install failed: ", 0), 0u) << app.chrome.error_toast->text;
  EXPECT_FALSE(fs::exists(state() / "themes" / "notes.toml"));
}

}  // namespace
}  // namespace viewer::shell

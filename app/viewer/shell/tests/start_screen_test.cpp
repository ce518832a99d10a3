// The start screen's rows: size labels in both languages, missing recent
// files, and drafts from the recovery folder.

#include "viewer/shell/start_screen.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <app_state/state_dir.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "viewer/settings/recent.hpp"
#include "viewer/shell/files_trash.hpp"

namespace viewer::shell {
namespace {

// Cases sit on both sides of each unit step. Bytes and KB are whole numbers, MB and GB carry one
// decimal, and Vietnamese swaps the comma and the dot of the English form.
TEST(SizeLabel, BytesKilobytesMegabytesGigabytes) {
  struct Case {
    std::uint64_t bytes;
    std::string en;
    std::string vi;
  };
  // The unit follows from the byte count before rounding: 1048575 is one byte short of a megabyte,
  // so it stays in KB and rounds up to 1,024 KB. Likewise 1536 / 1024 = 1.5 becomes 2 KB. The ull
  // in the last case keeps the product in 64 bits, as it would overflow an int.
  const std::vector<Case> cases = {
      {0, "0 B", "0 B"},
      {1023, "1,023 B", "1.023 B"},
      {1024, "1 KB", "1 KB"},
      {1536, "2 KB", "2 KB"},
      {1048575, "1,024 KB", "1.024 KB"},
      {1048576, "1.0 MB", "1,0 MB"},
      {1572864, "1.5 MB", "1,5 MB"},
      // 1023.96 MB: the tenth rounds to ten and carries.
      {static_cast<std::uint64_t>(1023.96 * 1048576), "1,024.0 MB", "1.024,0 MB"},
      {1073741824, "1.0 GB", "1,0 GB"},
      {5ull * 1073741824 + 536870912, "5.5 GB", "5,5 GB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(size_label(c.bytes, i18n::Lang::En), c.en) << c.bytes;
    EXPECT_EQ(size_label(c.bytes, i18n::Lang::Vi), c.vi) << c.bytes;
  }
}

class StartScreen : public velm_test_support::TempHomeTest {};

TEST_F(StartScreen, RecentRowsWithLabelsAndMissingFilesAndDrafts) {
  const auto present = root_ / "present.docx";
  // 1536 bytes make the row's label show the rounded 2 KB checked below.
  velm_test_support::write_file(present, std::string(1536, 'x'));
  const auto gone = root_ / "gone.docx";
  velm_test_support::write_file(gone, "x");
  settings::add_recent_file(gone, 100);
  settings::add_recent_file(present, 200);
  // Newest of the three, yet the document list must leave it out by its extension. The file is
  // never created, and the spreadsheet list still names it.
  settings::add_recent_file(root_ / "book.xlsx", 300);
  // Removed only after it was listed, so the entry outlives its file: the row stays, marked
  // missing, with empty size and time labels.
  std::filesystem::remove(gone);
  const auto draft = app_state::write_recovery("Untitled");
  ASSERT_TRUE(draft);

  const auto now = app_state::unix_now_secs();
  const auto home = build_home_screen(document_extensions(), now, i18n::Lang::En, 1);
  ASSERT_EQ(home->recent.size(), 2u);
  // The later time comes first: 200 before 100.
  EXPECT_EQ(home->recent[0].name, "present.docx");
  EXPECT_EQ(home->recent[0].size_label, "2 KB");
  EXPECT_FALSE(home->recent[0].time_label.empty());
  EXPECT_FALSE(home->recent[0].missing);
  EXPECT_EQ(home->recent[1].name, "gone.docx");
  EXPECT_TRUE(home->recent[1].missing);
  EXPECT_TRUE(home->recent[1].size_label.empty());
  EXPECT_TRUE(home->recent[1].time_label.empty());
  ASSERT_EQ(home->drafts.size(), 1u);
  EXPECT_EQ(home->drafts[0].path, *draft);
  EXPECT_EQ(home->page, 1);

  AppState app;
  refresh_recent_files(app, Instant{} + std::chrono::seconds(7));
  ASSERT_TRUE(app.chrome.home);
  EXPECT_EQ(app.chrome.home->recent.size(), 2u);
  // The stamp is the instant passed in, not a reading of the clock.
  EXPECT_EQ(app.timers.recent_refreshed_at, Instant{} + std::chrono::seconds(7));

  const auto sheets = build_home_screen(sheet_extensions(), now, i18n::Lang::En, 0);
  ASSERT_EQ(sheets->recent.size(), 1u);
  EXPECT_EQ(sheets->recent[0].name, "book.xlsx");
  // The draft written above is still on disk, but only the document screen lists it.
  EXPECT_TRUE(sheets->drafts.empty());
}

// Deleting from the lists: a recent file goes to the trash of the data
// folder and leaves the list; a draft is deleted for good; a failure is a
// journal line and one notice naming the entry.
TEST_F(StartScreen, DeletingListedFiles) {
  ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  // The variable set above moves the trash under the test's own folder, where the checks below
  // look for it.
  std::filesystem::create_directories(root_ / "data");
  // The notice at the end is compared as English text.
  i18n::set_current_lang(i18n::Lang::En);
  AppState app;
  const auto file = root_ / "old.docx";
  velm_test_support::write_file(file, "old");
  settings::add_recent_file(file, 100);
  carry_out_delete(app, {PendingDelete::Kind::Recent, file.string(), "old.docx"}, Instant{});
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(velm_test_support::read_file(root_ / "data" / "Trash" / "files" / "old.docx"), "old");
  EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "Trash" / "info" / "old.docx.trashinfo"));
  EXPECT_TRUE(settings::recent_entries(document_extensions()).empty());
  ASSERT_TRUE(app.chrome.home);  // the lists were rebuilt at once
  EXPECT_TRUE(app.chrome.home->recent.empty());
  EXPECT_FALSE(app.chrome.error_toast);

  const auto draft = app_state::write_recovery("Draft");
  ASSERT_TRUE(draft);
  carry_out_delete(app, {PendingDelete::Kind::Recovered, draft->string(), "Draft"}, Instant{});
  EXPECT_FALSE(std::filesystem::exists(*draft));
  // A draft bypasses the trash, unlike the recent file above.
  EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "Trash" / "files" / draft->filename()));

  // The same draft again: its file is already gone, which brings about a real failure.
  carry_out_delete(app, {PendingDelete::Kind::Recovered, draft->string(), "Draft"}, Instant{});
  ASSERT_TRUE(app.chrome.error_toast);
  EXPECT_EQ(app.chrome.error_toast->text, "Could not delete Draft");
  const auto journal = velm_test_support::read_file(state() / "events.jsonl");
  // The message contains a parenthesis followed by a quote, which would end a plain raw string,
  // hence the j delimiter. Searching for this fragment leaves the line's other fields unchecked.
  const std::string line =
      R"j("err":"No such file or directory (os error 2)","ev":"recovered_delete_failed")j";
  EXPECT_NE(journal.find(line), std::string::npos) << journal;
}

}  // namespace
}  // namespace viewer::shell

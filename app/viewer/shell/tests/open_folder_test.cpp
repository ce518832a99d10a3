/*
 * Tests opening the folder that holds a file, from the path handed in to the program started for
 * it. The tests pass their own opener, either a script that reports what it was given or a path
 * where nothing exists, so no file manager is needed. Results are read back from the toast and
 * notices on the app state, and from the journal and the recent list in the state folder.
 */
#include "viewer/shell/open_folder.hpp"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "velm_test_support/files.hpp"
#include "velm_test_support/private_display.hpp"
#include "velm_test_support/temp_home.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using velm_test_support::eventually;
const Instant kFolderNow = Instant{} + std::chrono::seconds(90);

// A child that has ended but was never collected still has a /proc entry,
// in state Z.
bool process_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // No entry at all means the parent has collected the process.
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The state letter follows the command name, which may itself hold spaces or a ')', so the
  // search runs from the end. In "71 (opener.sh) Z 1" the last ')' is at 13 and the letter at 15;
  // that Z does not count as gone.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'X';
}

class OpenFolder : public shell_tests::ShellTest {
 protected:
  OpenFolder() : ShellTest(kFolderNow) {}
  void SetUp() override {
    ShellTest::SetUp();
    app.timers.recent_refreshed_at = kFolderNow;
  }
  std::string journal() const { return velm_test_support::read_file(state() / "events.jsonl"); }
};

TEST_F(OpenFolder, TheOpenerGetsTheFolderAndIsCollectedWhenItEnds) {
  const fs::path docs = root_ / "docs";
  fs::create_directories(docs);
  velm_test_support::write_file(docs / "report.docx", "x");
  const fs::path said = root_ / "opener-said";
  const fs::path opener = root_ / "opener.sh";
  // The script writes under a .tmp name and then renames, so once `said` exists it holds the whole
  // line and the wait below cannot read half of it.
  velm_test_support::write_file(opener, "#!/bin/sh\necho \"$$ $1\" > " + said.string() + ".tmp\nmv " +
                                            said.string() + ".tmp " + said.string() + "\n");
  ::chmod(opener.c_str(), 0700);

  // The parent as written is "docs/."; the opener must get the canonical "docs".
  open_containing_folder(app, docs / "." / "report.docx", kFolderNow, opener.string());
  ASSERT_TRUE(eventually([&] { return fs::exists(said); })) << "the opener never ran";
  std::istringstream words(velm_test_support::read_file(said));
  int pid = 0;
  std::string argument;
  words >> pid >> argument;
  EXPECT_EQ(argument, fs::canonical(docs).string()) << "the canonical folder, the file's parent";
  EXPECT_TRUE(eventually([&] { return process_gone(pid); })) << "the ended opener was left a zombie";
  EXPECT_FALSE(app.chrome.error_toast.has_value());
  EXPECT_EQ(journal().find("open_folder_failed"), std::string::npos);
}

TEST_F(OpenFolder, AnOpenerThatCannotStartIsJournalledAndShown) {
  velm_test_support::write_file(root_ / "report.docx", "x");
  open_containing_folder(app, root_ / "report.docx", kFolderNow, (root_ / "no-such-opener").string());
  ASSERT_TRUE(app.chrome.error_toast.has_value());
  EXPECT_EQ(app.chrome.error_toast->text, "Could not open the folder containing this file.");
  const std::string events = journal();
  EXPECT_NE(events.find("\"open_folder_failed\""), std::string::npos) << events;
  EXPECT_NE(events.find("no-such-opener"), std::string::npos) << events;
}

TEST_F(OpenFolder, AFileThatIsGoneLeavesTheRecentList) {
  const fs::path gone = root_ / "gone.docx";
  velm_test_support::write_file(gone, "x");
  settings::add_recent_file(gone, 100);
  fs::remove(gone);
  // This opener does not exist, so trying to start it would raise the error toast, as in the test
  // above.
  open_containing_folder(app, gone, kFolderNow, (root_ / "never-started").string());
  ASSERT_EQ(app.chrome.notices.size(), 1u);
  EXPECT_EQ(app.chrome.notices.front(),
            "This file is no longer at its old path — it was removed from the list.");
  EXPECT_FALSE(app.chrome.error_toast.has_value()) << "nothing was started";
  EXPECT_EQ(velm_test_support::read_file(state() / "ui.json").find("gone.docx"), std::string::npos);
}

TEST(ContainingFolder, ParentOfTheCanonicalPathOrThePathItself) {
  EXPECT_EQ(containing_folder("/"), fs::path("/"));
  // A path that does not exist has no canonical form; its parent is then taken from the path as
  // given.
  EXPECT_EQ(containing_folder("/no/such/dir/file.docx"), fs::path("/no/such/dir"));
  EXPECT_EQ(containing_folder("file.docx"), fs::path("file.docx")) << "no parent: the path itself";
}

}  // namespace
}  // namespace viewer::shell

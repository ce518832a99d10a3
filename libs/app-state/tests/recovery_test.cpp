/*
 * Checks how a document name becomes a file stem, how write_recovery reserves an empty private
 * file under that stem, how write_file_synced later fills it, and how list_recovery_copies orders,
 * caps and prunes the folder. The stem cases are plain string checks; the rest run on the
 * fixture's temporary HOME, so the folders and modes are real. Ages are faked with set_mtime and
 * must be set before a listing, because the listing itself deletes files.
 */
#include "app_state/recovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "test_support.hpp"

namespace app_state_test {
namespace {

using app_state::recovery_stem;

TEST(RecoveryStem, DerivedFromDisplayName) {
  struct Case {
    const char* name;
    const char* stem;
  };
  // The suffix is matched by exact case, so "report.DOCX" keeps it. A pair of dots counts as one
  // replaced unit: "x/../../etc" has three slashes and two dot pairs, hence five underscores for
  // seven characters. Names with nothing usable left fall back to "document".
  const Case cases[] = {
      {"Report.docx", "Report"},
      {"report.DOCX", "report.DOCX"},
      {"  a/b:c  ", "a_b_c"},
      {"..hidden", "_hidden"},
      {"...", "_"},
      {".docx", "docx"},
      {"a .docx", "a"},
      {".", "document"},
      {"   ", "document"},
      {"", "document"},
      {"Tài liệu trống", "Tài liệu trống"},
      {"tab\tinside", "tab_inside"},
      {"x/../../etc", "x_____etc"},
      {"Ⅻ ٣ 5", "Ⅻ ٣ 5"},  // letter and other numbers stay
  };
  for (const auto& c : cases) EXPECT_EQ(recovery_stem(c.name), c.stem) << '"' << c.name << '"';
}

TEST(RecoveryStem, KeepsSixtyCharacters) {
  std::string name;
  // The limit counts characters, not bytes. This letter takes several bytes in UTF-8, so a cut at
  // sixty bytes would give a shorter stem than expected here.
  for (int i = 0; i < 70; ++i) name += "ệ";
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "ệ";
  EXPECT_EQ(recovery_stem(name), expected);
}

TEST_F(StateTest, ReservesFreshNamesUntilExhausted) {
  const fs::path folder = state() / "recovery";
  const auto first = app_state::write_recovery("Report.docx");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, folder / "Report.docx");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(*first), 0600u);
  // Reserving creates the file at once with no contents. That holds the name against the next
  // caller and gives write_file_synced the existing file it requires.
  EXPECT_EQ(fs::file_size(*first), 0u);
  const auto second = app_state::write_recovery("Report.docx");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, folder / "Report-1.docx");

  // "Report" and "Report.docx" share one stem, so these calls continue the same series. The plain
  // name plus suffixes 1 to 15 make 16 names, after which the call gives up instead of reusing
  // one.
  for (int n = 2; n <= 15; ++n) {
    const auto next = app_state::write_recovery("Report");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->filename().string(), "Report-" + std::to_string(n) + ".docx");
  }
  EXPECT_FALSE(app_state::write_recovery("Report"));  // all 16 names taken
}

TEST_F(StateTest, LongestNameCanStillBeRewritten) {
  std::string name;
  for (int i = 0; i < 70; ++i) name += "\U00020000";  // a letter of four bytes
  const auto path = app_state::write_recovery(name);
  ASSERT_TRUE(path);
  // Sixty letters of four bytes plus ".docx" make 245 bytes. Common Linux file systems allow 255
  // for one name, so little room is left for a longer temporary name during the rewrite that
  // follows.
  EXPECT_EQ(path->filename().string().size(), 60u * 4 + 5);
  EXPECT_TRUE(app_state::write_file_synced(*path, "PK"));
  EXPECT_EQ(read_file(*path), "PK");
}

TEST_F(StateTest, ReservedCopyIsWrittenWholeAndRewritten) {
  const auto path = app_state::write_recovery("Tài liệu trống");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename().string(), "Tài liệu trống.docx");
  ASSERT_TRUE(app_state::write_file_synced(*path, "PK first"));
  ASSERT_TRUE(app_state::write_file_synced(*path, "PK second"));
  EXPECT_EQ(read_file(*path), "PK second");
  EXPECT_EQ(mode_of(*path), 0600u);
  // Once a copy has been removed, a late write must fail rather than bring it back.
  fs::remove(*path);
  EXPECT_FALSE(app_state::write_file_synced(*path, "PK third"));  // not created again
  EXPECT_FALSE(fs::exists(*path));
}

// Sets access and modification time alike, on a link itself rather than its target. A failed
// ASSERT here returns only from this helper; the calling case goes on.
void set_mtime(const fs::path& path, std::int64_t secs) {
  struct timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(StateTest, ListingKeepsTenNewestAndPrunesTheRest) {
  const fs::path folder = *app_state::state_subdir("recovery");
  const auto now = static_cast<std::int64_t>(app_state::unix_now_secs());
  for (int i = 0; i < 12; ++i) {
    const fs::path copy = folder / fmt::format("c{}.docx", i);
    write_file(copy, "x");
    // c0 is the newest at 1000 seconds and c11 the oldest at 12000. All are far younger than the
    // age limit, so only the cap of ten can remove c10 and c11.
    set_mtime(copy, now - 1000 * (i + 1));
  }
  const auto copies = app_state::list_recovery_copies();
  ASSERT_EQ(copies.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(copies[i].name, fmt::format("c{}.docx", i));
    EXPECT_EQ(copies[i].path, folder / copies[i].name);
    EXPECT_EQ(copies[i].modified_secs, static_cast<std::uint64_t>(now - 1000 * (i + 1)));
  }
  EXPECT_FALSE(fs::exists(folder / "c10.docx"));
  EXPECT_FALSE(fs::exists(folder / "c11.docx"));
}

TEST_F(StateTest, ListingDeletesOldCopiesAndIgnoresOtherFiles) {
  const fs::path folder = *app_state::state_subdir("recovery");
  const auto now = static_cast<std::int64_t>(app_state::unix_now_secs());
  write_file(folder / "old.docx", "x");
  // 31 days is past the limit of 2592000 seconds, which is 30 days of 86400. young.docx below sits
  // 60 seconds inside it, enough slack for the time the case takes to run.
  set_mtime(folder / "old.docx", now - 31 * 86400);
  write_file(folder / "young.docx", "x");
  set_mtime(folder / "young.docx", now - 2592000 + 60);
  write_file(folder / "future.docx", "x");
  set_mtime(folder / "future.docx", now + 5000);
  write_file(folder / "epoch.docx", "x");
  // A modification time of zero is exempt from the age rule: the copy is kept and sorted last.
  set_mtime(folder / "epoch.docx", 0);
  write_file(folder / "notes.txt", "x");
  set_mtime(folder / "notes.txt", now - 40 * 86400);
  write_file(folder / "x.DocX", "x");
  set_mtime(folder / "x.DocX", now - 10);
  write_file(folder / ".docx", "x");
  // A directory with a matching name is listed too, so an entry need not be a regular file. Its
  // time is set after creation to fix its place in the order.
  fs::create_directory(folder / "folder.docx");
  set_mtime(folder / "folder.docx", now - 20);

  const auto copies = app_state::list_recovery_copies();
  std::vector<std::string> names;
  for (const auto& copy : copies) names.push_back(copy.name);
  // Newest first: 5000 seconds ahead, then 10 and 20 seconds old, then almost 30 days, then the
  // epoch. x.DocX shows that the listing ignores the extension's case, unlike recovery_stem.
  const std::vector<std::string> expected = {"future.docx", "x.DocX", "folder.docx", "young.docx",
                                             "epoch.docx"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(copies.back().modified_secs, 0u);
  EXPECT_FALSE(fs::exists(folder / "old.docx"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_TRUE(fs::exists(folder / ".docx"));
}

// A workbook's copy is named and listed as a document's is, with its own
// extension; the file a copy came from is kept beside it and goes with it.
TEST_F(StateTest, WorkbookCopiesAndTheFileTheyCameFrom) {
  const fs::path folder = *app_state::state_subdir("recovery");
  EXPECT_EQ(recovery_stem("Budget.xlsx", "xlsx"), "Budget");
  // Without the second argument only ".docx" is stripped, so the workbook suffix stays in the
  // stem.
  EXPECT_EQ(recovery_stem("Budget.xlsx"), "Budget.xlsx");
  const auto book = app_state::write_recovery("Budget.xlsx", "xlsx");
  ASSERT_TRUE(book);
  EXPECT_EQ(*book, folder / "Budget.xlsx");
  EXPECT_EQ(app_state::write_recovery("Budget.xlsx", "xlsx"), folder / "Budget-1.xlsx");
  EXPECT_FALSE(app_state::write_recovery("x", "exe")) << "only the copies' own extensions";

  // Kept, read back and replaced: the side file is private and named after the copy.
  EXPECT_FALSE(app_state::read_recovery_origin(*book));
  ASSERT_TRUE(app_state::write_recovery_origin(*book, fs::path("/work/Budget.xlsx")));
  EXPECT_EQ(app_state::recovery_origin_path(*book), folder / "Budget.xlsx.origin");
  EXPECT_EQ(mode_of(folder / "Budget.xlsx.origin"), 0600u);
  EXPECT_EQ(app_state::read_recovery_origin(*book), fs::path("/work/Budget.xlsx"));
  ASSERT_TRUE(app_state::write_recovery_origin(*book, fs::path("/work/other.xlsx")));
  EXPECT_EQ(app_state::read_recovery_origin(*book), fs::path("/work/other.xlsx"));
  // A copy of an untitled file keeps none, and a relative path is no origin.
  ASSERT_TRUE(app_state::write_recovery_origin(*book, std::nullopt));
  EXPECT_FALSE(fs::exists(folder / "Budget.xlsx.origin"));
  // Written directly, past write_recovery_origin, to show that the reader itself rejects a
  // relative path.
  write_file(folder / "Budget.xlsx.origin", "relative/Budget.xlsx");
  EXPECT_FALSE(app_state::read_recovery_origin(*book));

  // Listed beside documents; the side files are not copies.
  ASSERT_TRUE(app_state::write_recovery_origin(*book, fs::path("/work/Budget.xlsx")));
  write_file(folder / "Notes.docx", "x");
  write_file(folder / "Macro.XLSM", "x");
  std::vector<std::string> names;
  for (const auto& copy : app_state::list_recovery_copies()) names.push_back(copy.name);
  // The files are created moments apart, so their order by time is not dependable; sorting by name
  // leaves only membership to compare.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Budget-1.xlsx", "Budget.xlsx", "Macro.XLSM", "Notes.docx"}));

  // Pruned or removed, a copy takes its side file along.
  const auto now = static_cast<std::int64_t>(app_state::unix_now_secs());
  // Only the copy is aged, not its side file, so the side file can disappear only by following its
  // copy.
  set_mtime(*book, now - 31 * 86400);
  (void)app_state::list_recovery_copies();
  EXPECT_FALSE(fs::exists(*book));
  EXPECT_FALSE(fs::exists(folder / "Budget.xlsx.origin"));
  ASSERT_TRUE(app_state::write_recovery_origin(folder / "Notes.docx", fs::path("/work/Notes.docx")));
  app_state::remove_recovery_copy_quiet(folder / "Notes.docx");
  EXPECT_FALSE(fs::exists(folder / "Notes.docx"));
  EXPECT_FALSE(fs::exists(folder / "Notes.docx.origin"));
}

TEST_F(StateTest, ListingWithoutStateFolderIsEmpty) {
  ::unsetenv("HOME");
  // With no folder to resolve, listing gives an empty result and reserving gives none.
  EXPECT_TRUE(app_state::list_recovery_copies().empty());
  EXPECT_FALSE(app_state::write_recovery("x"));
}

// A link planted in place of the recovery folder must neither receive new
// files nor have the files it points at pruned.
TEST_F(StateTest, LinkedRecoveryFolderIsNeitherWrittenNorPruned) {
  // Creates the state folder first, so that the link can be placed inside it.
  ASSERT_TRUE(app_state::state_dir());
  const fs::path documents = root_ / "documents";
  fs::create_directory(documents);
  // Twelve files exceed the cap of ten, so a listing that followed the link would delete two and
  // the final count would show it.
  for (int i = 0; i < 12; ++i) write_file(documents / fmt::format("d{}.docx", i), "mine");
  fs::create_directory_symlink(documents, state() / "recovery");
  EXPECT_FALSE(app_state::write_recovery("x"));
  EXPECT_TRUE(app_state::list_recovery_copies().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 12);
}

}  // namespace
}  // namespace app_state_test

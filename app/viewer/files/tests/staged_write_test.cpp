// The staged write's failure table: what each fault leaves on disk, the
// error it gives and the text that error shows.

#include "viewer/files/staged_write.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <velm_test_support/as_nobody.hpp>
#include <velm_test_support/file_size_limit.hpp>
#include <velm_test_support/files.hpp>
#include <velm_test_support/temp_home.hpp>

#include "viewer/files/stale_copies.hpp"

namespace viewer::files {
namespace {

namespace fs = std::filesystem;
using velm_test_support::read_file;
using velm_test_support::write_file;

// A view, not a copy: the text must outlive the span. The string literals passed here last for the
// whole run, and `big` outlives its call.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Returns 0 when stat fails, so a file that has vanished never equals an inode number recorded
// earlier. stat follows links, so the path of a link yields the number of the file behind it.
ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Directory iteration has no set order, so the names are sorted to let tests compare whole lists.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Gives each test an empty `docs_` folder under the temporary root. Tests judge a save from two
// sides: the names left in that folder, and the events read back from events.jsonl in the state
// folder, one JSON object per line.
class StagedWriteTest : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    // The base setup comes first because `docs_` is built from the inherited `root_`.
    TempHomeTest::SetUp();
    docs_ = root_ / "docs";
    fs::create_directories(docs_);
  }
  std::vector<std::string> journal_events() const {
    std::vector<std::string> events;
    for (const auto& line : velm_test_support::lines_of(read_file(state() / "events.jsonl")))
      events.push_back(nlohmann::json::parse(line).at("ev").get<std::string>());
    return events;
  }
  fs::path docs_;
};

TEST_F(StagedWriteTest, OverwritesInPlaceAndLeavesNothingBeside) {
  const fs::path target = docs_ / "report.docx";
  // The old text is longer than the new one on purpose: an overwrite that forgot to cut the file
  // to its new length would leave a tail of old bytes and fail the content check.
  write_file(target, "an older and longer version of the file");
  ::chmod(target.c_str(), 0640);
  const ino_t inode = inode_of(target);
  ASSERT_TRUE(write_staged(target, bytes_of("new bytes")));
  EXPECT_EQ(read_file(target), "new bytes");
  // The same inode shows that the target was rewritten in place. Renaming the staged copy over it
  // would give a new inode, and hard links would still point at the old contents.
  EXPECT_EQ(inode_of(target), inode);
  EXPECT_EQ(velm_test_support::mode_of(target), 0640u);
  EXPECT_EQ(names_in(docs_), std::vector<std::string>{"report.docx"});
  const auto line =
      nlohmann::json::parse(velm_test_support::lines_of(read_file(state() / "events.jsonl")).at(0));
  EXPECT_EQ(line.at("ev"), "save_staging");
  EXPECT_EQ(line.at("target"), target.string());
  // Staged names have the form velm-save-PID-ATTEMPT-NAME, beside the target. Nothing holds the
  // first name here, so the attempt number is 0. The journal line keeps this path even though the
  // copy itself is gone after a successful save.
  EXPECT_EQ(line.at("ban_day_du"), (docs_ / fmt::format("velm-save-{}-0-report.docx", ::getpid())).string());
}

TEST_F(StagedWriteTest, ASymbolicLinkStaysALinkAndTheRealFileKeepsItsInode) {
  const fs::path real = docs_ / "real.docx";
  write_file(real, "old");
  const ino_t inode = inode_of(real);
  const fs::path link = root_ / "link.docx";
  fs::create_symlink(real, link);
  ASSERT_TRUE(write_staged(link, bytes_of("through the link")));
  // Checks the link itself, since a rename onto the link's path would have put a regular file in
  // its place while the content check could still pass through `link`.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), real);
  EXPECT_EQ(read_file(real), "through the link");
  EXPECT_EQ(inode_of(real), inode);
  // The staged copy was made beside the real file, not beside the link.
  EXPECT_EQ(journal_events(), std::vector<std::string>{"save_staging"});
  EXPECT_EQ(names_in(docs_), std::vector<std::string>{"real.docx"});
}

TEST_F(StagedWriteTest, SixteenTakenNamesGiveStagingNameTakenAndTouchNothing) {
  const fs::path target = docs_ / "taken.docx";
  write_file(target, "original");
  // Occupies attempts 0 to 15, which are all the names the writer tries for this process and file
  // name.
  for (int attempt = 0; attempt < 16; ++attempt)
    write_file(docs_ / fmt::format("velm-save-{}-{}-taken.docx", ::getpid(), attempt), "someone else's");
  const auto result = write_staged(target, bytes_of("new"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SaveError::Kind::StagingNameTaken);
  EXPECT_EQ(result.error().dir, docs_);
  EXPECT_EQ(display(result.error()), fmt::format("cannot create a temporary file in {}", docs_.string()));
  EXPECT_EQ(read_file(target), "original");
  // The sixteen foreign files plus the target: the failed save neither added a file nor removed
  // one that belongs to someone else.
  EXPECT_EQ(names_in(docs_).size(), 17u);
  // The sixteenth attempt alone was free: it is taken.
  fs::remove(docs_ / fmt::format("velm-save-{}-15-taken.docx", ::getpid()));
  // Success with only number 15 free proves that the last attempt is really made, so the limit is
  // sixteen tries and not fifteen.
  EXPECT_TRUE(write_staged(target, bytes_of("new")));
  EXPECT_EQ(read_file(target), "new");
}

TEST_F(StagedWriteTest, AReadOnlyTargetGivesOverwriteAndTheWholeCopyStays) {
  const fs::path target = docs_ / "locked.docx";
  write_file(target, "original");
  ::chmod(target.c_str(), 0444);
  // Declared outside the block so that the result outlives the change of user; the checks below
  // run once that has ended.
  std::expected<void, SaveError> result;
  {
    const velm_test_support::AsNobody nobody(root_);
    // Root ignores permission bits, so a save made as root would succeed and the test would prove
    // nothing. If the effective user is still root inside this scope, the helper must at least
    // report that it is active.
    if (::geteuid() == 0) {
      ASSERT_TRUE(nobody.active());
    }
    result = write_staged(target, bytes_of("the new contents"));
  }
  ASSERT_FALSE(result);
  const SaveError& error = result.error();
  EXPECT_EQ(error.kind, SaveError::Kind::Overwrite);
  EXPECT_EQ(error.path, target);
  // Staging succeeded because the folder is writable; only opening the target for writing was
  // refused. From then on the staged copy is the one place that holds the new contents, so it must
  // stay and the error must name it.
  EXPECT_EQ(error.full_copy, docs_ / fmt::format("velm-save-{}-0-locked.docx", ::getpid()));
  EXPECT_EQ(read_file(error.full_copy), "the new contents");
  // Mode 0600 keeps the copy private to its owner, whatever the mode of the target.
  EXPECT_EQ(velm_test_support::mode_of(error.full_copy), 0600u);
  EXPECT_EQ(read_file(target), "original");
  EXPECT_EQ(display(error),
            fmt::format("cannot overwrite {}: Permission denied (os error 13) — the full copy is "
                        "still at {}",
                        target.string(), error.full_copy.string()));
  EXPECT_EQ(journal_events(), std::vector<std::string>{"save_staging"});
}

TEST_F(StagedWriteTest, AFolderWithoutWritePermissionGivesStaging) {
  // The target is made writable for everyone and only the folder is closed, so the refusal can
  // come from nothing but creating the staged copy. It also shows that the writer does not fall
  // back to writing the target directly.
  const fs::path target = docs_ / "inside.docx";
  write_file(target, "original");
  ::chmod(target.c_str(), 0666);
  ::chmod(docs_.c_str(), 0555);
  std::expected<void, SaveError> result;
  {
    const velm_test_support::AsNobody nobody(root_);
    if (::geteuid() == 0) {
      ASSERT_TRUE(nobody.active());
    }
    result = write_staged(target, bytes_of("new"));
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SaveError::Kind::Staging);
  EXPECT_EQ(result.error().path, docs_ / fmt::format("velm-save-{}-0-inside.docx", ::getpid()));
  EXPECT_EQ(result.error().source, std::error_code(EACCES, std::system_category()));
  EXPECT_EQ(read_file(target), "original");
  EXPECT_EQ(names_in(docs_), std::vector<std::string>{"inside.docx"});
  // No save_staging event is left when the staged copy could not be created, so the journal never
  // names a copy that did not exist.
  EXPECT_TRUE(journal_events().empty());
}

// A write cut short (the file-size limit standing in for a full disk) removes
// the staged copy and never reaches the target.
TEST_F(StagedWriteTest, AStagedCopyCutShortIsRemovedAndTheTargetUntouched) {
  const fs::path target = docs_ / "big.docx";
  write_file(target, "original");
  // 65,536 bytes against a limit of 4,096: the staged copy can be created and partly filled before
  // the write fails, which is the case that needs a cleanup.
  const std::string big(64 * 1024, 'x');
  std::expected<void, SaveError> result;
  {
    const velm_test_support::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    result = write_staged(target, bytes_of(big));
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SaveError::Kind::Staging);
  // The error still names the staged path although the file there has been removed. Error 27 is
  // EFBIG, the answer of Linux to a write beyond the file-size limit.
  EXPECT_EQ(display(result.error()),
            fmt::format("cannot write the full copy to {}: File too large (os error 27)",
                        result.error().path.string()));
  EXPECT_EQ(read_file(target), "original");
  EXPECT_EQ(names_in(docs_), std::vector<std::string>{"big.docx"});
}

TEST_F(StagedWriteTest, ALongFileNameStillSaves) {
  // Linux file systems commonly allow 255 bytes in a name. The staged prefix adds at least 14
  // (`velm-save-`, one digit of process id, `-0-`), so both lengths would pass that limit unless
  // the name is shortened: 250 + 14 = 264.
  for (const std::size_t length : {250u, 255u}) {
    std::string name(length - 5, 'n');
    name += ".docx";
    const fs::path target = docs_ / name;
    write_file(target, "old");
    ASSERT_TRUE(write_staged(target, bytes_of("saved"))) << length;
    EXPECT_EQ(read_file(target), "saved");
    fs::remove(target);
  }
  // A cut never splits a character: 120 two-byte letters.
  std::string wide;
  // 120 letters of two bytes and the ending make 245 bytes, a valid name by itself but at least
  // 259 with the prefix, so this one has to be shortened too.
  for (int i = 0; i < 120; ++i) wide += "ư";
  wide += ".docx";
  write_file(docs_ / wide, "old");
  ASSERT_TRUE(write_staged(docs_ / wide, bytes_of("saved")));
  EXPECT_EQ(read_file(docs_ / wide), "saved");
}

// Each case fills only the fields its kind uses and leaves the rest at their defaults. The last
// case has a path with the byte 0xff, which is not valid UTF-8: the text must show U+FFFD (ef bf
// bd) in its place, so that the message stays valid UTF-8.
TEST(SaveErrorDisplay, TheTextOfEveryKind) {
  using Kind = SaveError::Kind;
  struct Case {
    SaveError error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{.kind = Kind::Build, .reason = "zip: entry too large"},
       "cannot build the .docx package: zip: entry too large"},
      {{.kind = Kind::ReadBack, .reason = "truncated"},
       "the package just built cannot be read back: truncated"},
      {{.kind = Kind::VerifyPartMissing, .part = "word/document.xml"},
       "the package just built has no main content part: part not found: word/document.xml"},
      {{.kind = Kind::VerifyMismatch, .written_len = 10, .read_len = 7},
       "the package just built holds a different main content part (7 bytes, expected 10)"},
      {{.kind = Kind::VerifyNamespace, .part = "word/styles.xml", .reason = "cannot parse: eof"},
       "the package just built has invalid XML in word/styles.xml: cannot parse: eof — the original file was "
       "left "
       "untouched"},
      {{.kind = Kind::Staging, .path = "/d/velm-save-1-0-a.docx", .source = {ENOSPC, std::system_category()}},
       "cannot write the full copy to /d/velm-save-1-0-a.docx: No space left on device (os error 28)"},
      {{.kind = Kind::StagingNameTaken, .dir = "/d"}, "cannot create a temporary file in /d"},
      {{.kind = Kind::Overwrite,
        .path = "/d/a.docx",
        .full_copy = "/d/velm-save-1-0-a.docx",
        .source = {EIO, std::system_category()}},
       "cannot overwrite /d/a.docx: Input/output error (os error 5) — the full copy is still at "
       "/d/velm-save-1-0-a.docx"},
      {{.kind = Kind::Staging,
        .path = std::string("/d/bad\xff.docx"),
        .source = {EIO, std::system_category()}},
       "cannot write the full copy to /d/bad\xef\xbf\xbd.docx: Input/output error (os error 5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(display(c.error), c.text);
}

TEST_F(StagedWriteTest, StaleCopiesOfGoneProcessesAreListedNotDeleted) {
  // pid_max is at most 2^22, so this writer can never be running.
  write_file(docs_ / "velm-save-99999999-0-old.docx", "left by a crash");
  // This process is alive, so its copy may be a save in progress and must not be listed.
  write_file(docs_ / fmt::format("velm-save-{}-0-mine.docx", ::getpid()), "being written");
  write_file(docs_ / "velm-save-notapid.docx", "not ours");
  write_file(docs_ / "report.docx", "document");
  // The name without a number after the prefix and the plain document are passed over as well,
  // leaving one entry out of four.
  EXPECT_EQ(stale_staged_copies(docs_), std::vector<fs::path>{docs_ / "velm-save-99999999-0-old.docx"});
  // All four files are still there: the call only reports, and deleting is left to the caller.
  EXPECT_EQ(names_in(docs_).size(), 4u);
  // A folder that does not exist gives an empty list rather than an exception.
  EXPECT_TRUE(stale_staged_copies(docs_ / "missing").empty());
}

}  // namespace
}  // namespace viewer::files

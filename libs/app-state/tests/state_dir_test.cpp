/*
 * Pins down where the state folder is placed, which modes it gets and how files are written in and
 * around it. VELM_STATE_DIR is taken as it stands; otherwise ".velm-trial" is put under HOME, or
 * under USERPROFILE when HOME is unset. state_dir creates the folder when it is missing and
 * restores its mode on later calls. The remaining cases cover the file helpers, which replace
 * contents whole or not at all, and log_event, which silently drops its line when the folder or
 * file is not the user's own.
 */
#include "app_state/state_dir.hpp"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "test_support.hpp"

namespace app_state_test {
namespace {

using app_state::state_dir;

TEST_F(StateTest, DefaultFolderIsCreatedUnderHomeWithMode0700) {
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, state());
  EXPECT_TRUE(fs::is_directory(state()));
  EXPECT_EQ(mode_of(state()), 0700u);
}

TEST_F(StateTest, HomeEndingWithSlashGivesNoDoubledSeparator) {
  ::setenv("HOME", (root_.string() + "/").c_str(), 1);
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  // Compared as strings, because path equality goes element by element and would not notice a
  // doubled separator.
  EXPECT_EQ(dir->string(), root_.string() + "/.velm-trial");
}

TEST_F(StateTest, EmptyHomeGivesRelativeFolderInWorkingDirectory) {
  // An empty HOME still counts as set and gives a relative path, so the working directory must be
  // the temporary root before the folder is created.
  fs::current_path(root_);
  ::setenv("HOME", "", 1);
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->string(), ".velm-trial");
  EXPECT_EQ(mode_of(root_ / ".velm-trial"), 0700u);
}

TEST_F(StateTest, UserProfileServesWhenHomeIsUnset) {
  ::unsetenv("HOME");
  const fs::path profile = root_ / "profile";
  fs::create_directory(profile);
  ::setenv("USERPROFILE", profile.c_str(), 1);
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, profile / ".velm-trial");
}

TEST_F(StateTest, NoLocationGivesNone) {
  ::unsetenv("HOME");
  EXPECT_FALSE(state_dir());
  // Subfolders depend on the state folder, so they have no location either.
  EXPECT_FALSE(app_state::state_subdir("recovery"));
}

TEST_F(StateTest, ExistingFolderIsReprotectedAndLinkIsLeftAlone) {
  fs::create_directory(state());
  ::chmod(state().c_str(), 0755);
  ASSERT_TRUE(state_dir());
  EXPECT_EQ(mode_of(state()), 0700u);

  // A link in the folder's place is not chmodded through.
  fs::remove(state());
  const fs::path target = root_ / "elsewhere";
  fs::create_directory(target);
  ::chmod(target.c_str(), 0755);
  // state_dir still returns the linked path, but leaves the target's 0755 as it was. Refusing to
  // write through such a link is left to the writers, as the log_event cases below show.
  fs::create_directory_symlink(target, state());
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, state());
  EXPECT_EQ(mode_of(target), 0755u);
}

TEST_F(StateTest, DeletedFolderIsCreatedAgainWithParents) {
  ::setenv("HOME", (root_ / "a" / "b").c_str(), 1);
  ASSERT_TRUE(state_dir());
  // Removing the whole tree between two calls shows that an earlier success is not relied on: the
  // second call must create every level again.
  fs::remove_all(root_ / "a");
  ASSERT_TRUE(state_dir());
  EXPECT_EQ(mode_of(root_ / "a" / "b" / ".velm-trial"), 0700u);
  EXPECT_EQ(mode_of(root_ / "a"), 0700u);  // every missing ancestor, made private too
}

TEST_F(StateTest, SubfolderIsPrivate) {
  const auto recovery = app_state::state_subdir("recovery");
  ASSERT_TRUE(recovery);
  EXPECT_EQ(*recovery, state() / "recovery");
  EXPECT_EQ(mode_of(*recovery), 0700u);
  ::chmod(recovery->c_str(), 0777);
  ASSERT_TRUE(app_state::state_subdir("recovery"));
  EXPECT_EQ(mode_of(*recovery), 0700u);
}

TEST_F(StateTest, OverrideIsTakenExactlyAndReadOnce) {
  REQUIRE_OWN_PROCESS();
  // Neither level exists yet, so the override's parents have to be created as well.
  const fs::path custom = root_ / "custom" / "deep";
  ::setenv("VELM_STATE_DIR", custom.c_str(), 1);
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, custom);
  EXPECT_EQ(mode_of(custom), 0700u);
  ::setenv("VELM_STATE_DIR", (root_ / "other").c_str(), 1);
  // The second value is neither returned nor created on disk, because the first reading holds for
  // the life of the process.
  EXPECT_EQ(*state_dir(), custom);
  EXPECT_FALSE(fs::exists(root_ / "other"));
}

TEST_F(StateTest, EmptyOverrideMeansWorkingDirectory) {
  REQUIRE_OWN_PROCESS();
  ::setenv("VELM_STATE_DIR", "", 1);
  fs::current_path(root_);
  const auto dir = state_dir();
  ASSERT_TRUE(dir);
  // An empty override gives an empty path with no ".velm-trial" added, unlike an empty HOME.
  // Joined to a file name it leaves the bare name, so events.jsonl lands in the working directory.
  EXPECT_TRUE(dir->empty());
  app_state::log_event("app_start", nlohmann::json::object());
  EXPECT_TRUE(fs::exists(root_ / "events.jsonl"));
}

TEST_F(StateTest, OverrideNamingAFileIsGivenUnchangedAndFilesFailBelowIt) {
  REQUIRE_OWN_PROCESS();
  const fs::path file = root_ / "plain";
  write_file(file, "x");
  ::setenv("VELM_STATE_DIR", file.c_str(), 1);
  const auto dir = state_dir();
  // state_dir does not check that the override is a directory. The failure shows only when a file
  // is opened below it, and log_event then drops the line without touching the plain file.
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, file);
  app_state::log_event("app_start", nlohmann::json::object());
  EXPECT_EQ(read_file(file), "x");
}

TEST_F(StateTest, WriteFileSyncedNeedsAnExistingFile) {
  const fs::path missing = root_ / "missing.docx";
  const auto result = app_state::write_file_synced(missing, "bytes");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, ENOENT);
  // The text is the system's message followed by the error number; ENOENT is 2 on Linux.
  EXPECT_EQ(result.error().display(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(StateTest, WriteFileSyncedReplacesContentsAndKeepsMode) {
  const fs::path file = root_ / "copy.docx";
  // Longer than the new contents, so an overwrite that did not shorten the file would leave a tail
  // behind.
  write_file(file, "old contents that are longer");
  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(app_state::write_file_synced(file, "new"));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(mode_of(file), 0600u);
  // Nothing of the temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(StateTest, WriteFileSyncedRefusesALinkInTheFilesPlace) {
  const fs::path target = root_ / "target";
  write_file(target, "keep");
  fs::create_symlink(target, root_ / "link.docx");
  EXPECT_FALSE(app_state::write_file_synced(root_ / "link.docx", "new"));
  EXPECT_EQ(read_file(target), "keep");
}

// A write that fails part-way (here: the file-size limit, as a full disk
// would) must leave the earlier contents whole.
TEST_F(StateTest, FailedWriteLeavesEarlierContentsWhole) {
  const fs::path file = root_ / "copy.docx";
  write_file(file, "earlier copy");
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, the write
  // returns EFBIG instead, which is the failure wanted here.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered, since an unprivileged process may raise it again up to the
  // hard limit. It is restored before the assertions, so a failing one cannot leave it in force.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = app_state::write_file_synced(file, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, EFBIG);
  EXPECT_EQ(read_file(file), "earlier copy");
  // One entry means the partly written temporary file was removed too.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(StateTest, ReplaceFileCreatesWithOrdinaryModeAndKeepsExistingMode) {
  const fs::path file = root_ / "ui.json";
  ASSERT_TRUE(app_state::replace_file(file, "{}"));
  EXPECT_EQ(mode_of(file), 0644u);
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(app_state::replace_file(file, "{\"a\":1}"));
  EXPECT_EQ(read_file(file), "{\"a\":1}");
  // 0640 is neither the 0644 of a new file nor the 0600 of a private one, so it can only have been
  // carried over from the file being replaced.
  EXPECT_EQ(mode_of(file), 0640u);
}

TEST_F(StateTest, RemoveFile) {
  const fs::path file = root_ / "x";
  app_state::remove_file_quiet(file);  // missing: nothing happens
  const auto missing = app_state::try_remove_file(file);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, 2);
  write_file(file, "x");
  EXPECT_TRUE(app_state::try_remove_file(file));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(StateTest, ShortWriteErrorText) {
  // Code 0 stands for a write that stopped short without a system error, so the text carries no
  // error number.
  EXPECT_EQ(app_state::SystemError{0}.display(), "failed to write whole buffer");
}

TEST_F(StateTest, PrivateFilesAreNotWrittenThroughALinkedStateFolder) {
  const fs::path target = root_ / "planted";
  fs::create_directory(target);
  // The link is in place before the first call, so log_event meets it when it resolves the folder.
  fs::create_directory_symlink(target, state());
  app_state::log_event("app_start", nlohmann::json::object());
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(StateTest, PrivateFilesAreNotWrittenIntoAFolderOfAnotherUser) {
  // Root could write into the folder whatever its owner, so a missing log file proves that
  // ownership is checked and not merely that permission was denied.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
  ASSERT_TRUE(state_dir());
  ASSERT_EQ(::chown(state().c_str(), 65534, 65534), 0);
  app_state::log_event("app_start", nlohmann::json::object());
  EXPECT_FALSE(fs::exists(state() / "events.jsonl"));
}

TEST_F(StateTest, PrivateFileLinkIsNotFollowed) {
  ASSERT_TRUE(state_dir());
  const fs::path victim = root_ / "victim";
  write_file(victim, "keep");
  // Here the folder is genuine and only the last path component is a link, which needs a check of
  // its own when the file is opened.
  fs::create_symlink(victim, state() / "events.jsonl");
  app_state::log_event("app_start", nlohmann::json::object());
  EXPECT_EQ(read_file(victim), "keep");
}

TEST_F(StateTest, UnixNowIsCurrent) {
  // Whole seconds of the system clock, read between two readings of it.
  const auto seconds = [] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  const std::uint64_t before = seconds();
  const std::uint64_t now = app_state::unix_now_secs();
  const std::uint64_t after = seconds();
  // Bounding the value from both sides stays correct when the second changes between readings,
  // where a test for equality would fail now and then.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace app_state_test

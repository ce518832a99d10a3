/*
 * Tests the package download from request to verified file: what lands in the release folder, with
 * which permissions, and what stays behind after a failure. The fixture serves one package and
 * builds a matching `UpdateInfo` from the same bytes; tests then change a copy of it to provoke a
 * mismatch. Some go through the worker and its message, others call `run_download` directly. The
 * last tests cover the helpers for stale partial files, package names and file digests.
 */
#include "viewer/update/download.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

#include "support.hpp"
#include "velm_base/ascii.hpp"

namespace update_test {
namespace {

using namespace viewer::update;

class DownloadTest : public ServedUpdateTest {
 protected:
  void SetUp() override {
    ServedUpdateTest::SetUp();
    // 200000 + 3 bytes, the 200003 that the "ready" log line must report.
    package_ = std::string(200000, 'p') + "end";
    server_->serve(kPath, {200, package_});
  }

  // Size and digest are computed from `package_` on each call, so an unmodified result always
  // matches what `SetUp` put on the server.
  UpdateInfo info() const {
    UpdateInfo info;
    info.version = Version{0, 1, 8};
    info.url = server_->url(kPath);
    info.sha256 = sha256_hex(package_);
    info.size = package_.size();
    return info;
  }

  // Only builds the path. The folder exists once a download or `updates_dir` has made it.
  fs::path release() const { return state() / "updates" / "0.1.8"; }

  static constexpr const char* kPath = "/download/v0.1.8/velm-office-0.1.8.tar.gz";
  std::string package_;
};

DownloadResult download_through_worker(const UpdateInfo& info, const HttpSettings& settings) {
  std::optional<UpdateMsg> sent;
  update_download_worker(
      [&](UpdateMsg message) {
        sent = std::move(message);
        return true;
      },
      info, 7, settings);
  EXPECT_TRUE(sent && std::holds_alternative<DownloadedMsg>(*sent));
  // The expectation above does not stop the function, so a missing or different message must leave
  // here, before `std::get` would throw.
  if (!sent || !std::holds_alternative<DownloadedMsg>(*sent)) return UpdateError::io("no message");
  EXPECT_EQ(std::get<DownloadedMsg>(*sent).cycle, 7u);
  return std::get<DownloadedMsg>(*sent).result;
}

TEST_F(DownloadTest, VerifiedPackageLandsInItsReleaseFolder) {
  const auto result = download_through_worker(info(), http());
  ASSERT_TRUE(std::holds_alternative<fs::path>(result));
  const fs::path package = std::get<fs::path>(result);
  EXPECT_EQ(package, release() / "velm-office-0.1.8.tar.gz");
  EXPECT_EQ(read_file(package), package_);
  struct stat st {};
  ASSERT_EQ(::stat(release().c_str(), &st), 0);
  // The mask keeps the permission bits: the folder and the package are open to their owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(package.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(release() / "velm-office-0.1.8.tar.gz.part"));
  const std::string part = (release() / "velm-office-0.1.8.tar.gz.part").string();
  EXPECT_EQ(update_log_messages(state()),
            (std::vector<std::string>{"download " + info().url + " -> " + part,
                                      "ready " + package.string() + " (200003 bytes, sha ok)"}));

  // A second download of the same release sends no request.
  const int requests = server_->requests(kPath);
  // The finished file already matches size and digest, so it is reused; the unchanged request
  // count and the "reuse" message both show it.
  const auto again = download_through_worker(info(), http());
  ASSERT_TRUE(std::holds_alternative<fs::path>(again));
  EXPECT_EQ(std::get<fs::path>(again), package);
  EXPECT_EQ(server_->requests(kPath), requests);
  EXPECT_EQ(update_log_messages(state()).back(), "reuse " + package.string());
}

TEST_F(DownloadTest, SizeAndDigestMismatches) {
  const auto shorter = [&] {
    auto i = info();
    // Announces 200004 bytes for a body of 200003; the next case announces 200002. Either way the
    // size is reported, not the digest.
    i.size += 1;  // the body is one byte shorter than announced
    return i;
  }();
  const auto longer = [&] {
    auto i = info();
    i.size -= 1;  // the body is one byte longer
    return i;
  }();
  const auto wrong_digest = [&] {
    auto i = info();
    i.sha256 = sha256_hex("something else");
    return i;
  }();
  const std::pair<UpdateInfo, std::string> cases[] = {
      {shorter, "SizeMismatch"},
      {longer, "SizeMismatch"},
      {wrong_digest, "ShaMismatch"},
  };
  for (const auto& [announced, expected] : cases) {
    const auto result = download_through_worker(announced, http());
    ASSERT_TRUE(std::holds_alternative<UpdateError>(result)) << expected;
    EXPECT_EQ(display(std::get<UpdateError>(result)), expected);
    // `is_empty` throws for a missing path, so this also requires that the release folder itself
    // survives the failure.
    EXPECT_TRUE(fs::is_empty(release())) << expected;  // no partial, no final file
    // The log is not cleared between cases, so only its last message belongs to this one.
    EXPECT_EQ(update_log_messages(state()).back(), "download failed: " + expected);
  }
}

TEST_F(DownloadTest, UpperCaseDigestFromTheManifestMatches) {
  // Goes through the check first, since that is where the digest's letter case is normalised
  // before the download compares it.
  publish(manifest_json("0.1.8", server_->url(kPath), velm_base::ascii_uppered(sha256_hex(package_)),
                        package_.size()));
  const auto checked = run_update_check(http());
  ASSERT_TRUE(std::holds_alternative<UpdateInfo>(checked));
  EXPECT_TRUE(std::holds_alternative<fs::path>(run_download(std::get<UpdateInfo>(checked), http())));
}

TEST_F(DownloadTest, HttpFailureLeavesNothing) {
  auto missing = info();
  missing.url = server_->url("/download/v0.1.8/missing");
  const auto result = download_through_worker(missing, http());
  ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
  EXPECT_EQ(std::get<UpdateError>(result), UpdateError::http(404));
  EXPECT_TRUE(fs::is_empty(release()));
}

TEST_F(DownloadTest, DigestMismatchKeepsAnOlderFinalFile) {
  // Called for its effect: the release folder has to exist before a file can be written into it.
  ASSERT_TRUE(updates_dir(Version{0, 1, 8}));
  write_file(release() / "velm-office-0.1.8.tar.gz", "older");
  auto wrong = info();
  wrong.sha256 = std::string(64, '0');
  EXPECT_TRUE(std::holds_alternative<UpdateError>(run_download(wrong, http())));
  // The older file does not match the wanted digest, so it is not reused, and the new bytes fail
  // the digest test before they could replace it.
  EXPECT_EQ(read_file(release() / "velm-office-0.1.8.tar.gz"), "older");
}

TEST_F(DownloadTest, OtherReleasesAreTidiedAway) {
  const fs::path updates = state() / "updates";
  // A newer release goes as well as an older one: only the folder of the release being downloaded
  // is kept, with whatever else it holds. Plain files beside the folders are left alone.
  for (const char* name : {"0.1.6", "0.1.9", "0.1.8"}) {
    fs::create_directories(updates / name);
    write_file(updates / name / "x", "x");
  }
  write_file(updates / "note.txt", "plain");
  fs::create_directory_symlink(home(), updates / "link");
  ASSERT_TRUE(std::holds_alternative<fs::path>(run_download(info(), http())));
  EXPECT_FALSE(fs::exists(updates / "0.1.6"));
  EXPECT_FALSE(fs::exists(updates / "0.1.9"));
  EXPECT_TRUE(fs::exists(updates / "0.1.8" / "x"));
  EXPECT_TRUE(fs::exists(updates / "note.txt"));
  // `symlink_status` looks at the link itself, so a link left dangling would still be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(updates / "link")));
  EXPECT_TRUE(fs::exists(home()));  // the link was removed, not followed
}

TEST_F(DownloadTest, TwoDownloadsOfOneReleaseTakeTurns) {
  std::vector<DownloadResult> results(4);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, so the references stay valid, and each
  // thread writes only its own element. The joins come before the first read.
  for (auto& result : results) threads.emplace_back([&] { result = run_download(info(), http()); });
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) {
    ASSERT_TRUE(std::holds_alternative<fs::path>(result));
    EXPECT_EQ(read_file(std::get<fs::path>(result)), package_);
  }
  // The first fetched the package; the others found its verified file.
  EXPECT_EQ(server_->requests(kPath), 1);
}

TEST_F(UpdateTest, NoStateFolderNoDownload) {
  ::unsetenv("HOME");
  UpdateInfo info;
  info.version = Version{0, 1, 8};
  info.url = "https://127.0.0.1:1/download/v0.1.8/p";
  info.size = 1;
  // The exact error shows that the missing state folder is found before any connection: trying
  // this address would give a different error.
  const auto result = run_download(info);
  ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
  EXPECT_EQ(std::get<UpdateError>(result), UpdateError::io("no state dir"));
}

TEST_F(UpdateTest, StalePartialFiles) {
  const fs::path folder = home() / "release";
  fs::create_directory(folder);
  const auto now = std::chrono::system_clock::now();
  const auto set_age = [&](const fs::path& path, std::chrono::seconds age) {
    write_file(path, "x");
    // The age is taken from `now` and split into whole seconds and the remaining nanoseconds;
    // access and modification time get the same value. A negative age gives a time in the future.
    const auto when = std::chrono::duration_cast<std::chrono::nanoseconds>((now - age).time_since_epoch());
    const timespec times[2] = {{when.count() / 1000000000, when.count() % 1000000000},
                               {when.count() / 1000000000, when.count() % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  // The limit is one day, 86400 s, and must be exceeded: 86401 is removed, exactly 86400 is kept.
  // This works only because the same `now` sets the file times and is passed to the clean-up.
  set_age(folder / "a.part", std::chrono::seconds(86401));
  set_age(folder / "b.part", std::chrono::seconds(86400));
  // Old enough to go, but kept for their names: nothing before the suffix, a longer suffix, or
  // another one. The last file has the right name but a time in the future.
  set_age(folder / ".part", std::chrono::seconds(90000));
  set_age(folder / "c.partial", std::chrono::seconds(90000));
  set_age(folder / "d.tar.gz", std::chrono::seconds(90000));
  set_age(folder / "e.part", -std::chrono::seconds(90000));
  remove_stale_part_files(folder, now);
  EXPECT_FALSE(fs::exists(folder / "a.part"));
  for (const char* kept : {"b.part", ".part", "c.partial", "d.tar.gz", "e.part"})
    EXPECT_TRUE(fs::exists(folder / kept)) << kept;
}

TEST(UpdatePackageName, LastUrlSegment) {
  EXPECT_EQ(package_file_name("https://h/download/v0.1.8/p.tar.gz"), "p.tar.gz");
  // A trailing slash leaves an empty last segment, for which a fixed name is used.
  EXPECT_EQ(package_file_name("https://h/download/v0.1.8/"), "update.bin");
}

TEST_F(UpdateTest, FileDigest) {
  write_file(home() / "abc", "abc");
  // The well-known SHA-256 test value for "abc", independent of the project's own hashing; the
  // larger file is then compared with the in-memory digest of the same bytes.
  EXPECT_EQ(sha256_file(home() / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string big(200000, 'z');
  write_file(home() / "big", big);
  EXPECT_EQ(sha256_file(home() / "big"), sha256_hex(big));
  EXPECT_FALSE(sha256_file(home() / "missing"));
}

}  // namespace
}  // namespace update_test

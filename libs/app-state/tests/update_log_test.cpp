/*
 * Checks the update log's line format, its rotation to a single older file, and its behaviour
 * under concurrent writers or with no state folder. update_log returns nothing to test, so each
 * case reads the files back from the temporary state folder.
 */
#include "app_state/update_log.hpp"

#include <thread>

#include "app_state/state_dir.hpp"
#include "test_support.hpp"

namespace app_state_test {
namespace {

TEST_F(StateTest, UpdateLogLineFormatAndMode) {
  const auto before = app_state::unix_now_secs();
  app_state::update_log("check https://example.invalid/manifest");
  app_state::update_log("manifest ok version=0.1.8 size=10");
  const fs::path log = state() / "update.log";
  EXPECT_EQ(mode_of(log), 0600u);
  const auto lines = lines_of(read_file(log));
  ASSERT_EQ(lines.size(), 2u);
  const auto bar = lines[0].find(" | ");
  // Must stop the case here: the substr and stoull calls below rely on a real position.
  ASSERT_NE(bar, std::string::npos);
  const auto secs = std::stoull(lines[0].substr(0, bar));
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, app_state::unix_now_secs());
  EXPECT_EQ(lines[0].substr(bar), " | check https://example.invalid/manifest");
  EXPECT_EQ(lines[1].substr(lines[1].find(" | ")), " | manifest ok version=0.1.8 size=10");
}

TEST_F(StateTest, UpdateLogRotatesOnceAboveItsLimit) {
  ASSERT_TRUE(app_state::state_dir());
  const fs::path log = state() / "update.log";
  const fs::path old = state() / "update.log.1";
  // An older generation is already there, so rotation has to replace it. Only one is kept, and
  // this text must be gone at the end.
  write_file(old, "older generation");
  write_file(log, std::string(app_state::kUpdateLogRotateBytes, 'x'));

  app_state::update_log("at the limit");  // exactly 1 MiB: appended to
  // The size is tested before a line is added, so the file may pass the limit by one line; the
  // next call then moves it aside.
  EXPECT_GT(fs::file_size(log), app_state::kUpdateLogRotateBytes);
  EXPECT_EQ(read_file(old), "older generation");

  app_state::update_log("past the limit");  // now larger: rotated first
  const auto fresh = read_file(log);
  EXPECT_EQ(lines_of(fresh).size(), 1u);
  EXPECT_NE(fresh.find(" | past the limit\n"), std::string::npos);
  EXPECT_EQ(read_file(old).substr(0, 4), "xxxx");
  EXPECT_NE(read_file(old).find(" | at the limit\n"), std::string::npos);
}

TEST_F(StateTest, UpdateLogLinesFromThreadsStayWhole) {
  // The state folder has not been created yet, so the first writers may also race to create it.
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 100; ++i)
        app_state::update_log("download worker " + std::to_string(t) + " " + std::string(200, 'x'));
    });
  }
  for (auto& writer : writers) writer.join();
  const auto lines = lines_of(read_file(state() / "update.log"));
  // Four threads of 100 lines make 400. At under 250 bytes each they stay below 100 KB, far from
  // the rotation limit, so a missing line cannot be blamed on rotation.
  ASSERT_EQ(lines.size(), 400u);
  // The long tail exposes mixing: a line cut or interleaved by another thread would not end in 200
  // unbroken x's.
  for (const auto& line : lines) EXPECT_TRUE(line.ends_with(std::string(200, 'x'))) << line;
}

TEST_F(StateTest, UpdateLogWithoutStateFolderLosesTheLine) {
  ::unsetenv("HOME");
  app_state::update_log("lost");
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
}  // namespace app_state_test

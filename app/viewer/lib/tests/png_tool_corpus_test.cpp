// Every corpus document through the page-to-PNG tool: each either gives its
// first page as a PNG or fails with a message and exit code 1, never a crash.
// Four shards so the cases run side by side; the hostile files in one case.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/corpus.hpp>
#include <velm_test_support/files.hpp>

#include "viewer/lib/png_tool.hpp"

namespace viewer::lib {
namespace {

void render_shard(std::size_t shard) {
  const auto files = velm_test_support::corpus_files("docx", {".docx"});
  if (files.empty()) GTEST_SKIP() << "no corpus at " << VELM_CORPUS_DIR;
  const std::string out =
      velm_test_support::temp_path("corpus-page-" + std::to_string(shard) + ".png").string();
  for (std::size_t i = shard; i < files.size(); i += 4) {
    std::filesystem::remove(out);
    const std::vector<std::string> args{"--png", out, "--file", files[i].string(), "--dpi", "24"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::uint8_t code = run_png_tool(args);
    const std::string stdout_text = testing::internal::GetCapturedStdout();
    const std::string stderr_text = testing::internal::GetCapturedStderr();
    if (code == 0) {
      EXPECT_TRUE(std::filesystem::file_size(out) > 0) << files[i];
      EXPECT_TRUE(stdout_text.starts_with("trang 1/")) << files[i] << ": " << stdout_text;
    } else {
      EXPECT_EQ(code, 1) << files[i];
      EXPECT_FALSE(stderr_text.empty()) << files[i];
    }
  }
}

// Encrypted, truncated and fuzzed packages: refused with a message, or (a
// fuzzed package that still reads) rendered.
TEST(PngToolCorpus, HostileFilesAreRefusedWithAMessage) {
  const auto files = velm_test_support::corpus_files("hostile", {});
  if (files.empty()) GTEST_SKIP() << "no hostile corpus at " << VELM_CORPUS_DIR;
  const std::string out = velm_test_support::temp_path("hostile-page.png").string();
  std::size_t refused = 0;
  for (const auto& file : files) {
    const std::vector<std::string> args{"--png", out, "--file", file.string(), "--dpi", "24"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::uint8_t code = run_png_tool(args);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LE(code, 1) << file;
    if (code == 1) {
      ++refused;
      EXPECT_FALSE(err.empty()) << file;
    }
  }
  EXPECT_GT(refused, 0u);
}

TEST(PngToolCorpus, Shard0) { render_shard(0); }
TEST(PngToolCorpus, Shard1) { render_shard(1); }
TEST(PngToolCorpus, Shard2) { render_shard(2); }
TEST(PngToolCorpus, Shard3) { render_shard(3); }

}  // namespace
}  // namespace viewer::lib

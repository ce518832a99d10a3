// The probe on a private X server: the calibration, scrolling and typing
// scenarios end with their report line on the CPU presenter; the resize
// scenario keeps pace with its pump there and reaches its verdict on the GPU
// presenter, and "diag.log" gets the probe's memory line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <velm_test_support/files.hpp>
#include <velm_test_support/private_display.hpp>
#include <velm_test_support/temp_home.hpp>

namespace viewer::oracles {
namespace {

namespace fs = std::filesystem;
using velm_test_support::run_command;

class PerfWindow : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    display_.emplace();
    if (display_->display().empty()) GTEST_SKIP() << "no private X server could be started";
  }
  void TearDown() override {
    display_.reset();
    TempHomeTest::TearDown();
  }
  std::optional<velm_test_support::PrivateDisplay> display_;
};

// The one report line on standard output (its line feed taken off): the scenario, its frame count and
// statistics, the number of inputs the pump sent.
const std::regex kReportLine(
    R"(PERF ([a-z0-9-]+) frames=(\d+) p50=\d+\.\d\d p95=\d+\.\d\d p99=\d+\.\d\d max=\d+\.\d\d )"
    R"(over16=\d+ over33=\d+ pumped=(\d+))");

TEST_F(PerfWindow, CalibrationScrollingAndTypingEndWithTheirReportOnTheCpuPresenter) {
  const fs::path document =
      (fs::path(VELM_TEST_DATA_DIR) / "../../../../shell/tests/data/pages.docx").lexically_normal();
  ASSERT_TRUE(fs::exists(document)) << document;
  struct Row {
    const char* scenario;
    bool opens_document;
    const char* seconds;
  };
  for (const Row& row :
       {Row{"calib-sleep50", false, "2"}, Row{"scroll", true, "2"}, Row{"type", true, "3"}}) {
    SCOPED_TRACE(row.scenario);
    const fs::path state = root_ / row.scenario;
    fs::create_directories(state);
    const auto run =
        run_command("VELM_STATE_DIR=" + state.string() + " " + velm_test_support::libraries_kept_prefix() +
                    VELM_OFFICE_BINARY + " --perf-probe " + row.scenario + " " +
                    (row.opens_document ? document.string() + " " : std::string()) + "--seconds " +
                    row.seconds + " --cpu-present 2>" + (state / "err").string());
    const std::string err = velm_test_support::read_file(state / "err");
    EXPECT_EQ(run.status, 0) << run.out << err;
    std::smatch report;
    ASSERT_TRUE(std::regex_match(run.out, report, kReportLine)) << run.out << err;
    EXPECT_EQ(report[1], row.scenario);
    EXPECT_GE(std::stoul(report[2]), 2u) << "frames measured";
    // Only the scenarios with a pump count what it sent.
    if (row.opens_document) {
      EXPECT_GE(std::stoul(report[3]), 1u);
    } else {
      EXPECT_EQ(report[3], "0");
    }
  }
}

TEST_F(PerfWindow, ResizeScenarioEndsWithItsVerdictAndWritesTheMemoryLine) {
  const bool gpu_works = run_command(velm_test_support::libraries_kept_prefix() + VELM_OFFICE_BINARY +
                                     " --gpu-probe-init >/dev/null 2>&1")
                             .status == 0;
  // The window shell's five-page fixture.
  const fs::path document =
      (fs::path(VELM_TEST_DATA_DIR) / "../../../../shell/tests/data/pages.docx").lexically_normal();
  ASSERT_TRUE(fs::exists(document)) << document;
  struct Row {
    const char* name;
    const char* env;
    const char* flags;
    bool on_gpu;
  };
  const Row rows[] = {{"cpu", "", "--cpu-present", false}, {"gpu", "VELM_FORCE_GPU=1 ", "", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.on_gpu && !gpu_works) {
      std::fprintf(stderr, "the GPU path is not tried: --gpu-probe-init fails here\n");
      continue;
    }
    const fs::path state = root_ / row.name;
    fs::create_directories(state);
    const auto run = run_command(
        "VELM_DIAG=1 VELM_STATE_DIR=" + state.string() + " " + row.env +
        velm_test_support::libraries_kept_prefix() + VELM_OFFICE_BINARY + " --perf-probe resize " +
        document.string() + " --seconds 3 --w 640 --h 400 " + row.flags + " 2>" + (state / "err").string());
    const std::string err = velm_test_support::read_file(state / "err");
    // A resize only asks for the size: the frames keep pace with the pump
    // on the CPU presenter. A software GPU under a sanitizer may draw too
    // slowly for the pump; its verdict may go either way, but the probe
    // reaches it, with a frame drawn after the resizes began.
    const bool passed = run.status == 0 && run.out.starts_with("PERF resize frames=");
    const bool starved = run.status == 1 && err.find("PERF-FAIL resize: pumped=") != std::string::npos;
    if (row.on_gpu) {
      EXPECT_TRUE(passed || starved) << run.status << "\n" << run.out << err;
    } else {
      EXPECT_TRUE(passed) << run.status << "\n" << run.out << err;
    }
    if (starved) {
      const std::size_t at = err.find(" frames=");
      ASSERT_NE(at, std::string::npos) << err;
      EXPECT_GE(std::stoul(err.substr(at + 8)), 1u) << "no frame measured once the resizes began: " << err;
    }
    std::vector<std::string> memory;
    for (const std::string& line :
         velm_test_support::lines_of(velm_test_support::read_file(state / "diag.log")))
      if (line.find(" atlas_px=") != std::string::npos) memory.push_back(line);
    ASSERT_FALSE(memory.empty()) << velm_test_support::read_file(state / "diag.log");
    const std::string& line = memory.front();
    EXPECT_TRUE(line.starts_with("gpu_mem rss_mb=")) << line;
    EXPECT_EQ(line.find("rss_mb=na"), std::string::npos) << line;
    if (row.on_gpu) {
      // The budgets were set by the presenter; the atlas has a size.
      EXPECT_EQ(line.find("atlas_px=0x0"), std::string::npos) << line;
      EXPECT_EQ(line.find("scratch_budget_mb=na"), std::string::npos) << line;
    } else {
      EXPECT_TRUE(line.ends_with(
          " atlas_px=0x0 src_tex_mb=0.00 doc_tex_mb=0.00 scratch_budget_mb=na scratch_used_mb=na"))
          << line;
    }
  }
}

}  // namespace
}  // namespace viewer::oracles

/*
 * Pins the diagnostic log: which switch value turns it on, how the median is taken, and the exact
 * text and timing of the lines. The PresentDiag tests create a diag, feed it frames with hand-made
 * instants and compare diag.log afterwards, so five seconds pass without waiting. Resize lines are
 * checked separately, through a call that takes the directory itself. The file is compared whole,
 * so the tests start from an emptied directory.
 */
#include "viewer/present/diag.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velm_test_support/files.hpp"

namespace viewer::present {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velm_test_support::lines_of;
using velm_test_support::mode_of;
using velm_test_support::read_file;
using velm_test_support::temp_path;

// Stands in for the memory reader where its figure must not matter; a line that did use it would
// print "na".
std::optional<double> no_rss() { return std::nullopt; }

fs::path fresh_dir(std::string_view name) {
  const fs::path dir = temp_path(name);
  // A diag.log left by an earlier run would be appended to and break the whole-file comparisons.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Diagnostics are stamped with the instants they are given; one fixed base
// keeps the tests off the real clock.
const DiagClock::time_point kBase = DiagClock::time_point{} + std::chrono::hours(1);

TEST(DiagSwitch, OnlyTheExactValueOneSwitchesItOn) {
  struct Row {
    const char* value;
    bool on;
  };
  // nullptr is the unset variable. The value is compared as text: blanks are not trimmed, and "01"
  // is not read as the number one.
  const Row rows[] = {{nullptr, false}, {"", false},   {"1", true},   {"true", false},
                      {"01", false},    {" 1", false}, {"1 ", false}, {"yes", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(diag_switched_on(row.value), row.on) << (row.value ? row.value : "(unset)");
  }
}

TEST(SampleMedian, MiddleOrMeanOfTheTwoMiddleOnes) {
  struct Row {
    std::vector<double> samples;
    double median;
  };
  // The samples come unsorted on purpose: 9, 1, 7, 3 sorts to 1, 3, 7, 9, and the mean of 3 and 7
  // is 5. No samples give 0 instead of a failure.
  const Row rows[] = {
      {{}, 0.0}, {{3.0}, 3.0}, {{4.0, 1.0}, 2.5}, {{5.0, 1.0, 3.0}, 3.0}, {{9, 1, 7, 3}, 5.0}};
  for (const Row& row : rows) EXPECT_DOUBLE_EQ(sample_median(row.samples), row.median);
}

TEST(PresentDiag, NoWriterWhenSwitchedOffOrWithoutAStateDirectory) {
  const fs::path dir = fresh_dir("diag-off");
  const auto now = kBase;
  PresentDiag off = present_diag_new("cpu-present", false, dir, now);
  EXPECT_FALSE(off.writer.has_value());
  // Six seconds is late enough for both the startup line and a period summary, so a missing file
  // shows that neither was written.
  diag_frame(off, {.frame_ms = 3.0}, "0.1.7", now + 6s, no_rss);
  EXPECT_FALSE(fs::exists(dir / "diag.log"));

  PresentDiag homeless = present_diag_new("cpu-present", true, std::nullopt, now);
  EXPECT_FALSE(homeless.writer.has_value());

  // A folder where the file should be: no writer, nothing said.
  fs::create_directories(dir / "diag.log");
  PresentDiag blocked = present_diag_new("cpu-present", true, dir, now);
  EXPECT_FALSE(blocked.writer.has_value());
}

TEST(PresentDiag, StartupLineOnceSamplesEveryFiveSecondsAndTheEditLine) {
  const fs::path dir = fresh_dir("diag-on");
  const auto created = kBase;
  PresentDiag diag = present_diag_new("gpu name=llvmpipe backend=Vulkan device_type=Cpu", true, dir, created);
  ASSERT_TRUE(diag.writer.has_value());
  // Readable and writable by the owner alone.
  EXPECT_EQ(mode_of(dir / "diag.log"), 0600u);

  // first_frame_ms is the time from creation to this frame, 123, and not the frame's own 40 ms.
  diag_frame(diag, {.frame_ms = 40.0}, "0.1.7", created + 123ms, no_rss);
  // A relayout time makes this frame write an edit_frame line at once; its raster_ms is the
  // frame_ms of 2.00.
  diag_frame(diag, {.frame_ms = 2.0, .relayout_ms = 7.25, .relayout_reset = true}, "0.1.7", created + 1s,
             no_rss);
  // The empty fifth figure is the scratch budget and prints as "na". These figures come with the
  // third frame, while the gpu_mem line is written by the fourth, which brings none: the last ones
  // given are kept.
  GpuMemoryFigures gpu{2048, 2048, 4.39, 4.0, std::nullopt, 1.5};
  // One millisecond short of the period, so no summary yet.
  diag_frame(diag, {.frame_ms = 4.0, .gpu = gpu}, "0.1.7", created + 4999ms, no_rss);
  // Five whole seconds since the period began: the summary, then a new period.
  diag_frame(diag, {.frame_ms = 6.0}, "0.1.7", created + 5000ms,
             []() -> std::optional<double> { return 300.0; });
  diag_frame(diag, {.frame_ms = 1.0}, "0.1.7", created + 6s, no_rss);

  const std::vector<std::string> lines = lines_of(read_file(dir / "diag.log"));
  // The four samples 40, 2, 4 and 6 sort to 2, 4, 6, 40, and the mean of 4 and 6 gives
  // p50_ms=5.00. The frame that closes the period is counted in it.
  const std::vector<std::string> expected = {
      "startup kind=\"gpu name=llvmpipe backend=Vulkan device_type=Cpu\" version=0.1.7 first_frame_ms=123",
      "edit_frame layout_ms=7.25 raster_ms=2.00 reset=true",
      "window frames=4 p50_ms=5.00 elapsed_ms=5000",
      "gpu_mem rss_mb=300.00 atlas=2048x2048 src_mb=4.39 doc_mb=4.00 scratch_budget_mb=na "
      "scratch_used_mb=1.50",
  };
  EXPECT_EQ(lines, expected);
  // Samples are emptied with the summary, so the frame at six seconds stands alone in the new
  // period.
  EXPECT_EQ(diag.samples, std::vector<double>{1.0});
  EXPECT_EQ(diag.period_start, created + 5000ms);
}

TEST(GpuMemLine, BothKeySetsWithAbsentFiguresAsNa) {
  struct Row {
    GpuMemoryFigures gpu;
    std::optional<double> rss;
    GpuMemKeys keys;
    const char* line;
  };
  // Rounding cases are mixed in: 3.125 is exact in binary, and the tie goes to the even digit,
  // 3.12, while 0.004 becomes 0.00. The two key sets differ in the names of the atlas, source and
  // document figures only.
  const Row rows[] = {
      {{2048, 2048, 4.39, 4.0, 3.125, 1.5},
       300.0,
       GpuMemKeys::Window,
       "gpu_mem rss_mb=300.00 atlas=2048x2048 src_mb=4.39 doc_mb=4.00 scratch_budget_mb=3.12 "
       "scratch_used_mb=1.50"},
      {{2048, 1024, 4.39, 0.004, 12.0, std::nullopt},
       81.5,
       GpuMemKeys::PerfHost,
       "gpu_mem rss_mb=81.50 atlas_px=2048x1024 src_tex_mb=4.39 doc_tex_mb=0.00 scratch_budget_mb=12.00 "
       "scratch_used_mb=na"},
      // The CPU presenter: nothing on a GPU, no budget set by any presenter.
      {{},
       std::nullopt,
       GpuMemKeys::PerfHost,
       "gpu_mem rss_mb=na atlas_px=0x0 src_tex_mb=0.00 doc_tex_mb=0.00 scratch_budget_mb=na "
       "scratch_used_mb=na"},
  };
  for (const Row& row : rows) EXPECT_EQ(gpu_mem_line(row.gpu, row.rss, row.keys), row.line);
}

TEST(PresentDiag, AppendsToWhatEarlierRunsWrote) {
  const fs::path dir = fresh_dir("diag-append");
  velm_test_support::write_file(dir / "diag.log", "earlier run\n");
  const auto now = kBase;
  PresentDiag diag = present_diag_new("cpu-present", true, dir, now);
  // A frame at the very instant of creation gives first_frame_ms=0.
  diag_frame(diag, {.frame_ms = 1.0}, "0.1.7", now, no_rss);
  EXPECT_EQ(read_file(dir / "diag.log"),
            "earlier run\nstartup kind=\"cpu-present\" version=0.1.7 first_frame_ms=0\n");
}

TEST(DiagLogAppend, ResizeFrameLinesByKindSwitchAndUpload) {
  struct Row {
    const char* name;
    std::optional<std::string_view> kind;
    bool switched_on;
    bool gpu_composed;
    bool uploaded;
    const char* line;  // nullptr: nothing written
  };
  // upload_mb needs both flags: 4 * 1048576 bytes print as 4.00 when the GPU composed the frame
  // and took an upload. The CPU row says "uploaded" as well and still prints 0.00.
  const Row rows[] = {
      {"no kind", std::nullopt, true, true, true, nullptr},
      {"switched off", "scaled", false, true, true, nullptr},
      {"scaled on the CPU", "scaled", true, false, true,
       "resize_frame kind=scaled raster_ms=12.35 upload_mb=0.00"},
      {"settled, GPU uploaded", "settled", true, true, true,
       "resize_frame kind=settled raster_ms=12.35 upload_mb=4.00"},
      {"GPU without upload", "settled", true, true, false,
       "resize_frame kind=settled raster_ms=12.35 upload_mb=0.00"},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so the file holds at most that row's line.
    const fs::path dir = fresh_dir("diag-resize");
    // The float nearest to 12.345 lies just above it, so two decimals give 12.35.
    const ResizeFrameMark mark{row.kind, 12.345f, 4u * 1048576u};
    diag_log_append(mark, row.gpu_composed, row.uploaded, row.switched_on, dir);
    if (row.line == nullptr) {
      EXPECT_FALSE(fs::exists(dir / "diag.log")) << row.name;
    } else {
      EXPECT_EQ(read_file(dir / "diag.log"), std::string(row.line) + "\n") << row.name;
      EXPECT_EQ(mode_of(dir / "diag.log"), 0600u) << row.name;
    }
  }
  // Without a state directory nothing is written and nothing fails.
  diag_log_append({"scaled", 1.0f, 4}, false, false, true, std::nullopt);
}

}  // namespace
}  // namespace viewer::present

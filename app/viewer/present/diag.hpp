#pragma once
// The presentation diagnostics: "diag.log" in the state directory, written
// only while VELM_DIAG is exactly "1". One start-up line per run, a frame
// count and median every five seconds (with the GPU's memory figures when the
// GPU presents), one line per frame that follows an edit's relayout, and one
// per resize frame. Nothing here ever reports a failure: a diagnostics file
// that cannot be written is simply not written.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::present {

using DiagClock = std::chrono::steady_clock;

// Whole milliseconds of `d`; 0 for a negative span.
std::uint64_t whole_ms(DiagClock::duration d);

// True only for the exact value "1" ("true", "01" and an empty value are off).
bool diag_switched_on(const char* value);
// The same for the process's VELM_DIAG.
bool diag_switched_on();

// "diag.log" opened for appending behind an 8192-byte buffer.
class DiagWriter {
 public:
  // Creates the file with mode 0600 when missing; none on any failure.
  static std::optional<DiagWriter> open(const std::filesystem::path& file);
  void write_line(std::string_view line);

 private:
  struct Close {
    void operator()(std::FILE* file) const noexcept;
  };
  explicit DiagWriter(std::FILE* file) : file_(file) {}
  std::unique_ptr<std::FILE, Close> file_;
};

// Writes the line and a line feed, then flushes; errors are ignored.
void diag_write_fmt(DiagWriter& writer, std::string_view line);

// What the GPU presenter holds, for the "gpu_mem" line; a figure that does
// not apply is absent and written "na".
struct GpuMemoryFigures {
  std::uint32_t atlas_width = 0;
  std::uint32_t atlas_height = 0;
  double source_mb = 0;
  double doc_mb = 0;
  std::optional<double> scratch_budget_mb;
  std::optional<double> scratch_used_mb;
};

// The two "gpu_mem" lines: the window's five-second summary and the
// performance host's periodic line name the same figures differently.
enum class GpuMemKeys : std::uint8_t { Window, PerfHost };

// "gpu_mem rss_mb=… atlas…=WxH src…=… doc…=… scratch_budget_mb=…
// scratch_used_mb=…" in the keys asked for; an absent figure is "na".
std::string gpu_mem_line(const GpuMemoryFigures& gpu, const std::optional<double>& rss_mb, GpuMemKeys keys);

// One presented frame as the window reports it.
struct FrameSample {
  double frame_ms = 0;
  std::optional<double> relayout_ms;  // an edit's relayout ran since the last frame
  bool relayout_reset = false;        // the relayout changed the pages
  std::optional<GpuMemoryFigures> gpu;
};

// The presentation diagnostics of one window, replaced whole on every window
// creation.
struct PresentDiag {
  std::optional<DiagWriter> writer;
  std::string presenter_line;
  std::vector<double> samples;
  std::optional<GpuMemoryFigures> last_gpu;
  DiagClock::time_point created;
  DiagClock::time_point period_start;
  bool startup_written = false;
};

// The record for a new window: the writer only when switched on and the state
// directory is known.
PresentDiag present_diag_new(std::string presenter_line, bool switched_on,
                             const std::optional<std::filesystem::path>& state_dir,
                             DiagClock::time_point now);

// The resident set in MiB, asked only when a summary is written.
using ResidentMb = std::optional<double> (*)();

// Writes what a presented frame is due: the edit line, the start-up line
// (once), and every five whole seconds the frame count and median (and the
// GPU memory figures); the samples then start again. Without a writer nothing
// happens.
void diag_frame(PresentDiag& diag, const FrameSample& sample, std::string_view version,
                DiagClock::time_point now, ResidentMb resident_mb);

// The median of the samples: the middle one, or the mean of the two middle
// ones; 0 without samples.
double sample_median(std::vector<double> samples);

// The resident set in bytes from the text of /proc/self/statm and the page size.
std::optional<std::uint64_t> resident_bytes_of(std::string_view statm, long page_size) noexcept;
// The resident set of this process in bytes, none when /proc cannot tell.
std::optional<std::uint64_t> resident_set_bytes();
// The same in MiB.
std::optional<double> resident_set_mb();

// The record of one "resize_frame" line.
struct ResizeFrameMark {
  std::optional<std::string_view> kind;  // "scaled" or "settled"; none: no line
  float raster_ms = 0;
  std::uint64_t image_bytes = 0;
};

// Appends "resize_frame kind={} raster_ms={:.2} upload_mb={:.2}" to
// "diag.log" in the state directory when the mark has a kind and the
// diagnostics are switched on; the upload counts only when the GPU composed
// and uploaded the image. The file is opened and closed for the line.
void diag_log_append(const ResizeFrameMark& mark, bool gpu_composed, bool uploaded, bool switched_on,
                     const std::optional<std::filesystem::path>& state_dir);

// The line itself (no line feed), for a mark with a kind.
std::string resize_frame_line(const ResizeFrameMark& mark, bool gpu_composed, bool uploaded);

}  // namespace viewer::present

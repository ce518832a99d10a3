/*
 * Turns frame timings into text lines and appends them to a log, doing nothing when the log is off
 * or cannot be opened. A PresentDiag carries the state from frame to frame: present_diag_new opens
 * its writer and starts its clocks, then diag_frame gathers samples in it and empties them
 * whenever a summary goes out. Resize lines bypass that state, since diag_log_append opens the
 * same file itself for one line. Helpers that may have no answer return an empty optional, which
 * ends as "na" or as no line.
 */
#include "viewer/present/diag.hpp"
#include "velm_base/env_switch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include <velm_base/ascii_space.hpp>
#include <velm_base/number.hpp>
#include <velm_base/unique_fd.hpp>

namespace viewer::present {

std::uint64_t whole_ms(DiagClock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  // Casting a negative count to unsigned would wrap to a huge number, hence the 0. Fractions are
  // cut off: 1.9 ms gives 1.
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

namespace {

constexpr std::size_t kDiagBuffer = 8192;
constexpr auto kSamplePeriod = std::chrono::seconds(5);

std::string figure_or_na(const std::optional<double>& value) {
  return value ? fmt::format("{:.2f}", *value) : std::string("na");
}

}  // namespace

// The null test must come first, because building a string_view from a null pointer is undefined.
bool diag_switched_on(const char* value) { return value != nullptr && std::string_view(value) == "1"; }

bool diag_switched_on() { return diag_switched_on(velm_base::env_switch_value(velm_base::EnvSwitch::Diag)); }

void DiagWriter::Close::operator()(std::FILE* file) const noexcept { std::fclose(file); }

std::optional<DiagWriter> DiagWriter::open(const std::filesystem::path& file) {
  // No symbolic link is followed: the state directory is private, the file too.
  velm_base::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::nullopt;
  // The descriptor is lent with get(), so when fdopen fails `fd` still owns it and closes it on
  // return.
  std::FILE* stream = ::fdopen(fd.get(), "a");
  if (stream == nullptr) return std::nullopt;
  fd.release();  // the stream closes it now
  // The buffering mode has to be set before the first write to the stream. With full buffering the
  // text and its line feed gather until write_line flushes them.
  std::setvbuf(stream, nullptr, _IOFBF, kDiagBuffer);
  return DiagWriter(stream);
}

void DiagWriter::write_line(std::string_view line) {
  // A DiagWriter that has been moved from holds no stream.
  if (!file_) return;
  (void)std::fwrite(line.data(), 1, line.size(), file_.get());
  (void)std::fputc('\n', file_.get());
  (void)std::fflush(file_.get());
}

void diag_write_fmt(DiagWriter& writer, std::string_view line) { writer.write_line(line); }

PresentDiag present_diag_new(std::string presenter_line, bool switched_on,
                             const std::optional<std::filesystem::path>& state_dir,
                             DiagClock::time_point now) {
  PresentDiag diag;
  // A failed open leaves the writer empty, the same state as switched off, so diag_frame needs one
  // test for both.
  if (switched_on && state_dir) diag.writer = DiagWriter::open(*state_dir / "diag.log");
  diag.presenter_line = std::move(presenter_line);
  diag.created = now;
  diag.period_start = now;
  return diag;
}

std::string gpu_mem_line(const GpuMemoryFigures& gpu, const std::optional<double>& rss_mb, GpuMemKeys keys) {
  const bool window = keys == GpuMemKeys::Window;
  return fmt::format("gpu_mem rss_mb={} {}={}x{} {}={:.2f} {}={:.2f} scratch_budget_mb={} scratch_used_mb={}",
                     figure_or_na(rss_mb), window ? "atlas" : "atlas_px", gpu.atlas_width, gpu.atlas_height,
                     window ? "src_mb" : "src_tex_mb", gpu.source_mb, window ? "doc_mb" : "doc_tex_mb",
                     gpu.doc_mb, figure_or_na(gpu.scratch_budget_mb), figure_or_na(gpu.scratch_used_mb));
}

double sample_median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  // The vector is a by-value copy, so the caller's samples keep their order. For {9, 1, 4, 2} the
  // sorted middle pair is 2 and 4, giving 3.
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  if (samples.size() % 2 == 1) return samples[middle];
  return (samples[middle - 1] + samples[middle]) / 2;
}

// Takes the second field, the resident page count, and multiplies it by the page size: "5000 1200
// 300" with 4096-byte pages gives 1200 * 4096 = 4915200.
std::optional<std::uint64_t> resident_bytes_of(std::string_view statm, long page_size) noexcept {
  if (page_size <= 0) return std::nullopt;
  std::size_t i = 0;
  std::string_view fields[2];
  for (std::size_t field = 0; field < 2; ++field) {
    while (i < statm.size() && velm_base::is_ascii_space(statm[i])) ++i;
    const std::size_t start = i;
    while (i < statm.size() && !velm_base::is_ascii_space(statm[i])) ++i;
    if (start == i) return std::nullopt;
    fields[field] = statm.substr(start, i - start);
  }
  const auto pages = velm_base::parse_unsigned_u64(fields[1]);
  if (!pages) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(page_size);
  // Dividing the limit tests for overflow before the multiplication happens; the zero test guards
  // that division.
  if (*pages != 0 && size > UINT64_MAX / *pages) return std::nullopt;
  return *pages * size;
}

std::optional<std::uint64_t> resident_set_bytes() {
  std::ifstream in("/proc/self/statm");
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // sysconf returns -1 on failure, which resident_bytes_of turns down as a page size.
  return resident_bytes_of(text, ::sysconf(_SC_PAGESIZE));
}

std::optional<double> resident_set_mb() {
  const std::optional<std::uint64_t> bytes = resident_set_bytes();
  if (!bytes) return std::nullopt;
  return static_cast<double>(*bytes) / 1048576.0;
}

void diag_frame(PresentDiag& diag, const FrameSample& sample, std::string_view version,
                DiagClock::time_point now, ResidentMb resident_mb) {
  if (!diag.writer) return;
  DiagWriter& writer = *diag.writer;
  if (sample.relayout_ms) {
    diag_write_fmt(writer, fmt::format("edit_frame layout_ms={:.2f} raster_ms={:.2f} reset={}",
                                       *sample.relayout_ms, sample.frame_ms, sample.relayout_reset));
  }
  if (!diag.startup_written) {
    diag.startup_written = true;
    diag_write_fmt(writer, fmt::format("startup kind=\"{}\" version={} first_frame_ms={}",
                                       diag.presenter_line, version, whole_ms(now - diag.created)));
  }
  // A frame without GPU figures keeps the earlier ones, so a summary may show those of a previous
  // frame or period.
  if (sample.gpu) diag.last_gpu = sample.gpu;
  diag.samples.push_back(sample.frame_ms);
  // The period is checked only when a frame arrives, and that frame is counted in it. If the next
  // frame after 4.9 s comes at 7.2 s, the summary reads elapsed_ms=7200.
  if (now - diag.period_start < kSamplePeriod) return;
  diag_write_fmt(writer, fmt::format("window frames={} p50_ms={:.2f} elapsed_ms={}", diag.samples.size(),
                                     sample_median(diag.samples), whole_ms(now - diag.period_start)));
  if (diag.last_gpu) diag_write_fmt(writer, gpu_mem_line(*diag.last_gpu, resident_mb(), GpuMemKeys::Window));
  diag.samples.clear();
  // Restarting from `now` rather than adding five seconds avoids a burst of overdue summaries
  // after an idle gap.
  diag.period_start = now;
}

std::string resize_frame_line(const ResizeFrameMark& mark, bool gpu_composed, bool uploaded) {
  // An image of 8294400 bytes counts as 7.91 MiB when it was both composed and uploaded by the
  // GPU, otherwise as 0.
  const double upload_mb = gpu_composed && uploaded ? static_cast<double>(mark.image_bytes) / 1048576.0 : 0.0;
  return fmt::format("resize_frame kind={} raster_ms={:.2f} upload_mb={:.2f}", mark.kind.value_or(""),
                     static_cast<double>(mark.raster_ms), upload_mb);
}

void diag_log_append(const ResizeFrameMark& mark, bool gpu_composed, bool uploaded, bool switched_on,
                     const std::optional<std::filesystem::path>& state_dir) {
  // Testing state_dir here is what makes dereferencing it below valid.
  if (!mark.kind || !switched_on || !state_dir) return;
  std::optional<DiagWriter> writer = DiagWriter::open(*state_dir / "diag.log");
  if (!writer) return;
  diag_write_fmt(*writer, resize_frame_line(mark, gpu_composed, uploaded));
}

}  // namespace viewer::present

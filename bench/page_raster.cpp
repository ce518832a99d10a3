// deps: viewer-doc_state viewer-render velm-layout velm-wml velm-xmltree app-state
// Pages to pixels: a .docx (VELM_BENCH_DOCX, else the sample document of
// the driver's tests) read, laid out and every page rasterised at 96 dpi,
// as the page-to-PNG tool does for one page; and the raster alone over the
// laid-out pages. Each on one thread, and with the pages spread over the
// raster's thread pool (VELM_BENCH_THREADS, else one per usable core up to
// its cap). bench/page_raster_vs_office.sh runs this beside an office
// suite's conversion of the same file to PDF.

#include <benchmark/benchmark.h>

#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_state/state_dir.hpp"
#include "heap_main.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_base/number.hpp"
#include "viewer/doc_state/load.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/render/image_decode.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/page_raster_parallel.hpp"

namespace {

using namespace viewer;

constexpr float kScale96Dpi = 96.0f / 1440.0f;

std::string bench_docx() {
  if (const char* path = velm_base::env_switch_value(velm_base::EnvSwitch::BenchDocx)) return path;
  return std::string(VELM_SOURCE_DIR) + "/app/viewer/lib/tests/data/sample.docx";
}

struct Laid {
  doc_state::LoadedDocx file;
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument model;
  velm_layout::LayoutWithFaces laid;
  render::PageDrawings drawings;
  render::FaceMap faces;
};

// Seconds spent reading (package, XML, model) and laying out, summed over
// the iterations that read the document.
struct Stages {
  double read = 0;
  double layout = 0;
};
Stages g_stages;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reading and layout alone: what opening the document costs before its
// first page is drawn.
bool read_and_lay_out(Laid& out) {
  const auto start = std::chrono::steady_clock::now();
  auto file = doc_state::load_docx_file(bench_docx());
  if (!file) return false;
  out.file = std::move(*file);
  auto tree = velm_xmltree::parse_xml(out.file.document);
  if (!tree) return false;
  out.tree = std::move(*tree);
  auto model = velm_wml::wml_read_document(out.tree);
  if (!model) return false;
  const auto laid_from = std::chrono::steady_clock::now();
  g_stages.read += seconds_since(start);
  out.model = std::move(*model);
  out.laid = velm_layout::layout_with_context(out.model, out.tree, out.file.context_parts(),
                                              velm_layout::load_layout_fonts(app_state::font_index_file()),
                                              out.file.layout_parts(), out.file.footnotes_part());
  g_stages.layout += seconds_since(laid_from);
  return true;
}

bool lay_out(Laid& out) {
  if (!read_and_lay_out(out)) return false;
  out.drawings = render::collect_page_drawings(out.model, *out.file.media);
  out.faces = render::FaceMap(out.laid.font_faces.begin(), out.laid.font_faces.end());
  return true;
}

// The raster's threads: VELM_BENCH_THREADS (kept within the pool's cap)
// when it reads as a whole number, else one per usable core up to the cap.
unsigned bench_threads() {
  if (const char* text = velm_base::env_switch_value(velm_base::EnvSwitch::BenchThreads)) {
    return velm_base::parse_u32_clamped(text, render::raster_thread_count(), 1, render::kMaxRasterThreads);
  }
  return render::raster_thread_count();
}

// Every page at 96 dpi on `threads` threads (1: the calling thread alone);
// the pixmaps' bytes, so that nothing is optimised away.
std::size_t raster_all(const Laid& laid, unsigned threads) {
  std::atomic<std::size_t> bytes{0};
  const render::PageRasterInputs inputs{
      laid.laid.layout, laid.faces, laid.drawings, render::RgbaF{1, 1, 1, 1}, {}, kScale96Dpi, {}};
  render::render_pages_parallel(inputs, 0, laid.laid.layout.pages.size(), threads,
                                [&](std::size_t, render::PagePixmap pixmap) {
                                  if (pixmap) bytes += pixmap->byte_size();
                                });
  return bytes;
}

void count_pages(benchmark::State& state, std::size_t pages, unsigned threads) {
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["threads"] = threads;
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Reading, layout and raster of every page: what a conversion of the whole
// file does.
void read_layout_raster(benchmark::State& state, unsigned threads) {
  std::size_t pages = 0;
  g_stages = {};
  for (auto _ : state) {
    Laid laid;
    if (!lay_out(laid)) {
      state.SkipWithError("the document does not read");
      return;
    }
    benchmark::DoNotOptimize(raster_all(laid, threads));
    pages = laid.laid.layout.pages.size();
  }
  count_pages(state, pages, threads);
  const auto runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["read_ms"] = 1000.0 * g_stages.read / runs;
  state.counters["layout_ms"] = 1000.0 * g_stages.layout / runs;
}

void raster_only(benchmark::State& state, unsigned threads) {
  Laid laid;
  if (!lay_out(laid)) {
    state.SkipWithError("the document does not read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(raster_all(laid, threads));
  count_pages(state, laid.laid.layout.pages.size(), threads);
}

void BM_ReadLayoutRasterAllPages(benchmark::State& state) { read_layout_raster(state, 1); }

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_ReadLayout(benchmark::State& state) {
  std::size_t pages = 0;
  const long faults_before = minor_faults();
  for (auto _ : state) {
    Laid laid;
    if (!read_and_lay_out(laid)) {
      state.SkipWithError("the document does not read");
      return;
    }
    pages = laid.laid.layout.pages.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
  // Pages first touched: in a fresh process the cost beside the work itself.
  state.counters["minor_faults"] = benchmark::Counter(static_cast<double>(minor_faults() - faults_before),
                                                      benchmark::Counter::kAvgIterations);
}
void BM_RasterAllPages(benchmark::State& state) { raster_only(state, 1); }
void BM_ReadLayoutRasterAllPagesThreaded(benchmark::State& state) {
  read_layout_raster(state, bench_threads());
}
void BM_RasterAllPagesThreaded(benchmark::State& state) { raster_only(state, bench_threads()); }

// Writing the first page as a PNG file at 96 dpi: ours, next to libpng's
// simplified writer at its defaults on the same straight RGBA pixels.
std::optional<render::Pixmap> first_page(const Laid& laid) {
  std::optional<render::Pixmap> page;
  const render::PageRasterInputs inputs{
      laid.laid.layout, laid.faces, laid.drawings, render::RgbaF{1, 1, 1, 1}, {}, kScale96Dpi, {}};
  render::render_pages_parallel(inputs, 0, 1, 1, [&](std::size_t, render::PagePixmap pixmap) {
    if (pixmap) page = std::move(*pixmap);
  });
  return page;
}

const std::string kPngOut = (std::filesystem::temp_directory_path() / "velm-bench-page.png").string();

void BM_WritePagePng(benchmark::State& state) {
  Laid laid;
  std::optional<render::Pixmap> page;
  if (!lay_out(laid) || !(page = first_page(laid))) {
    state.SkipWithError("the document does not read");
    return;
  }
  for (auto _ : state) {
    if (!render::write_png(kPngOut, *page)) state.SkipWithError("cannot write the PNG");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(kPngOut));
}

void BM_WritePagePngLibpngDefaults(benchmark::State& state) {
  Laid laid;
  std::optional<render::Pixmap> page;
  if (!lay_out(laid) || !(page = first_page(laid))) {
    state.SkipWithError("the document does not read");
    return;
  }
  for (auto _ : state) {
    const std::vector<std::uint8_t> rgba = page->straight_rgba();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = page->width();
    image.height = page->height();
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, kPngOut.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
      state.SkipWithError("cannot write the PNG");
    }
    png_image_free(&image);
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(kPngOut));
}

// The first read and layout of the process: what opening the document
// costs in a fresh process, the font database, the shaper and the readers
// set up from nothing. Registered first so that nothing before it warms the
// process; bench/read_layout_cold.sh runs it alone in fresh processes.
BENCHMARK(BM_ReadLayout)
    ->Name("BM_ReadLayoutFirst")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_WritePagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePagePngLibpngDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayoutRasterAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RasterAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall time is what a conversion costs; CPU time would count one thread.
BENCHMARK(BM_ReadLayoutRasterAllPagesThreaded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RasterAllPagesThreaded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_heap::run_on_the_programs_heap(argc, argv); }

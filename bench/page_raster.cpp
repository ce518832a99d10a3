// deps: viewer-lib viewer-render viewer-layout velm-wml velm-xmltree
// Pages to pixels: a .docx (VELM_BENCH_DOCX, else the sample document of
// the driver's tests) read, laid out and every page rasterised at 96 dpi,
// as the page-to-PNG tool does for one page; and the raster alone over the
// laid-out pages. bench/page_raster_vs_office.sh runs this beside an office
// suite's conversion of the same file to PDF.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "viewer/layout/pagination.hpp"
#include "viewer/lib/docx_file.hpp"
#include "viewer/render/page_raster.hpp"

namespace {

using namespace viewer;

constexpr float kScale96Dpi = 96.0f / 1440.0f;

std::string bench_docx() {
  if (const char* path = std::getenv("VELM_BENCH_DOCX")) return path;
  return std::string(VELM_SOURCE_DIR) + "/app/viewer/lib/tests/data/sample.docx";
}

struct Laid {
  lib::DocxFile file;
  velm_xmltree::XmlTree tree;
  layout::LayoutWithFaces laid;
  render::PageDrawings drawings;
  render::FaceMap faces;
};

bool lay_out(Laid& out) {
  auto file = lib::load_docx_file(bench_docx());
  if (!file) return false;
  out.file = std::move(*file);
  auto tree = velm_xmltree::parse_xml(out.file.document);
  if (!tree) return false;
  out.tree = std::move(*tree);
  auto model = velm_wml::wml_read_document(out.tree);
  if (!model) return false;
  out.laid = layout::layout_with_context(*model, out.tree, out.file.context_parts(), out.file.parts,
                                         out.file.footnotes_view());
  out.drawings = render::collect_page_drawings(out.tree, *out.file.parts.media);
  out.faces = render::FaceMap(out.laid.font_faces.begin(), out.laid.font_faces.end());
  return true;
}

std::size_t raster_all(const Laid& laid) {
  std::size_t bytes = 0;
  for (std::size_t page = 0; page < laid.laid.layout.pages.size(); ++page) {
    auto pixmap = render::render_page_pixmap(laid.laid.layout, page, laid.faces, laid.drawings,
                                             render::RgbaF{1, 1, 1, 1}, {}, kScale96Dpi);
    if (pixmap) bytes += pixmap->byte_size();
  }
  return bytes;
}

// Reading, layout and raster of every page: what a conversion of the whole
// file does.
void BM_ReadLayoutRasterAllPages(benchmark::State& state) {
  std::size_t pages = 0;
  for (auto _ : state) {
    Laid laid;
    if (!lay_out(laid)) {
      state.SkipWithError("the document does not read");
      return;
    }
    benchmark::DoNotOptimize(raster_all(laid));
    pages = laid.laid.layout.pages.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] = benchmark::Counter(
      static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RasterAllPages(benchmark::State& state) {
  Laid laid;
  if (!lay_out(laid)) {
    state.SkipWithError("the document does not read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(raster_all(laid));
  const double pages = static_cast<double>(laid.laid.layout.pages.size());
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(pages * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReadLayoutRasterAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RasterAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

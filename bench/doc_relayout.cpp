// deps: velm-layout velm-doc velm-wml velm-xmltree app-state
// Relayout of the editing document: a generated document of about 150 pages
// (Vietnamese paragraphs, lists, and a square-wrapped anchored picture per
// chapter that the text flows around) laid out in full, and the same
// document laid out again after typing or deleting one character in its
// middle, incrementally from the change record (with the blocks made anew,
// and kept from edit to edit).

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include <velm_doc/edit_ops.hpp>

#include "app_state/state_dir.hpp"
#include "layout_bench.hpp"
#include "velm_layout/doc_relayout.hpp"

namespace {

using namespace velm_layout;

constexpr int kChapters = 100;

using bench_layout::kVietnamese;
using bench_layout::run;

std::string floating_picture(int id) {
  return fmt::format(
      R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" )"
      R"(relativeHeight="{0}" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>)"
      R"(<wp:positionH relativeFrom="column"><wp:align>right</wp:align></wp:positionH>)"
      R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="1371600" cy="1371600"/><wp:effectExtent l="0" t="0" r="0" b="0"/>)"
      R"(<wp:wrapSquare wrapText="bothSides"/><wp:docPr id="{0}" name="P{0}"/><a:graphic>)"
      R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr/>)"
      R"(<pic:blipFill><a:blip r:embed="rId9"/></pic:blipFill><pic:spPr><a:prstGeom prst="rect"/></pic:spPr>)"
      R"(</pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)",
      id);
}

std::string generated_document() {
  std::string xml;
  for (int c = 0; c < kChapters; ++c) {
    xml += fmt::format("<w:p>{}{}</w:p>", floating_picture(c + 1), run(kVietnamese));
    for (int p = 0; p < 8; ++p) {
      xml += fmt::format("<w:p>{}{}</w:p>", run(kVietnamese), run(fmt::format(" Đoạn {}.{}.", c + 1, p + 1)));
    }
  }
  xml += R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
         R"(w:left="1440" w:header="720" w:footer="720"/></w:sectPr>)";
  return fmt::format(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
      R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
      R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
      R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>{}</w:body></w:document>)",
      xml);
}

LayoutParts parts_with_picture() {
  LayoutParts parts;
  auto media = std::make_shared<MediaMap>();
  media->emplace("rId9", std::make_shared<const std::vector<std::uint8_t>>(16, 0));
  parts.media = media;
  return parts;
}

void BM_FullLayout(benchmark::State& state) {
  auto doc = velm_doc::doc_from_xml(generated_document());
  if (!bench_layout::read_or_skip(state, doc)) return;
  LayoutContext ctx = prepare_layout_context(ContextParts{}, load_layout_fonts(app_state::font_index_file()));
  const LayoutParts parts = parts_with_picture();
  std::size_t pages = 0;
  for (auto _ : state) {
    const DocLayout layout = layout_document(ctx, *doc, parts, std::nullopt);
    pages = layout.pages.size();
    benchmark::DoNotOptimize(layout.lines.data());
  }
  state.counters["pages"] = static_cast<double>(pages);
}

// Typing and deleting one character in turn keeps the document the same
// size; with `keep_blocks` the document's blocks are kept between edits, as
// the open document keeps them, else made anew for each relayout.
void one_character_edits(benchmark::State& state, bool keep_blocks) {
  auto doc = velm_doc::doc_from_xml(generated_document());
  if (!bench_layout::read_or_skip(state, doc)) return;
  LayoutContext ctx = prepare_layout_context(ContextParts{}, load_layout_fonts(app_state::font_index_file()));
  const LayoutParts parts = parts_with_picture();
  DocBlocks blocks = doc_blocks(*doc);
  DocLayout layout = layout_doc_blocks(ctx, *doc, blocks, parts, std::nullopt);
  const std::size_t middle = velm_doc::para_count(*doc) / 2 + 3;
  std::size_t runs = 0;
  std::size_t full = 0;
  for (auto _ : state) {
    const bool done = runs % 2 == 0 ? velm_doc::insert_text(*doc, middle, 10, "a")
                                    : velm_doc::delete_text(*doc, middle, 10, 11);
    if (!done) {
      state.SkipWithError("edit refused");
      return;
    }
    DocRelayout result = keep_blocks
                             ? relayout_document(ctx, *doc, std::move(layout), blocks, parts, std::nullopt)
                             : relayout_document(ctx, *doc, std::move(layout), parts, std::nullopt);
    full += result.full;
    layout = std::move(result.layout);
    ++runs;
  }
  state.counters["full"] = static_cast<double>(full);
}

void BM_OneCharacterEditRelayout(benchmark::State& state) { one_character_edits(state, false); }
void BM_OneCharacterEditRelayoutKeptBlocks(benchmark::State& state) { one_character_edits(state, true); }

}  // namespace

BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCharacterEditRelayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCharacterEditRelayoutKeptBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

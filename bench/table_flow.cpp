// deps: velm-layout velm-wml velm-xmltree app-state
// Table layout on a generated document of 200 tables of 10 x 10 cells, each
// cell one short paragraph: the whole table step (model, measurement when
// the table has no grid, column fitting, cell paragraphs, rows on pages,
// borders) with the installed fonts. Reported as tables per second.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "../libs/velm-layout/tests/page_cursor_fixture.hpp"
#include "app_state/state_dir.hpp"
#include "velm_layout/box_flow.hpp"
#include "velm_layout/table_flow.hpp"

namespace {

using namespace velm_layout;

// The table count feeds both the generator and the tables/s counter, so the reported rate stays
// right when it changes.
constexpr int kTables = 200;
constexpr int kRows = 10;
constexpr int kColumns = 10;

// Without a grid the w:tblGrid element is still written but stays empty, while the cells keep
// their w:tcW of 936. The two variants therefore differ only in the grid columns: ten of 936
// twentieths of a point, 9360 or 6.5 inches in total.
std::string generated_document(bool with_grid) {
  std::string xml =
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
  for (int t = 0; t < kTables; ++t) {
    xml +=
        R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>)"
        R"(<w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/>)"
        R"(<w:right w:val="single" w:sz="4"/><w:insideH w:val="single" w:sz="4"/>)"
        R"(<w:insideV w:val="single" w:sz="4"/></w:tblBorders></w:tblPr><w:tblGrid>)";
    for (int c = 0; c < kColumns && with_grid; ++c) xml += R"(<w:gridCol w:w="936"/>)";
    xml += "</w:tblGrid>";
    for (int r = 0; r < kRows; ++r) {
      xml += "<w:tr>";
      for (int c = 0; c < kColumns; ++c) {
        xml += fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="936" w:type="dxa"/></w:tcPr>)"
                           R"(<w:p><w:r><w:t>Cell {}.{} of {}</w:t></w:r></w:p></w:tc>)",
                           r, c, t);
      }
      xml += "</w:tr>";
    }
    // The empty paragraph keeps neighbouring tables apart; the timed loop passes over it because
    // it lays out table blocks only.
    xml += "</w:tbl><w:p/>";
  }
  return xml + "</w:body></w:document>";
}

// Parsing, reading the document and loading the fonts happen once, ahead of the loop. The context
// and the paragraph flow are shared by all passes, so anything they keep from one pass is there
// for the next.
void lay_out_tables(benchmark::State& state, bool with_grid) {
  auto tree = velm_xmltree::parse_xml(generated_document(with_grid));
  if (!tree) {
    state.SkipWithError("generated document does not parse");
    return;
  }
  const auto doc = velm_wml::wml_read_document(*tree);
  if (!doc || !doc->body) {
    state.SkipWithError("generated document does not read");
    return;
  }
  LayoutContext ctx;
  ctx.fonts = load_layout_fonts(app_state::font_index_file());
  BoxParagraphFlow flow(ctx);
  std::size_t pages = 0;
  for (auto _ : state) {
    // A new cursor starts each pass on a fresh page; a reused one would go on collecting pages and
    // boxes from earlier passes.
    PageCursor cursor = layout_test::cursor_on_page();
    std::uint64_t para_no = 0;
    for (const auto& [position, block] : doc->body->blocks) {
      if (const auto* table = std::get_if<velm_wml::WmlTable>(&block)) {
        // The number passed with each table counts tables, not blocks, and runs from 0 to 199 in
        // each pass.
        flow_table_on_page(cursor, TableFlowEnv{ctx, flow, *tree}, *table, para_no++);
      }
    }
    pages = cursor.pages.size();
    benchmark::DoNotOptimize(cursor.cell_boxes.data());
  }
  // Each pass lays out all 200 tables, so 5 passes in 2 seconds report 500 tables/s. The pages
  // counter is the count from the last pass, not a sum.
  state.counters["tables/s"] = benchmark::Counter(
      static_cast<double>(kTables) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_TablesWithGrid(benchmark::State& state) { lay_out_tables(state, true); }
void BM_TablesFittedToContent(benchmark::State& state) { lay_out_tables(state, false); }

BENCHMARK(BM_TablesWithGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesFittedToContent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

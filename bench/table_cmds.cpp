// deps: velm-doc
// Table commands on a long table: a 1,000-row, 4-column table in the middle
// of a short document; each iteration applies one command at the middle row
// and undoes it, so the table stays the same size. Reports microseconds per
// command-and-undo pair.

#include <benchmark/benchmark.h>

#include <string>

#include <velm_doc/history.hpp>
#include <velm_doc/table_cmd.hpp>

namespace {

// The generated table, the caret position and the row numbers passed to the commands derive from
// these two sizes, so changing them here keeps the three in step.
constexpr int kRows = 1000;
constexpr int kCols = 4;

// Builds the XML in one string: a paragraph, the table, a paragraph. Each cell holds exactly one
// paragraph, and the caret arithmetic in CommandAndUndo depends on that.
std::string long_table_document() {
  std::string body =
      "<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" "
      "w:type=\"auto\"/></w:tblPr><w:tblGrid>";
  for (int c = 0; c < kCols; ++c) body += "<w:gridCol w:w=\"2200\"/>";
  body += "</w:tblGrid>";
  for (int r = 0; r < kRows; ++r) {
    body += "<w:tr>";
    for (int c = 0; c < kCols; ++c) {
      body += "<w:tc><w:tcPr><w:tcW w:w=\"2200\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>row " +
              std::to_string(r) + " cell " + std::to_string(c) + "</w:t></w:r></w:p></w:tc>";
    }
    body += "</w:tr>";
  }
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p><w:sectPr/></w:body></w:document>";
}

// Loading happens once, before the timed loop, so only the command and its undo are measured. The
// undo has to follow each command, otherwise later iterations would work on a table that has grown
// or already been changed.
void CommandAndUndo(benchmark::State& state, const velm_doc::TableCmd& cmd) {
  auto loaded = velm_doc::doc_from_xml(long_table_document());
  if (!loaded) {
    state.SkipWithError("the generated document does not load");
    return;
  }
  velm_doc::Doc& doc = *loaded;
  // Counting paragraphs from 0, "before" takes 0 and cell (r, c) takes 1 + r * kCols + c, so row
  // 500, column 0 gives 2001.
  const std::size_t caret = 1 + (kRows / 2) * kCols;  // first cell of the middle row
  std::int64_t commands = 0;
  for (auto _ : state) {
    if (!velm_doc::table_cmd(doc, caret, cmd)) state.SkipWithError("command refused");
    if (!velm_doc::doc_undo(doc)) state.SkipWithError("undo refused");
    ++commands;
  }
  // The rate divides by seconds and the inversion flips it: 50 pairs in 0.1 s give 0.00005 / 0.1 =
  // 0.0005, shown as 2000 microseconds per pair.
  state.counters["us_per_command_and_undo"] = benchmark::Counter(
      static_cast<double>(commands) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void InsertRowBelow(benchmark::State& state) {
  CommandAndUndo(state, velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below});
}
void InsertColumnRight(benchmark::State& state) {
  CommandAndUndo(state, velm_doc::table_cmds::InsertCol{velm_doc::ColSide::Right});
}
void SetRowHeight(benchmark::State& state) {
  CommandAndUndo(state, velm_doc::table_cmds::SetRowHeight{kRows / 2, 400, velm_doc::HeightRule::Exact});
}
void MergeTwoCells(benchmark::State& state) {
  // Row 500, column 0 is the cell the caret stands in.
  CommandAndUndo(state, velm_doc::table_cmds::MergeCells{{kRows / 2, 0}, 1, 2});
}

BENCHMARK(InsertRowBelow)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertColumnRight)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(SetRowHeight)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeTwoCells)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// deps: velm-doc
// Bold over a whole 100-page document and its undo: one character-marks
// edit across its 600 paragraphs (every run and paragraph mark formatted),
// then the step undone. Reports milliseconds per apply and per undo.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <velm_doc/doc.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>

#include "hundred_pages.hpp"

namespace {

void BoldWholeDocumentAndUndo(benchmark::State& state) {
  auto loaded = velm_doc::doc_from_xml(bench_doc::hundred_pages());
  if (!loaded) {
    state.SkipWithError("the generated document does not load");
    return;
  }
  velm_doc::Doc& doc = *loaded;
  const std::size_t last = velm_doc::para_count(doc) - 1;
  const velm_doc::TextPos end{last, *velm_doc::para_char_len(doc, last)};
  velm_doc::RunMarks marks;
  marks.bold = velm_doc::Toggle::On;
  double apply_seconds = 0;
  double undo_seconds = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!velm_doc::set_range_marks(doc, {0, 0}, end, marks)) state.SkipWithError("marks refused");
    const auto t1 = std::chrono::steady_clock::now();
    if (!velm_doc::doc_undo(doc)) state.SkipWithError("undo refused");
    const auto t2 = std::chrono::steady_clock::now();
    apply_seconds += std::chrono::duration<double>(t1 - t0).count();
    undo_seconds += std::chrono::duration<double>(t2 - t1).count();
    ++rounds;
  }
  state.counters["ms_apply"] = apply_seconds * 1e3 / static_cast<double>(rounds);
  state.counters["ms_undo"] = undo_seconds * 1e3 / static_cast<double>(rounds);
  state.counters["history_bytes"] = static_cast<double>(doc.history_bytes);
}
BENCHMARK(BoldWholeDocumentAndUndo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

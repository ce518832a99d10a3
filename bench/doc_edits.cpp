// deps: velm-doc
// Typing in the middle of a 100-page document: single-character inserts and
// deletes alternating in its middle paragraph, the change record taken after
// each as relayout would. Reports microseconds per edit and what the history
// holds after the run.

#include <benchmark/benchmark.h>

#include <string>

#include <velm_doc/dirty.hpp>
#include <velm_doc/doc.hpp>
#include <velm_doc/edit_ops.hpp>

#include "hundred_pages.hpp"

namespace {

void TypeAndDeleteInTheMiddle(benchmark::State& state) {
  auto loaded = velm_doc::doc_from_xml(bench_doc::hundred_pages());
  if (!loaded) {
    state.SkipWithError("the generated document does not load");
    return;
  }
  velm_doc::Doc& doc = *loaded;
  const std::size_t para = velm_doc::para_count(doc) / 2;
  const std::uint32_t offset = *velm_doc::para_char_len(doc, para) / 2;
  std::int64_t edits = 0;
  for (auto _ : state) {
    if (!velm_doc::insert_text(doc, para, offset, "x")) state.SkipWithError("insert refused");
    benchmark::DoNotOptimize(velm_doc::take_dirty(doc));
    if (!velm_doc::delete_text(doc, para, offset, offset + 1)) state.SkipWithError("delete refused");
    benchmark::DoNotOptimize(velm_doc::take_dirty(doc));
    edits += 2;
  }
  state.counters["us_per_edit"] = benchmark::Counter(
      static_cast<double>(edits) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["history_bytes"] = static_cast<double>(doc.history_bytes);
  state.counters["undo_steps"] = static_cast<double>(doc.undo.size());
}
// 5,000 rounds of one insert and one delete: 10,000 edits.
BENCHMARK(TypeAndDeleteInTheMiddle)->Iterations(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

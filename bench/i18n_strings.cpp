// deps: viewer-i18n
// The costs the screens pay for texts: reading a whole embedded table (once
// per language and process), a lookup by the current language, a label
// accessor, and filling a template with several placeholders.

#include <benchmark/benchmark.h>

#include "viewer/i18n/format.hpp"
#include "viewer/i18n/labels.hpp"
#include "viewer/i18n/strings.hpp"

namespace {

using namespace viewer::i18n;

// Argument 0 reads the Vietnamese table and 1 the English one. The table is fetched before the
// loop, so only its deserialization is timed, and the byte count is its size times the iterations,
// which makes the two languages comparable as throughput.
void BM_ReadTable(benchmark::State& state) {
  const Lang lang = state.range(0) != 0 ? Lang::En : Lang::Vi;
  const std::string_view table = embedded_table(lang);
  for (auto _ : state) {
    auto record = deserialize_strings(table);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
}
BENCHMARK(BM_ReadTable)->Arg(0)->Arg(1);

// The language is set once ahead of the loop. An iteration reads the current language, finds its
// record and touches one field, with no text built.
void BM_LookupCurrentLanguage(benchmark::State& state) {
  set_current_lang(Lang::En);
  for (auto _ : state) {
    const Strings& strings = strings_for(current_lang());
    benchmark::DoNotOptimize(strings.menu.file_open.data());
  }
}
BENCHMARK(BM_LookupCurrentLanguage);

void BM_LanguageLabel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(label::sheet_add_sheet(1).data());
}
BENCHMARK(BM_LanguageLabel);

// The six values go in as one list, two of them taken from the string table itself. The title is a
// new string on each pass, so building it is part of the cost.
void BM_FillTitle(benchmark::State& state) {
  const App& app = strings_en().app;
  for (auto _ : state) {
    std::string title = fill_template(app.doc_title, {{"mark", app.unsaved_mark},
                                                      {"name", "quarterly-report.docx"},
                                                      {"page_label", app.page},
                                                      {"n", "12"},
                                                      {"total", "148"},
                                                      {"zoom", "125"}});
    benchmark::DoNotOptimize(title);
  }
}
BENCHMARK(BM_FillTitle);

void BM_GroupedDecimal(benchmark::State& state) {
  // A float near this size has steps of 0.125, so the .25 is held exactly, and the seven integer
  // digits fall into three groups.
  float x = 1234567.25f;
  for (auto _ : state) benchmark::DoNotOptimize(format_grouped_decimal(x, Lang::Vi));
}
BENCHMARK(BM_GroupedDecimal);

}  // namespace
BENCHMARK_MAIN();

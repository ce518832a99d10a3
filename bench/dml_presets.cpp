// deps: velm-dml velm-xmltree
// Reads the embedded preset table (what the first layout with a shape pays)
// and evaluates every preset at one size.
#include <benchmark/benchmark.h>

#include "velm_dml/geom/geom.hpp"
#include "velm_dml/geom/preset.hpp"
#include "velm_xmltree/reader.hpp"

namespace {

using namespace velm_dml::geom;

// A cold build of the table: the same reading ensure_preset_shapes does, run
// again on each iteration since the process-wide table is built only once.
void BM_ReadPresetTable(benchmark::State& state) {
  const std::string_view text = preset_shape_definitions_text();
  for (auto _ : state) {
    velm_xmltree::PullReader reader(text);
    std::size_t count = 0;
    for (;;) {
      auto e = reader.next();
      if (!e || e->kind == velm_xmltree::XmlEventKind::Eof) break;
      if (e->kind == velm_xmltree::XmlEventKind::StartTag && e->name != "presetShapeDefinitons") {
        auto def = read_shape_def(reader, e->name);
        benchmark::DoNotOptimize(def);
        ++count;
      }
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPresetTable)->Unit(benchmark::kMillisecond);

void BM_EvaluateAllPresets(benchmark::State& state) {
  ensure_preset_shapes();
  for (auto _ : state) {
    for (const auto& [name, def] : preset_shapes()) {
      auto geometry = evaluate_shape_geometry(def, 914400, 609600, {});
      benchmark::DoNotOptimize(geometry);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * preset_shapes().size()));
}
BENCHMARK(BM_EvaluateAllPresets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

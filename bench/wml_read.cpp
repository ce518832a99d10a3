// deps: velm-wml velm-test-support
// Reading the largest main document part of the corpus into the model, next
// to the XML parse alone of the same bytes. The model should cost no more
// than the parse again. Both cases copy the part first (the tree takes its
// bytes by value); bytes_per_second gives the rate per MB.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <velm_test_support/corpus.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

namespace {

namespace fs = std::filesystem;

std::string document_part(const fs::path& file) {
  return velm_test_support::read_zip_entry(file, "word/document.xml").value_or(std::string());
}

// The largest main document part that reads as a document.
const std::string& largest_part() {
  static const std::string part = [] {
    std::string best;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(VELM_CORPUS_DIR) / "docx", error)) {
      std::string bytes = document_part(entry.path());
      if (bytes.size() <= best.size()) continue;
      auto tree = velm_xmltree::parse_xml(bytes);
      if (tree && velm_wml::wml_read_document(*tree)) best = std::move(bytes);
    }
    return best;
  }();
  return part;
}

// The largest part, or none with the case skipped when the corpus is absent.
const std::string* part_or_skip(benchmark::State& state) {
  const std::string& part = largest_part();
  if (!part.empty()) return &part;
  state.SkipWithError("corpus not present");
  return nullptr;
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string* measured = part_or_skip(state);
  if (measured == nullptr) return;
  const std::string& part = *measured;
  for (auto _ : state) {
    auto tree = velm_xmltree::parse_xml(part);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
}

void BM_ParseAndReadModel(benchmark::State& state) {
  const std::string* measured = part_or_skip(state);
  if (measured == nullptr) return;
  const std::string& part = *measured;
  for (auto _ : state) {
    auto tree = velm_xmltree::parse_xml(part);
    auto doc = velm_wml::wml_read_document(*tree);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
}

void BM_ReadModelOnly(benchmark::State& state) {
  const std::string* measured = part_or_skip(state);
  if (measured == nullptr) return;
  const std::string& part = *measured;
  auto tree = velm_xmltree::parse_xml(part);
  for (auto _ : state) {
    auto doc = velm_wml::wml_read_document(*tree);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
}

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndReadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModelOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

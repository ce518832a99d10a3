// deps: velm-style velm-numbering velm-opc
// The formatting model on the largest styles part of the corpus: parsing it,
// resolving a run style through the cache (the per-run cost layout pays) and
// without it, resolving paragraph properties, and writing list labels.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <velm_numbering/format.hpp>
#include <velm_opc/raw.hpp>
#include <velm_style/resolve.hpp>
#include <velm_style/style_sheet.hpp>

namespace {

namespace fs = std::filesystem;

std::string largest_styles_part() {
  std::string best;
  const fs::path dir = fs::path(VELM_CORPUS_DIR) / "docx";
  std::error_code error;
  if (!fs::is_directory(dir, error)) return best;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    auto archive = velm_opc::open_zip(velm_opc::Bytes((std::istreambuf_iterator<char>(in)), {}));
    if (!archive) continue;
    const auto part = velm_opc::read_part(*archive, "word/styles.xml");
    if (part && part->size() > best.size()) best.assign(velm_opc::as_text(*part));
  }
  return best;
}

const std::string& styles_part() {
  static const std::string part = largest_styles_part();
  return part;
}

// The deepest style of the sheet: its chain is the longest walk.
std::string deepest_style(const velm_style::StyleSheet& sheet) {
  std::string id;
  std::size_t depth = 0;
  for (const auto& [key, style] : sheet.styles) {
    const auto chain = velm_style::style_chain(sheet, key);
    if (chain.size() > depth) {
      depth = chain.size();
      id = key;
    }
  }
  return id;
}

// Without the corpus every case would time an empty sheet and report a
// speed that has nothing to do with the code.
bool skipped_without_corpus(benchmark::State& state) {
  if (!styles_part().empty()) return false;
  state.SkipWithError("no corpus");
  return true;
}

void BM_ParseStyles(benchmark::State& state) {
  const std::string& part = styles_part();
  if (skipped_without_corpus(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(velm_style::parse_styles(part, std::nullopt, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part.size()));
}
BENCHMARK(BM_ParseStyles);

void BM_ResolveStyleCached(benchmark::State& state) {
  if (skipped_without_corpus(state)) return;
  const auto sheet = velm_style::parse_styles(styles_part(), std::nullopt, std::nullopt);
  const std::string id = deepest_style(sheet);
  velm_style::resolve_style(sheet, id, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(velm_style::resolve_style(sheet, id, std::nullopt));
}
BENCHMARK(BM_ResolveStyleCached);

void BM_ResolveStyleUncached(benchmark::State& state) {
  if (skipped_without_corpus(state)) return;
  auto sheet = velm_style::parse_styles(styles_part(), std::nullopt, std::nullopt);
  const std::string id = deepest_style(sheet);
  for (auto _ : state) {
    sheet.run_style_cache.clear();
    benchmark::DoNotOptimize(velm_style::resolve_style(sheet, id, std::nullopt));
  }
}
BENCHMARK(BM_ResolveStyleUncached);

void BM_ResolvePpr(benchmark::State& state) {
  if (skipped_without_corpus(state)) return;
  const auto sheet = velm_style::parse_styles(styles_part(), std::nullopt, std::nullopt);
  const std::string id = deepest_style(sheet);
  for (auto _ : state) benchmark::DoNotOptimize(velm_style::resolve_ppr(sheet, id, nullptr, nullptr));
}
BENCHMARK(BM_ResolvePpr);

void BM_RenderLevelText(benchmark::State& state) {
  velm_numbering::NumLevels levels;
  for (std::size_t i = 0; i < 3; ++i) {
    levels[i] = velm_numbering::NumLevel{};
    levels[i]->lvl_text = "%1.%2.%3.";
  }
  levels[1]->num_fmt = velm_numbering::num_fmt_from_value("upperRoman");
  levels[2]->num_fmt = velm_numbering::num_fmt_from_value("ordinalText");
  const velm_numbering::NumberingDefs defs{{1, levels}};
  const velm_numbering::CounterValues counters{12, 1994, 21, 0, 0, 0, 0, 0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(velm_numbering::render_level_text(defs, 1, 2, counters));
}
BENCHMARK(BM_RenderLevelText);

}  // namespace

BENCHMARK_MAIN();

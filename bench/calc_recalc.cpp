// deps: zuzi-dez
// Full recalculation of a workbook holding a 1,000,000-cell dependency chain
// (A1 = 1, A(r) = A(r-1)+1) and 100,000 SUM ranges of 100 cells each over
// that chain, the workbook bench/calc_recalc_workbook.py writes as .xlsx for
// comparing with another spreadsheet program; also that file read and
// recalculated. Smaller sizes show the scaling.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "zuzi_dez/calc/engine.hpp"
#include "zuzi_dez/model.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace {

zuzi_dez::Workbook chain_workbook(std::uint32_t chain, std::uint32_t sums, std::uint32_t height) {
  using namespace zuzi_dez;
  Workbook workbook;
  Worksheet sheet;
  sheet.name = "Sheet1";
  for (std::uint32_t r = 1; r <= chain; ++r) {
    StoredCell a;
    if (r == 1) {
      a.value = StoredValue::num(1);
    } else {
      a.formula = CellFormula{"A" + std::to_string(r - 1) + "+1", FormulaKind::normal()};
    }
    sheet.cells.put(CellKey{r - 1, 0}, a);
    if (r <= sums) {
      StoredCell b;
      b.formula = CellFormula{"SUM(A" + std::to_string(r) + ":A" + std::to_string(r + height - 1) + ")",
                              FormulaKind::normal()};
      sheet.cells.put(CellKey{r - 1, 1}, b);
    }
  }
  workbook.sheets.push_back(std::move(sheet));
  return workbook;
}

void BM_RecalcChainAndSums(benchmark::State& state) {
  const auto chain = static_cast<std::uint32_t>(state.range(0));
  const auto sums = static_cast<std::uint32_t>(state.range(1));
  const zuzi_dez::Workbook workbook = chain_workbook(chain, sums, 100);
  std::size_t results = 0;
  for (auto _ : state) {
    auto values = zuzi_dez::calc::load_and_recalc(45000, workbook);
    results = values ? values->size() : 0;
    benchmark::DoNotOptimize(results);
  }
  state.counters["formula_cells"] = static_cast<double>(results);
}

// The same workbook read from the .xlsx the script writes (the file given to
// the other program): reading the package and recalculating, as the
// application does when it opens a file.
void BM_LoadAndRecalcXlsx(benchmark::State& state) {
  const auto chain = std::to_string(state.range(0));
  const auto sums = std::to_string(state.range(1));
  const auto path = std::filesystem::temp_directory_path() / ("velm-calc-bench-" + chain + ".xlsx");
  const auto script = std::filesystem::path(VELM_SOURCE_DIR) / "bench" / "calc_recalc_workbook.py";
  if (!std::filesystem::exists(path)) {
    const std::string command =
        "/usr/bin/python3 " + script.string() + " " + path.string() + " " + chain + " " + sums + " 100";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("could not write the workbook (python3 needed)");
      return;
    }
  }
  std::ifstream in(path, std::ios::binary);
  const velm_opc::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t results = 0;
  for (auto _ : state) {
    auto workbook = zuzi_dez::load_workbook(bytes);
    if (!workbook) {
      state.SkipWithError("the workbook did not load");
      return;
    }
    auto values = zuzi_dez::calc::load_and_recalc(45000, *workbook);
    results = values ? values->size() : 0;
    benchmark::DoNotOptimize(results);
  }
  state.counters["formula_cells"] = static_cast<double>(results);
}

BENCHMARK(BM_LoadAndRecalcXlsx)
    ->Args({100000, 10000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_RecalcChainAndSums)
    ->Args({10000, 1000})
    ->Args({100000, 10000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

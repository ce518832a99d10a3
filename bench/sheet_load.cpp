// deps: zuzi-dez velm-test-support
// Loading a generated workbook of 1,000,000 numeric cells and 100,000 shared
// strings (one sheet, 10,000 rows of 100 numbers plus 10 texts), next to
// python3-openpyxl in read-only mode loading the same file, run here too
// (ours, the peer's and the ratio on one line); and editing 10,000 of its
// cells, then saving. Whole processes against the peers: bench-sheet_peers.
// Peak memory of each is measured in a child process of its own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "../libs/zuzi-dez/tests/support/zip_builder.hpp"
#include "velm_base/fd_pipe.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace {

constexpr int kRows = 10000;
constexpr int kNumbersPerRow = 100;
constexpr int kTextsPerRow = 10;  // 100,000 shared strings in all

const std::string& workbook_path() {
  static const std::string path = [] {
    std::string strings;
    for (int i = 0; i < kRows * kTextsPerRow; ++i)
      strings += "<si><t>text " + std::to_string(i) + "</t></si>";
    std::string rows;
    rows.reserve(64u * 1024 * 1024);
    int text = 0;
    for (int r = 1; r <= kRows; ++r) {
      rows += "<row r=\"" + std::to_string(r) + "\">";
      for (int c = 0; c < kNumbersPerRow; ++c) {
        rows += "<c><v>" + std::to_string(r * 0.5 + c) + "</v></c>";
      }
      for (int c = 0; c < kTextsPerRow; ++c) rows += "<c t=\"s\"><v>" + std::to_string(text++) + "</v></c>";
      rows += "</row>";
    }
    zuzi_dez::testing::WorkbookParts parts;
    parts.sheets = {{"Data", rows}};
    parts.shared_strings = strings;
    const auto bytes = zuzi_dez::testing::workbook_zip(parts).build();
    const std::string file = "/tmp/velm-sheet-load-bench.xlsx";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }();
  return path;
}

velm_opc::Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return velm_opc::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Peak resident memory (MiB) of a child process that reads the file and loads it.
double load_peak_mib() {
  auto ends = velm_base::open_pipe();
  if (!ends) return 0;
  const pid_t child = fork();
  if (child == 0) {
    {
      auto workbook = zuzi_dez::load_workbook(read_file(workbook_path()));
      benchmark::DoNotOptimize(workbook);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peak_kib = usage.ru_maxrss;
    [[maybe_unused]] const auto written = write(ends->write_end.get(), &peak_kib, sizeof peak_kib);
    _exit(0);
  }
  long peak_kib = 0;
  [[maybe_unused]] const auto got = read(ends->read_end.get(), &peak_kib, sizeof peak_kib);
  waitpid(child, nullptr, 0);
  return static_cast<double>(peak_kib) / 1024.0;
}

void BM_LoadWorkbook(benchmark::State& state) {
  const auto bytes = read_file(workbook_path());
  for (auto _ : state) {
    auto workbook = zuzi_dez::load_workbook(bytes);
    if (!workbook) state.SkipWithError(zuzi_dez::display(workbook.error()).c_str());
    benchmark::DoNotOptimize(workbook);
  }
  state.counters["peak_MiB"] = load_peak_mib();
}
BENCHMARK(BM_LoadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 cell edits spread over the sheet (every hundredth row, numbers,
// texts and formulas), then one save; the load is not timed.
void BM_EditAndSave(benchmark::State& state) {
  const auto bytes = read_file(workbook_path());
  for (auto _ : state) {
    state.PauseTiming();
    auto workbook = zuzi_dez::load_workbook(bytes);
    if (!workbook) {
      state.SkipWithError(zuzi_dez::display(workbook.error()).c_str());
      return;
    }
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < 10000; ++i) {
      const std::uint32_t row = (i * 100) % kRows + i / (kRows / 100);
      const std::uint32_t col = i % 7;
      zuzi_dez::CellEdit edit = zuzi_dez::CellEdit::Number{i * 1.5};
      if (i % 3 == 1) edit = zuzi_dez::CellEdit::Text{"edited " + std::to_string(i)};
      if (i % 3 == 2) edit = zuzi_dez::CellEdit::Formula{"A1+" + std::to_string(i)};
      if (!zuzi_dez::apply_cell_edit(*workbook, 0, row, col, std::move(edit))) {
        state.SkipWithError("edit refused");
        return;
      }
    }
    auto saved = zuzi_dez::write_workbook(*workbook);
    if (!saved) state.SkipWithError(zuzi_dez::display(saved.error()).c_str());
    benchmark::DoNotOptimize(saved);
    state.PauseTiming();
    *workbook = zuzi_dez::Workbook{};  // freeing the model is not part of the edit
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// openpyxl in read-only mode reading every cell value once, beside ours
// loading the same file (time from the file's bytes to the model, both);
// ours, the peer's and the ratio on one line.
void BM_LoadVsOpenpyxlReadOnly(benchmark::State& state) {
  const std::string script =
      "import resource, time, openpyxl\n"
      "t = time.perf_counter()\n"
      "wb = openpyxl.load_workbook('" +
      workbook_path() +
      "', read_only=True)\n"
      "n = sum(1 for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for v in row)\n"
      "print(time.perf_counter() - t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, n)\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" 2>/dev/null";
  const auto bytes = read_file(workbook_path());
  for (auto _ : state) {
    FILE* pipe_stream = popen(command.c_str(), "r");
    if (pipe_stream == nullptr) {
      state.SkipWithError("cannot run python3");
      return;
    }
    double seconds = 0;
    long peak_kib = 0;
    long cells = 0;
    const int read_count = std::fscanf(pipe_stream, "%lf %ld %ld", &seconds, &peak_kib, &cells);
    pclose(pipe_stream);
    if (read_count != 3) {
      state.SkipWithError("python3-openpyxl not available");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto workbook = zuzi_dez::load_workbook(bytes);
    const std::chrono::duration<double> ours = std::chrono::steady_clock::now() - start;
    if (!workbook) {
      state.SkipWithError(zuzi_dez::display(workbook.error()).c_str());
      return;
    }
    state.SetIterationTime(ours.count());
    state.counters["ours_ms"] = ours.count() * 1000.0;
    state.counters["peer_ms"] = seconds * 1000.0;
    state.counters["ratio"] = ours.count() / seconds;
    state.counters["ours_MiB"] = load_peak_mib();
    state.counters["peer_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    state.counters["cells"] = static_cast<double>(cells);
  }
}
BENCHMARK(BM_LoadVsOpenpyxlReadOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// deps: zuzi-dez
// Whole processes side by side with the peers, in one run on the same files:
// ours loading a workbook and touching every cell against Gnumeric's
// `ssconvert` to CSV and openpyxl in read-only mode, and ours loading and
// recalculating a dependency chain against `ssconvert --recalc`. Each pair
// runs five times, alternating; the medians of time and peak memory are
// reported with the ratio ours / peer. The memory per cell of a load (peak
// resident memory over cells) is reported for numbers, shared strings and
// formulas. The workbooks come from bench/sheet_peers_workbooks.py.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "zuzi_dez/calc/engine.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace {

constexpr int kRuns = 5;

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path where = std::filesystem::temp_directory_path() / "velm-sheet-peers";
    const std::string script = std::filesystem::path(VELM_SOURCE_DIR) / "bench" / "sheet_peers_workbooks.py";
    if (!std::filesystem::exists(where / "formulas.xlsx")) {
      const std::string command = "/usr/bin/python3 " + script + " " + where.string();
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot write the workbooks\n");
    }
    return where;
  }();
  return path;
}

std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

struct RunFigures {
  double seconds = 0;
  double peak_mib = 0;
  bool ok = false;
};

// Runs a command line through /bin/sh in a child of its own; wall time and
// the child's peak resident memory.
RunFigures run_process(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return RunFigures{took.count(), static_cast<double>(usage.ru_maxrss) / 1024.0,
                    WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ours and a peer, alternating, five times each.
void compare(benchmark::State& state, const std::string& ours, const std::string& peer) {
  for (auto _ : state) {
    std::vector<double> our_time, our_peak, peer_time, peer_peak;
    for (int run = 0; run < kRuns; ++run) {
      const RunFigures a = run_process(ours);
      const RunFigures b = run_process(peer);
      if (!a.ok || !b.ok) {
        state.SkipWithError(!a.ok ? "our process failed" : "the peer failed (is it installed?)");
        return;
      }
      our_time.push_back(a.seconds);
      our_peak.push_back(a.peak_mib);
      peer_time.push_back(b.seconds);
      peer_peak.push_back(b.peak_mib);
    }
    const double ours_s = median(our_time);
    const double peer_s = median(peer_time);
    state.SetIterationTime(ours_s);
    state.counters["ours_s"] = ours_s;
    state.counters["peer_s"] = peer_s;
    state.counters["ratio"] = ours_s / peer_s;
    state.counters["ours_MiB"] = median(our_peak);
    state.counters["peer_MiB"] = median(peer_peak);
  }
}

std::string ours(const std::string& mode, const std::string& file) {
  return self_path() + " --child " + mode + " " + (folder() / file).string();
}

void BM_LoadVsSsconvert(benchmark::State& state) {
  const std::string in = (folder() / "load.xlsx").string();
  compare(state, ours("load", "load.xlsx"), "ssconvert " + in + " " + (folder() / "load.csv").string());
}
BENCHMARK(BM_LoadVsSsconvert)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_LoadVsOpenpyxlReadOnly(benchmark::State& state) {
  const std::string in = (folder() / "load.xlsx").string();
  const std::string script =
      "import openpyxl\n"
      "wb = openpyxl.load_workbook('" +
      in +
      "', read_only=True)\n"
      "n = sum(1 for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for v in row)\n";
  compare(state, ours("load", "load.xlsx"), "/usr/bin/python3 -c \"" + script + "\"");
}
BENCHMARK(BM_LoadVsOpenpyxlReadOnly)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_RecalcChainVsSsconvert(benchmark::State& state) {
  const std::string in = (folder() / "chain.xlsx").string();
  compare(state, ours("recalc", "chain.xlsx"),
          "ssconvert --recalc " + in + " " + (folder() / "chain.csv").string());
}
BENCHMARK(BM_RecalcChainVsSsconvert)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Peak resident memory of a load over the cells loaded.
void memory_per_cell(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    std::vector<double> peaks;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
      const RunFigures figures = run_process(ours("load", file));
      if (!figures.ok) {
        state.SkipWithError("our process failed");
        return;
      }
      peaks.push_back(figures.peak_mib);
      times.push_back(figures.seconds);
    }
    state.SetIterationTime(median(times));
    const double peak = median(peaks);
    state.counters["peak_MiB"] = peak;
    state.counters["bytes_per_cell"] = peak * 1024.0 * 1024.0 / 1000000.0;
  }
}

void BM_MemoryPerNumberCell(benchmark::State& state) { memory_per_cell(state, "numbers.xlsx"); }
BENCHMARK(BM_MemoryPerNumberCell)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
void BM_MemoryPerSharedStringCell(benchmark::State& state) { memory_per_cell(state, "shared.xlsx"); }
BENCHMARK(BM_MemoryPerSharedStringCell)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
void BM_MemoryPerFormulaCell(benchmark::State& state) { memory_per_cell(state, "formulas.xlsx"); }
BENCHMARK(BM_MemoryPerFormulaCell)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The file in one read of its size, as the peers read theirs: copying it a
// character at a time through a stream iterator cost a tenth of the load.
std::optional<velm_opc::Bytes> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  velm_opc::Bytes bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

// The child: loads the file and touches every cell ("load"), or loads it and
// recalculates every formula ("recalc"). Exit status 0 on success.
int run_child(const std::string& mode, const char* path) {
  auto bytes = read_file(path);
  if (!bytes) return 2;
  auto workbook = zuzi_dez::load_workbook(std::move(*bytes));
  if (!workbook) return 3;
  if (mode == "recalc") {
    const auto results = zuzi_dez::calc::load_and_recalc(45000, *workbook);
    return results && !results->empty() ? 0 : 4;
  }
  double sum = 0;
  std::size_t cells = 0;
  for (const auto& sheet : workbook->sheets) {
    for (const auto& [key, cell] : sheet.cells) {
      const auto value = zuzi_dez::resolve_stored_value(cell.value, workbook->pool);
      if (value.is_num()) sum += value.number();
      ++cells;
    }
  }
  benchmark::DoNotOptimize(sum);
  return cells > 0 ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return run_child(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  folder();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// deps: zuzi-dez
// Whole processes side by side with the peers, in one run on the same files:
// ours loading a workbook and touching every cell against Gnumeric's
// `ssconvert` to CSV and openpyxl in read-only mode; ours loading and
// recalculating a dependency chain against `ssconvert --recalc`; ours loading,
// making 10,000 edits and saving against openpyxl doing the same. Each pair
// runs five times, alternating; the medians of time and peak memory are
// reported on one line with the ratio ours / peer. The memory per cell of a
// load (peak resident memory over cells) is reported for numbers, shared
// strings and formulas. The workbooks come from bench/sheet_peers_workbooks.py,
// found from the source folder the build was configured from (run from any
// folder: `build/bench/bench/bench-sheet_peers`).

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

#include <fmt/format.h>

#include "velm_base/huge_pages.hpp"
#include "zuzi_dez/calc/engine.hpp"
#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace {

constexpr int kRuns = 5;

constexpr const char* kWorkbooks[] = {"load.xlsx", "chain.xlsx", "numbers.xlsx", "shared.xlsx",
                                      "formulas.xlsx"};

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path where = std::filesystem::temp_directory_path() / "velm-sheet-peers";
    const std::filesystem::path script =
        std::filesystem::path(VELM_SOURCE_DIR) / "bench" / "sheet_peers_workbooks.py";
    bool complete = true;
    for (const char* name : kWorkbooks) complete = complete && std::filesystem::exists(where / name);
    if (!complete) {
      if (!std::filesystem::exists(script)) {
        std::fprintf(stderr, "sheet_peers: the workbook generator %s is missing\n", script.c_str());
      } else {
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + where.string() + "'";
        if (std::system(command.c_str()) != 0)
          std::fprintf(stderr, "sheet_peers: %s failed\n", command.c_str());
      }
    }
    return where;
  }();
  return path;
}

std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

struct RunFigures {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system
  double peak_mib = 0;
  bool ok = false;
};

// Runs a command line through /bin/sh in a child of its own; wall time, the
// child's CPU time (what a shared machine disturbs least) and its peak
// resident memory.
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
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return RunFigures{took.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
                    static_cast<double>(usage.ru_maxrss) / 1024.0,
                    WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ours and a peer, alternating, five times each.
void compare(benchmark::State& state, const std::string& ours, const std::string& peer) {
  for (auto _ : state) {
    std::vector<double> our_time, our_cpus, our_peak, peer_time, peer_cpus, peer_peak;
    for (int run = 0; run < kRuns; ++run) {
      const RunFigures a = run_process(ours);
      const RunFigures b = run_process(peer);
      if (!a.ok || !b.ok) {
        static std::string message;
        message = !a.ok ? "our process failed: " + ours : "the peer failed (is it installed?): " + peer;
        state.SkipWithError(message.c_str());
        return;
      }
      our_time.push_back(a.seconds);
      our_cpus.push_back(a.cpu_seconds);
      our_peak.push_back(a.peak_mib);
      peer_time.push_back(b.seconds);
      peer_cpus.push_back(b.cpu_seconds);
      peer_peak.push_back(b.peak_mib);
    }
    const double ours_s = median(our_time);
    const double peer_s = median(peer_time);
    state.SetIterationTime(ours_s);
    state.counters["ours_s"] = ours_s;
    state.counters["peer_s"] = peer_s;
    state.counters["ratio"] = ours_s / peer_s;
    const double ours_cpu = median(our_cpus);
    const double peer_cpu = median(peer_cpus);
    state.counters["ours_cpu_s"] = ours_cpu;
    state.counters["peer_cpu_s"] = peer_cpu;
    state.counters["cpu_ratio"] = ours_cpu / peer_cpu;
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

// 10,000 edits over the 1M-cell workbook, the same in both: every 20th row
// from the top, numbers, texts and formulas in turn across the five columns.
constexpr int kEdits = 10000;

void BM_LoadEditSaveVsOpenpyxl(benchmark::State& state) {
  const std::string in = (folder() / "load.xlsx").string();
  const std::string out = (folder() / "edited-peer.xlsx").string();
  const std::string script =
      "import openpyxl\n"
      "wb = openpyxl.load_workbook('" +
      in +
      "')\n"
      "ws = wb.worksheets[0]\n"
      "for i in range(" +
      std::to_string(kEdits) +
      "):\n"
      "    row = (i * 20) % 200000 + 1\n"
      "    col = i % 5 + 1\n"
      "    k = i % 3\n"
      "    ws.cell(row=row, column=col).value = i * 1.5 if k == 0 else ('edited %d' % i if k == 1 else "
      "'=A1+%d' % i)\n"
      "wb.save('" +
      out + "')\n";
  compare(state, ours("edit-save", "load.xlsx"), "/usr/bin/python3 -c \"" + script + "\"");
  // The save's peak against the load's (the goal: at most one and a half).
  std::vector<double> load_peaks;
  for (int run = 0; run < kRuns; ++run) load_peaks.push_back(run_process(ours("load", "load.xlsx")).peak_mib);
  const double load_peak = median(load_peaks);
  state.counters["ours_load_MiB"] = load_peak;
  state.counters["save_over_load"] = state.counters["ours_MiB"] / load_peak;
}
BENCHMARK(BM_LoadEditSaveVsOpenpyxl)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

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

// The child: loads the file and touches every cell ("load"), loads it and
// recalculates every formula ("recalc"; "recalc-values" also prints every
// result), or loads it, makes the edits and
// saves it beside the file ("edit-save"). Exit status 0 on success.
int run_child(const std::string& mode, const char* path) {
  // Before anything is allocated: the model's tens of megabytes on huge
  // pages.
  velm_base::prefer_huge_pages();
  auto bytes = read_file(path);
  if (!bytes) return 2;
  auto workbook = zuzi_dez::load_workbook(std::move(*bytes));
  if (!workbook) return 3;
  if (mode == "recalc" || mode == "recalc-values") {
    const auto results = zuzi_dez::calc::load_and_recalc(45000, *workbook);
    if (!results || results->empty()) return 4;
    // Every result in evaluation order, numbers to the last bit, so two
    // builds' answers can be compared with `cmp`.
    if (mode == "recalc-values") {
      for (const auto& r : *results) {
        std::string value;
        switch (r.value.kind()) {
          case zuzi_dez::CellValue::Kind::Num:
            value = fmt::format("{:a}", r.value.number());
            break;
          case zuzi_dez::CellValue::Kind::Str:
            value = fmt::format("\"{}\"", r.value.text());
            break;
          case zuzi_dez::CellValue::Kind::Bool:
            value = r.value.truth() ? "TRUE" : "FALSE";
            break;
          case zuzi_dez::CellValue::Kind::Err:
            value = r.value.error().text;
            break;
          case zuzi_dez::CellValue::Kind::Empty:
            break;
        }
        std::fputs(fmt::format("{} {} {} {}\n", r.sheet, r.row, r.col, value).c_str(), stdout);
      }
    }
    return 0;
  }
  if (mode == "edit-save") {
    for (int i = 0; i < kEdits; ++i) {
      const auto row = static_cast<std::uint32_t>((i * 20) % 200000);
      const auto col = static_cast<std::uint32_t>(i % 5);
      zuzi_dez::CellEdit edit = zuzi_dez::CellEdit::Number{i * 1.5};
      if (i % 3 == 1) edit = zuzi_dez::CellEdit::Text{"edited " + std::to_string(i)};
      if (i % 3 == 2) edit = zuzi_dez::CellEdit::Formula{"A1+" + std::to_string(i)};
      if (!zuzi_dez::apply_cell_edit(*workbook, 0, row, col, std::move(edit))) return 6;
    }
    const auto saved = zuzi_dez::write_workbook(*workbook);
    if (!saved) return 7;
    std::ofstream out(std::filesystem::path(path).parent_path() / "edited-ours.xlsx", std::ios::binary);
    out.write(reinterpret_cast<const char*>(saved->data()), static_cast<std::streamsize>(saved->size()));
    return out ? 0 : 8;
  }
  double sum = 0;
  std::size_t cells = 0;
  for (const auto& sheet : workbook->sheets) {
    for (const auto& [key, cell] : sheet.cells) {
      const auto value = zuzi_dez::resolve_stored_value(cell.value, workbook->pool);
      if (value && value->is_num()) sum += value->number();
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

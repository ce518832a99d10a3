// deps: viewer-doc_state
// The open document edited as a person would, beside python-docx doing the
// same on the same file: 1000 typed characters, each laid out again, 100
// formatting commands and 20 table commands on a 100-page document, then a
// save. Our time includes every relayout; python-docx lays nothing out. The
// document and the peer's edits come from bench/doc_state_edits_peer.py.
// Goal: ours under a quarter of the peer's time. The CPU times of both (the
// peer's from its own clock) are printed beside the wall times. The two take
// turns five times; the medians are reported, and the largest ratio of a
// run to the peer's run beside it. Both run on the one CPU the benchmark
// started on: on a virtual machine one virtual CPU can run half as fast as
// another for minutes, and a ratio of two programs on two of them measures
// the host, not the programs.
// With the argument 1 each relayout goes only as far as the window would ask
// (the caret's page and the two after), and whatever it left is laid out
// before the save, inside our time.
//
// BM_TypingPhase runs the typing phase of case 1 alone, 25 times over,
// for profiling it apart from the load, the other phases and the peer.
//
// BM_KeysInAParagraph measures what one keystroke costs when it moves
// nothing after it: 200 keys (ten letters typed, then taken back with
// Backspace, ten times) in the middle of a paragraph near page 40 whose
// last line has room, each laid out again; items per second are keys. Its keys run in `type_keys`
// alone, so callgrind can count them apart from the load
// (--toggle-collect='*type_keys*').

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <velm_doc/doc.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/table_cmd.hpp>
#include "heap_main.hpp"

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/key_commands.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/open_built.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/keys/command.hpp"

namespace {

namespace ds = viewer::doc_state;

const std::string kScript =
    (std::filesystem::path(VELM_SOURCE_DIR) / "bench" / "doc_state_edits_peer.py").string();

const std::filesystem::path& document_path() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "velm-doc-state-edits.docx";
    // Written aside and renamed into place, so a run started beside this
    // one never reads a half-written document.
    const std::filesystem::path aside = file.string() + "." + std::to_string(getpid());
    const std::string command = "/usr/bin/python3 " + kScript + " make " + aside.string();
    std::error_code error;
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot write the document (python3-docx?)\n");
      std::filesystem::remove(aside, error);
    } else {
      std::filesystem::rename(aside, file, error);
      if (error) std::fprintf(stderr, "cannot put the document in place: %s\n", error.message().c_str());
    }
    return file;
  }();
  return path;
}

struct PeerSeconds {
  double wall = -1;
  double cpu = -1;
};

// The seconds the peer reports for its edits and save, wall and CPU;
// negative on failure.
PeerSeconds peer_seconds() {
  const std::string out =
      (std::filesystem::temp_directory_path() / "velm-doc-state-edits-peer.docx").string();
  const std::string command = "/usr/bin/python3 " + kScript + " edit " + document_path().string() + " " + out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  PeerSeconds seconds;
  if (std::fscanf(pipe, "%lf %lf", &seconds.wall, &seconds.cpu) != 2) seconds = {};
  return pclose(pipe) == 0 ? seconds : PeerSeconds{};
}

// This process's CPU seconds (user and system) so far.
double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One walk over the slots: the search is the bench's own, not an edit, and
// asking paragraph by paragraph walks them once per paragraph.
std::size_t last_cell_para(const velm_doc::Doc& doc) {
  std::size_t last = 0;
  std::size_t para = 0;
  for (const velm_doc::Slot& slot : doc.slots) {
    if (!velm_doc::slot_is_visible(doc, slot)) continue;
    para += slot.paras.size();
    if (!slot.cell_uids.empty() && !slot.paras.empty()) last = para - 1;
  }
  return last;
}

// The body's paragraphs (those outside tables) by their index among all the
// paragraphs: python-docx's `paragraphs` lists only these, so the bold
// commands land on the same paragraphs as the peer's.
std::vector<std::size_t> body_paras(const velm_doc::Doc& doc) {
  std::vector<std::size_t> body;
  std::size_t para = 0;
  for (const velm_doc::Slot& slot : doc.slots) {
    if (!velm_doc::slot_is_visible(doc, slot)) continue;
    for (std::size_t i = 0; i < slot.paras.size(); ++i, ++para) {
      if (slot.cell_uids.empty()) body.push_back(para);
    }
  }
  return body;
}

struct Phases {
  double typing = 0, marks = 0, tables = 0, save = 0;
  // Pages first touched (minor faults) in each phase: on a virtual machine
  // each costs microseconds, so they explain time the instructions do not.
  long typing_faults = 0, marks_faults = 0, tables_faults = 0, save_faults = 0;
  double save_layout = 0;          // of the save: laying out what the on-screen relayouts left
  double slowest_relayout_ms = 0;  // what one keystroke or command waits for at most
};

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pages past the caret's that a relayout lays out before it may stop.
constexpr std::uint64_t kPagesPastCaret = 2;

void relayout_after_edit(ds::DocState& state, bool on_screen, Phases& phases) {
  std::uint64_t limit = velm_layout::kAllPages;
  if (on_screen) {
    const auto caret = ds::caret_rect(state);
    limit = (caret ? caret->page : 0) + kPagesPastCaret;
  }
  phases.slowest_relayout_ms = std::max(phases.slowest_relayout_ms, ds::relayout(state, limit).elapsed_ms);
}

// Each phase is a function of its own, so a profiler can count one alone
// (`valgrind --tool=callgrind --toggle-collect='*marks_phase*'`).
[[gnu::noinline]] bool typing_phase(ds::DocState& state, Phases& phases, bool on_screen) {
  state.caret = ds::TextPos{100, 0};
  for (int i = 0; i < 1000; ++i) {
    const char typed[2] = {static_cast<char>('a' + i % 10), 0};
    if (!ds::type_text(state, typed)) return false;
    relayout_after_edit(state, on_screen, phases);
  }
  return true;
}

[[gnu::noinline]] void marks_phase(ds::DocState& state, Phases& phases, bool on_screen,
                                   const std::vector<std::size_t>& body) {
  for (std::size_t i = 0; i < 100; ++i) {
    const std::size_t para = body[(i * 5 + 1) % body.size()];
    state.selection = ds::TextSelection{ds::TextPos{para, 0}};
    state.caret = ds::TextPos{para, 20};
    velm_doc::RunMarks marks;
    marks.bold = i % 2 == 0 ? velm_doc::Toggle::On : velm_doc::Toggle::Off;
    // Unbolding text that is not bold changes nothing, as for the peer.
    ds::apply_mark_to_selection(state, marks);
    relayout_after_edit(state, on_screen, phases);
  }
}

[[gnu::noinline]] bool tables_phase(ds::DocState& state, Phases& phases, bool on_screen) {
  state.selection = ds::TextSelection{};
  state.caret = ds::TextPos{last_cell_para(*state.doc), 0};
  for (int i = 0; i < 20; ++i) {
    const auto added =
        velm_doc::table_cmd(*state.doc, state.caret.para,
                            velm_doc::TableCmd{velm_doc::table_cmds::InsertRow{velm_doc::RowSide::Below}});
    if (!added) return false;
    state.caret = ds::TextPos{*added, 0};
    relayout_after_edit(state, on_screen, phases);
  }
  return true;
}

// With VELM_EDITS_SAVED naming a file, the saved document is written there
// once its save is timed (inside our run's time: not for timing runs), so
// two builds' edits can be compared byte for byte.
template <class Bytes>
void keep_saved_document(const Bytes& bytes) {
  const char* path = std::getenv("VELM_EDITS_SAVED");
  if (path == nullptr || *path == 0) return;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    std::fprintf(stderr, "short write to %s\n", path);
  std::fclose(file);
}

bool edit_and_save(ds::DocState& state, Phases& phases, bool on_screen,
                   const std::vector<std::size_t>& body) {
  long faults = minor_faults();
  const auto faults_since = [&faults] {
    const long before = faults;
    faults = minor_faults();
    return faults - before;
  };
  auto start = std::chrono::steady_clock::now();
  if (!typing_phase(state, phases, on_screen)) return false;
  phases.typing = seconds_since(start);
  phases.typing_faults = faults_since();
  start = std::chrono::steady_clock::now();
  marks_phase(state, phases, on_screen, body);
  phases.marks = seconds_since(start);
  phases.marks_faults = faults_since();
  start = std::chrono::steady_clock::now();
  if (!tables_phase(state, phases, on_screen)) return false;
  phases.tables = seconds_since(start);
  phases.tables_faults = faults_since();
  start = std::chrono::steady_clock::now();
  ds::complete_layout(state);
  phases.save_layout = seconds_since(start);
  auto saved = ds::build_docx_package(*state.doc, state.source->package, state.source->main_part);
  if (!saved) return false;
  benchmark::DoNotOptimize(saved->data());
  phases.save = seconds_since(start);
  keep_saved_document(*saved);
  phases.save_faults = faults_since();
  return true;
}

// One timed run of ours: the document loaded and opened afresh (not timed),
// then the edits and the save. False when the document does not load or an
// edit is refused (`error` says which).
struct OurRun {
  double wall = 0;
  double cpu = 0;
  Phases phases;
};

bool run_ours(bool on_screen, OurRun& run, const char*& error) {
  auto loaded = ds::load_docx_file(document_path());
  if (!loaded) {
    error = "cannot load the document";
    return false;
  }
  auto doc = ds::open_loaded(std::move(*loaded), "edits.docx", document_path());
  const std::vector<std::size_t> body = body_paras(*doc->doc);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_seconds();
  if (!edit_and_save(*doc, run.phases, on_screen, body)) {
    error = "an edit was refused";
    return false;
  }
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu = process_cpu_seconds() - cpu_start;
  return true;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ours and the peer take turns five times; the medians are reported, as the
// other peer benchmarks do: one run of some 20 ms is at the mercy of one
// preemption on a loaded machine.
constexpr int kRuns = 5;

// Keeps this thread, and the peers it starts (a child takes the mask of the
// thread that forks it), on the CPU it runs on now, until destroyed. Left
// as it was when the CPU or the mask cannot be read.
class OnThisCpu {
 public:
  OnThisCpu() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OnThisCpu() {
    if (pinned_) static_cast<void>(sched_setaffinity(0, sizeof before_, &before_));
  }
  OnThisCpu(const OnThisCpu&) = delete;
  OnThisCpu& operator=(const OnThisCpu&) = delete;

 private:
  cpu_set_t before_{};
  bool pinned_ = false;
};

void BM_EditsVsPythonDocx(benchmark::State& state) {
  // The document is written before the CPU is chosen: python-docx making it
  // is not timed.
  static_cast<void>(document_path());
  const OnThisCpu one_cpu;
  for (auto _ : state) {
    std::vector<OurRun> ours;
    std::vector<double> peer_wall, peer_cpu;
    for (int i = 0; i < kRuns; ++i) {
      OurRun run;
      const char* error = nullptr;
      if (!run_ours(state.range(0) != 0, run, error)) {
        state.SkipWithError(error);
        return;
      }
      ours.push_back(run);
      const PeerSeconds peer = peer_seconds();
      if (peer.wall <= 0 || peer.cpu <= 0) {
        state.SkipWithError("the peer failed (is python3-docx installed?)");
        return;
      }
      peer_wall.push_back(peer.wall);
      peer_cpu.push_back(peer.cpu);
    }
    const auto ours_median = [&ours](auto field) {
      std::vector<double> values;
      for (const OurRun& run : ours) values.push_back(field(run));
      return median_of(std::move(values));
    };
    const double ours_wall = ours_median([](const OurRun& r) { return r.wall; });
    const double ours_cpu = ours_median([](const OurRun& r) { return r.cpu; });
    state.SetIterationTime(ours_wall);
    state.counters["ours_s"] = ours_wall;
    state.counters["peer_s"] = median_of(peer_wall);
    state.counters["ratio"] = ours_wall / median_of(peer_wall);
    // CPU time beside wall time: on a shared machine it says more.
    state.counters["ours_cpu_s"] = ours_cpu;
    state.counters["peer_cpu_s"] = median_of(peer_cpu);
    state.counters["cpu_ratio"] = ours_cpu / median_of(peer_cpu);
    // The largest of the five ratios, each run against the peer's run beside it.
    double worst = 0;
    for (int i = 0; i < kRuns; ++i) worst = std::max(worst, ours[i].wall / peer_wall[i]);
    state.counters["worst_ratio"] = worst;
    state.counters["typing_s"] = ours_median([](const OurRun& r) { return r.phases.typing; });
    state.counters["marks_s"] = ours_median([](const OurRun& r) { return r.phases.marks; });
    state.counters["tables_s"] = ours_median([](const OurRun& r) { return r.phases.tables; });
    state.counters["save_s"] = ours_median([](const OurRun& r) { return r.phases.save; });
    state.counters["save_package_s"] =
        ours_median([](const OurRun& r) { return r.phases.save - r.phases.save_layout; });
    state.counters["slowest_relayout_ms"] =
        ours_median([](const OurRun& r) { return r.phases.slowest_relayout_ms; });
    state.counters["typing_faults"] =
        ours_median([](const OurRun& r) { return static_cast<double>(r.phases.typing_faults); });
    state.counters["marks_faults"] =
        ours_median([](const OurRun& r) { return static_cast<double>(r.phases.marks_faults); });
    state.counters["tables_faults"] =
        ours_median([](const OurRun& r) { return static_cast<double>(r.phases.tables_faults); });
    state.counters["save_faults"] =
        ours_median([](const OurRun& r) { return static_cast<double>(r.phases.save_faults); });
  }
}
BENCHMARK(BM_EditsVsPythonDocx)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The typing phase of `BM_EditsVsPythonDocx/1` alone, many times over and
// without the peer, so a profiler gathers enough of the keys: callgrind
// with --toggle-collect='*typing_phase*', perf by the subtree under
// `typing_phase` (`perf report --children`). Each round opens the document
// afresh, untimed, and types its 1000 keys with each relayout going only as
// far as the window asks. Reports the median and fastest round's wall
// milliseconds and the median CPU milliseconds.
void BM_TypingPhase(benchmark::State& state) {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = ds::load_docx_file(document_path());
    if (!loaded) {
      state.SkipWithError("cannot load the document");
      return;
    }
    auto doc = ds::open_loaded(std::move(*loaded), "typing.docx", document_path());
    Phases phases;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = process_cpu_seconds();
    const bool typed = typing_phase(*doc, phases, true);
    const double cpu = process_cpu_seconds() - cpu_start;
    const double wall = seconds_since(start);
    state.SetIterationTime(wall);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
    if (!typed) {
      state.SkipWithError("a key was refused");
      return;
    }
    wall_ms.push_back(wall * 1e3);
    cpu_ms.push_back(cpu * 1e3);
  }
  if (wall_ms.empty()) return;
  state.counters["median_ms"] = median_of(wall_ms);
  state.counters["fastest_ms"] = *std::ranges::min_element(wall_ms);
  state.counters["cpu_median_ms"] = median_of(cpu_ms);
}
BENCHMARK(BM_TypingPhase)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(25);

constexpr std::size_t kKeyPara = 250;
constexpr int kKeys = 200;

// Leaves the paragraph its first sentences, so its last line has room for
// the letters typed into it.
bool shorten_key_paragraph(ds::DocState& state) {
  state.selection = ds::TextSelection{ds::TextPos{kKeyPara, 300}};
  const std::optional<std::uint32_t> length = velm_doc::para_char_len(*state.doc, kKeyPara);
  if (!length || *length <= 300) return false;
  state.caret = ds::TextPos{kKeyPara, *length};
  if (!ds::delete_selected(state)) return false;
  ds::relayout(state);
  return true;
}

// Returns false when a key was refused or changed the number of lines.
[[gnu::noinline]] bool type_keys(ds::DocState& state) {
  const std::size_t lines = state.layout.lines.size();
  state.selection = ds::TextSelection{};
  state.caret = ds::TextPos{kKeyPara, 150};
  const std::string_view letters = "jumps over";
  const viewer::keys::Command back = viewer::keys::cmd::plain(viewer::keys::CommandKind::DeleteBack);
  for (int i = 0; i < kKeys; ++i) {
    const int step = i % 20;
    if (step < 10) {
      if (!ds::type_text(state, letters.substr(static_cast<std::size_t>(step), 1))) return false;
    } else if (ds::run_key_command(&state, back).code != ds::OutcomeCode::Edited) {
      return false;
    }
    ds::relayout(state);
    if (state.layout.lines.size() != lines) return false;
  }
  return true;
}

void BM_KeysInAParagraph(benchmark::State& state) {
  auto loaded = ds::load_docx_file(document_path());
  if (!loaded) {
    state.SkipWithError("cannot load the document");
    return;
  }
  auto doc = ds::open_loaded(std::move(*loaded), "keys.docx", document_path());
  if (!shorten_key_paragraph(*doc)) {
    state.SkipWithError("cannot shorten the paragraph");
    return;
  }
  // Every round takes back what it typed, so each starts from the same text.
  for (auto _ : state) {
    if (!type_keys(*doc)) {
      state.SkipWithError("a key was refused or gained a line");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeysInAParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_heap::run_on_the_programs_heap(argc, argv); }

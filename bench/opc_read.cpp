// deps: velm-opc
// Opening the largest corpus package and reading every part, beside the time
// `unzip -p` takes to extract the same file to /dev/null.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "velm_opc/raw.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The largest .docx or .xlsx of the corpus (argument 0), or the largest
// .docx (argument 1), whose parts are mostly deflated XML; empty when there
// is no corpus.
fs::path largest_corpus_file(std::int64_t which = 0) {
  fs::path best;
  std::uintmax_t best_size = 0;
  std::error_code error;
  const std::vector<const char*> folders =
      which == 0 ? std::vector<const char*>{"docx", "xlsx"} : std::vector<const char*>{"docx"};
  for (const char* folder : folders) {
    const fs::path dir = fs::path(VELM_CORPUS_DIR) / folder;
    if (!fs::is_directory(dir, error)) continue;
    for (const auto& item : fs::directory_iterator(dir, error)) {
      if (item.is_regular_file() && item.file_size() > best_size) {
        best_size = item.file_size();
        best = item.path();
      }
    }
  }
  return best;
}

velm_opc::Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return velm_opc::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_OpenAndReadEveryPart(benchmark::State& state) {
  const fs::path path = largest_corpus_file(state.range(0));
  if (path.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  const velm_opc::Bytes file = read_file(path);
  std::uint64_t inflated = 0;
  for (auto _ : state) {
    auto archive = velm_opc::open_zip(file);
    if (!archive) {
      state.SkipWithError("the largest corpus file does not open");
      return;
    }
    for (const velm_opc::ZipEntry& entry : archive->entries) {
      auto content = velm_opc::read_entry(*archive, entry.index);
      if (!content) {
        state.SkipWithError("a part does not read");
        return;
      }
      inflated += content->size();
      benchmark::DoNotOptimize(content->data());
    }
  }
  state.SetLabel(path.filename().string());
  state.SetBytesProcessed(static_cast<std::int64_t>(inflated));
}
BENCHMARK(BM_OpenAndReadEveryPart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same work by `unzip -p file`, output to /dev/null, process start included.
void BM_UnzipPipeToDevNull(benchmark::State& state) {
  const fs::path path = largest_corpus_file(state.range(0));
  if (path.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  const std::string file = path.string();
  for (auto _ : state) {
    char unzip[] = "unzip";
    char pipe[] = "-p";
    char* argv[] = {unzip, pipe, const_cast<char*>(file.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "unzip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("unzip is not available");
      return;
    }
  }
  state.SetLabel(path.filename().string());
}
BENCHMARK(BM_UnzipPipeToDevNull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

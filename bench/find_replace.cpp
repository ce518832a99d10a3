// deps: velm-doc velm-find
// Finding a word, diacritics ignored, in a generated 100-page Vietnamese
// document, next to `grep -c -i` over the same text extracted to a file.
// Reports MB/s of document text (UTF-8 bytes of the paragraph texts).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <velm_doc/doc.hpp>
#include <velm_doc/find.hpp>
#include <velm_find/matcher.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// About 100 pages: 600 paragraphs of about 80 words.
std::string hundred_pages() {
  const std::string words =
      "Người Việt Nam yêu quê hương, đất nước và con người; những cánh đồng lúa xanh mướt trải dài "
      "đến tận chân trời, dòng sông hiền hoà chảy qua làng quê yên bình của tôi. ";
  std::string body;
  for (int p = 0; p < 600; ++p) {
    std::string text;
    for (int i = 0; i < 2; ++i) text += words;
    body += "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    if (p % 4 == 0) body += "<w:r><w:rPr><w:b/></w:rPr><w:t>Tiếng Việt " + std::to_string(p) + "</w:t></w:r>";
    body += "</w:p>";
  }
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}

struct Fixture {
  velm_doc::Doc doc;
  std::string text;  // the paragraph texts, one per line
};

Fixture& fixture() {
  static Fixture built = [] {
    Fixture f;
    auto doc = velm_doc::doc_from_xml(hundred_pages());
    if (doc) f.doc = std::move(*doc);
    for (const auto& [para, text] : velm_doc::body_para_texts(f.doc)) f.text += text + "\n";
    return f;
  }();
  return built;
}

velm_find::FindQuery query() {
  velm_find::FindQuery q;
  q.needle = "viet";
  q.ignore_marks = true;
  return q;
}

void BM_DocFindAllIgnoringDiacritics(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t hits = 0;
  for (auto _ : state) {
    const auto results = velm_doc::doc_find_all(f.doc, query(), std::nullopt);
    hits = results.hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_DocFindAllIgnoringDiacritics)->Unit(benchmark::kMillisecond)->UseRealTime();

// `grep -c -i` over the extracted text, process start included. grep matches
// case but not diacritics away, so it is given the marked word.
void BM_GrepCountIgnoreCase(benchmark::State& state) {
  Fixture& f = fixture();
  const fs::path file =
      fs::temp_directory_path() / ("velm-find-bench-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file, std::ios::binary) << f.text;
  const std::string path = file.string();
  for (auto _ : state) {
    char grep[] = "grep";
    char count[] = "-c";
    char ignore_case[] = "-i";
    char needle[] = "vi\xe1\xbb\x87t";
    char* argv[] = {grep, count, ignore_case, needle, const_cast<char*>(path.c_str()), nullptr};
    char locale[] = "LC_ALL=C.UTF-8";
    char* envp[] = {locale, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      state.SkipWithError("grep is not available");
      break;
    }
  }
  std::error_code ignored;
  fs::remove(file, ignored);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
// Wall time: the work happens in the child process.
BENCHMARK(BM_GrepCountIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// deps: velm-doc
// Bold over a whole 100-page document and its undo: one character-marks
// edit across 600 paragraphs (every run and paragraph mark formatted), then
// the step undone. Reports milliseconds per apply and per undo.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <velm_doc/doc.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/marks.hpp>

namespace {

// About 100 pages: 600 paragraphs of about 80 words, every fifth with two
// formatted runs and a bookmark.
std::string hundred_pages() {
  std::string body;
  const std::string words =
      "The quick brown fox jumps over the lazy dog while the editor keeps every byte it did not touch. ";
  for (int p = 0; p < 600; ++p) {
    std::string text;
    for (int i = 0; i < 5; ++i) text += words;
    if (p % 5 == 0) {
      body += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>" +
              text.substr(0, 200) + "</w:t></w:r><w:bookmarkStart w:id=\"" + std::to_string(p) +
              "\" w:name=\"b" + std::to_string(p) + "\"/><w:r><w:t xml:space=\"preserve\">" +
              text.substr(200) + "</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(p) + "\"/></w:p>";
    } else {
      body += "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
    }
  }
  return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr/></w:body></w:document>";
}

void BoldWholeDocumentAndUndo(benchmark::State& state) {
  auto loaded = velm_doc::doc_from_xml(hundred_pages());
  if (!loaded) {
    state.SkipWithError("the generated document does not load");
    return;
  }
  velm_doc::Doc& doc = *loaded;
  const std::size_t last = velm_doc::para_count(doc) - 1;
  const velm_doc::TextPos end{last, *velm_doc::para_char_len(doc, last)};
  velm_doc::RunMarks marks;
  marks.bold = velm_doc::Toggle::On;
  double apply_seconds = 0;
  double undo_seconds = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!velm_doc::set_range_marks(doc, {0, 0}, end, marks)) state.SkipWithError("marks refused");
    const auto t1 = std::chrono::steady_clock::now();
    if (!velm_doc::doc_undo(doc)) state.SkipWithError("undo refused");
    const auto t2 = std::chrono::steady_clock::now();
    apply_seconds += std::chrono::duration<double>(t1 - t0).count();
    undo_seconds += std::chrono::duration<double>(t2 - t1).count();
    ++rounds;
  }
  state.counters["ms_apply"] = apply_seconds * 1e3 / static_cast<double>(rounds);
  state.counters["ms_undo"] = undo_seconds * 1e3 / static_cast<double>(rounds);
  state.counters["history_bytes"] = static_cast<double>(doc.history_bytes);
}
BENCHMARK(BoldWholeDocumentAndUndo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// deps: velm-layout velm-wml velm-xmltree velm-opc velm-test-support velm-base app-state
// Page layout of whole documents: a generated document of about 100 pages
// (headings, numbered and bulleted lists, tables, Vietnamese text) and the
// largest corpus document (by main part), laid out in full; then a one-character edit in
// the middle of the generated document laid out again incrementally. Set
// VELM_BENCH_DUMP_DIR to write the generated document's parts there (for
// packaging as a .docx and converting with other programs).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../libs/velm-layout/tests/corpus_fixture.hpp"
#include "app_state/state_dir.hpp"
#include "layout_bench.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_base/number.hpp"
#include "velm_layout/incr.hpp"
#include "velm_layout/pagination.hpp"

namespace {

using namespace velm_layout;

// Builds a WordprocessingML document in memory as strings, parses it into a tree and a model,
// prepares a layout context from its styles, numbering and fonts, and times layout over the
// result. The incremental benchmarks first need one full layout; then they edit a string inside
// the model and hand the previous layout to the relayout, whose result becomes the input of the
// next edit. The corpus benchmark takes a real package through the same full layout. Loading stays
// outside the timed regions, so the figures cover layout rather than parsing or font setup.
constexpr std::string_view kNs = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
// Chapters of the generated document: 104 make about 100 pages;
// VELM_BENCH_CHAPTERS (a whole number from 1 to 20000) asks for another
// length, e.g. 10 or 1040 for the memory comparison of long documents.
int chapters() {
  // Without the switch the count is 104; the same 104 goes to the parser as its fallback, beside
  // the bounds 1 and 20000.
  if (const char* text = velm_base::env_switch_value(velm_base::EnvSwitch::BenchChapters)) {
    return static_cast<int>(velm_base::parse_u32_clamped(text, 104, 1, 20000));
  }
  return 104;
}

using bench_layout::kVietnamese;
using bench_layout::run;

// Appends 13 body elements per chapter: a heading, six paragraphs, five list items and a table.
// The default 104 chapters thus give 1352 elements before the section properties. Changing this
// mix moves the block that middle_text picks.
std::string generated_body() {
  std::string xml;
  const int count = chapters();
  for (int c = 0; c < count; ++c) {
    xml += fmt::format(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>{}</w:p>)",
                       run(fmt::format("Chương {}: Bố cục trang", c + 1)));
    for (int p = 0; p < 6; ++p) {
      xml += fmt::format("<w:p>{}{}</w:p>", run(kVietnamese), run(fmt::format(" Đoạn {}.{}.", c + 1, p + 1)));
    }
    // Chapters alternate between the two lists of generated_numbering: c = 0 gives numId 1
    // (decimal), c = 1 gives numId 2 (bullets). Decimal chapters share one w:num with no restart,
    // so their numbering runs on from one to the next.
    for (int i = 0; i < 5; ++i) {
      xml += fmt::format(
          R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="{}"/></w:numPr></w:pPr>{}</w:p>)",
          1 + c % 2, run(fmt::format("Mục danh sách {} của chương {} với vài từ thêm", i + 1, c + 1)));
    }
    xml +=
        R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders><w:top w:val="single" w:sz="4"/>)"
        R"(<w:left w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/>)"
        R"(<w:insideH w:val="single" w:sz="4"/><w:insideV w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>)"
        R"(<w:tblGrid><w:gridCol w:w="3120"/><w:gridCol w:w="3120"/><w:gridCol w:w="3120"/></w:tblGrid>)";
    for (int r = 0; r < 4; ++r) {
      xml += "<w:tr>";
      for (int k = 0; k < 3; ++k) {
        xml += fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="3120" w:type="dxa"/></w:tcPr><w:p>{}</w:p></w:tc>)",
                           run(fmt::format("Ô {}.{} bảng {}", r + 1, k + 1, c + 1)));
      }
      xml += "</w:tr>";
    }
    xml += "</w:tbl>";
  }
  // The section properties close the body and hold for the whole document. Sizes are in twips:
  // 11906 less two margins of 1440 leaves 9026 for text across the page.
  xml += R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" )"
         R"(w:left="1440" w:header="720" w:footer="720"/></w:sectPr>)";
  return fmt::format("<w:document {}><w:body>{}</w:body></w:document>", kNs, xml);
}

std::string generated_styles() {
  return fmt::format(
      R"(<w:styles {}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="DejaVu Serif" w:hAnsi="DejaVu Serif"/>)"
      R"(<w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" )"
      R"(w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>)"
      R"(<w:pPr><w:keepNext/><w:spacing w:before="480" w:after="240"/></w:pPr><w:rPr><w:b/><w:sz w:val="36"/></w:rPr>)"
      R"(</w:style></w:styles>)",
      kNs);
}

std::string generated_numbering() {
  // The numId values 1 and 2 must match those written by generated_body. Each leads to its own
  // abstract list, 1 to the decimal one and 2 to the bullets.
  return fmt::format(
      R"(<w:numbering {}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
      R"(<w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" )"
      R"(w:hanging="360"/></w:pPr></w:lvl></w:abstractNum><w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0">)"
      R"(<w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="•"/><w:lvlJc w:val="left"/><w:pPr>)"
      R"(<w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId="1">)"
      R"(<w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num></w:numbering>)",
      kNs);
}

// Owns everything a benchmark lays out, on the heap, so addresses stay the same when the pointer
// is handed on. The style and numbering strings are generated as the object is constructed, before
// the body is parsed.
struct Generated {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;
  std::string styles = generated_styles();
  std::string numbering = generated_numbering();
  LayoutContext ctx;
};

// Returns null when the body does not parse or the model has no body. The tree is moved into its
// final place before the model is read from it, so whatever refers back to the tree refers to the
// one kept here.
std::unique_ptr<Generated> load_generated() {
  auto g = std::make_unique<Generated>();
  const std::string body = generated_body();
  // The parts are written before parsing, so they can be inspected even when the parse fails. Each
  // load writes them again.
  if (const char* dir = velm_base::env_switch_value(velm_base::EnvSwitch::BenchDumpDir)) {
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / "document.xml") << body;
    std::ofstream(std::filesystem::path(dir) / "styles.xml") << g->styles;
    std::ofstream(std::filesystem::path(dir) / "numbering.xml") << g->numbering;
  }
  auto tree = velm_xmltree::parse_xml(body);
  if (!tree) return nullptr;
  g->tree = std::move(*tree);
  auto doc = velm_wml::wml_read_document(g->tree);
  if (!doc || !doc->body) return nullptr;
  g->doc = std::move(*doc);
  const std::optional<velm_wml::WmlStylesRead> styles = velm_wml::read_styles_text(g->styles);
  const velm_numbering::NumberingViews numbering = velm_numbering::read_numbering_views(g->numbering);
  // Unreadable styles do not fail the load: the context is then prepared with a null style model.
  g->ctx = prepare_layout_context(
      ContextParts{.styles = styles ? &styles->model : nullptr, .numbering = &numbering},
      load_layout_fonts(app_state::font_index_file()));
  return g;
}

// The middle of the document: the first paragraph at or after the middle
// block, and the text of its first run, which the typing benchmarks edit.
struct MiddleText {
  std::size_t block = 0;
  // Points into the model, so it is valid only while that document lives and its blocks and runs
  // stay where they are.
  std::string* text = nullptr;
};

// Starts at the block halfway through and steps forward past blocks that are not paragraphs.
MiddleText middle_text(velm_wml::WmlDocument& doc) {
  auto& blocks = doc.body->blocks;
  // With 104 chapters of 13 blocks this is 1352 / 2 = 676 = 52 * 13, the heading of chapter 53.
  std::size_t middle = blocks.size() / 2;
  while (!std::holds_alternative<velm_wml::WmlParagraph>(blocks[middle].second)) ++middle;
  auto& paragraph = std::get<velm_wml::WmlParagraph>(blocks[middle].second);
  // The paragraph must begin with a run, and that run with text; std::get throws on any other
  // alternative.
  auto& run = std::get<velm_wml::WmlRun>(paragraph.items.front().second);
  return {middle, &std::get<velm_wml::RunText>(run.items.front().second).text};
}

void BM_FullLayoutGenerated(benchmark::State& state) {
  auto g = load_generated();
  if (!bench_layout::read_or_skip(state, g)) return;
  LayoutContext& ctx = g->ctx;
  std::size_t pages = 0;
  for (auto _ : state) {
    // The layout is destroyed at the end of each iteration, so freeing it is part of the measured
    // time.
    const DocLayout layout = layout_parsed_body(g->doc, g->tree, ctx, {}, std::nullopt);
    pages = layout.pages.size();
    benchmark::DoNotOptimize(layout.lines.data());
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_OneCharacterRelayoutGenerated(benchmark::State& state) {
  auto g = load_generated();
  if (!bench_layout::read_or_skip(state, g)) return;
  LayoutContext& ctx = g->ctx;
  // The first full layout is not timed; it is the starting point that the first relayout updates.
  DocLayout layout = layout_parsed_body(g->doc, g->tree, ctx, {}, std::nullopt);
  const auto [middle, text_of_run] = middle_text(g->doc);
  std::string& text = *text_of_run;
  std::size_t resumed = 0;
  std::size_t runs = 0;
  for (auto _ : state) {
    // Typing and deleting one character in turn keeps the document the same size.
    if (runs % 2 == 0) {
      // The offset counts bytes, not characters. In the heading "Chương 53: …" the first word and
      // its space take 9 bytes, as ư and ơ take two each, so the letter lands between the 5 and
      // the 3.
      text.insert(text.begin() + 10, 'a');
    } else {
      text.erase(text.begin() + 10);
    }
    // Only the model's text has changed; the tree still holds the original source, and the blocks
    // are gathered anew from the model. The old layout is moved in and used up, so the result must
    // be stored back before the next pass.
    RelayoutResult result =
        relayout_incremental(ctx, g->tree, blocks_from_body(g->doc), nullptr, ChangedBlocks{middle, 1, 1},
                             std::move(layout), {}, std::nullopt);
    resumed += result.incremental;
    ++runs;
    layout = std::move(result.layout);
  }
  // The share of relayouts that reported themselves incremental: 1 means all of them, less means
  // that some did not resume.
  state.counters["resumed"] =
      static_cast<double>(resumed) / static_cast<double>(std::max<std::size_t>(runs, 1));
}

// CPU time of the calling thread alone, so time spent waiting or descheduled is left out. For
// example, 1 s and 500000000 ns give 1500 ms.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// 200 keystrokes at the start of the middle paragraph, each laid out again
// from the change record, as typing does: the median, 95th percentile and
// slowest keystroke's relayout (wall, ms), and how many blocks per
// keystroke were flowed again or had their old layout moved, and how many
// rows of the flowed ones were moved rather than placed again.
void BM_TypingGenerated(benchmark::State& state) {
  constexpr int kKeystrokes = 200;
  // Samples gather over all iterations: three iterations of 200 keystrokes give 600.
  std::vector<double> samples;
  std::vector<double> cpu_samples;
  double max_flowed = 0;
  double flowed = 0;
  double moved = 0;
  double moved_rows = 0;
  for (auto _ : state) {
    // Each iteration loads a fresh document with the timer paused, so the 200 inserted letters do
    // not carry over into the next one.
    state.PauseTiming();
    auto g = load_generated();
    if (!bench_layout::read_or_skip(state, g)) return;
    LayoutContext& ctx = g->ctx;
    DocLayout layout = layout_parsed_body(g->doc, g->tree, ctx, {}, std::nullopt);
    const auto [middle, text_of_run] = middle_text(g->doc);
    std::string& text = *text_of_run;
    state.ResumeTiming();
    for (int k = 0; k < kKeystrokes; ++k) {
      // Read before the wall clock starts and again after it stops, so the CPU interval encloses
      // the wall interval and also takes in storing the wall sample.
      const double cpu_start = thread_cpu_ms();
      const auto start = std::chrono::steady_clock::now();
      text.insert(text.begin(), 'a');
      RelayoutResult result =
          relayout_incremental(ctx, g->tree, blocks_from_body(g->doc), nullptr, ChangedBlocks{middle, 1, 1},
                               std::move(layout), {}, std::nullopt);
      layout = std::move(result.layout);
      samples.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      cpu_samples.push_back(thread_cpu_ms() - cpu_start);
      max_flowed = std::max(max_flowed, static_cast<double>(result.flowed_blocks));
      flowed += static_cast<double>(result.flowed_blocks);
      moved += static_cast<double>(result.moved_blocks);
      moved_rows += static_cast<double>(result.moved_rows);
    }
  }
  std::ranges::sort(samples);
  std::ranges::sort(cpu_samples);
  // Picks by rank, rounding down, and needs sorted input. With 600 samples, 0.5 gives index 299,
  // 0.95 gives 569 and 1.0 gives 599, the slowest. The empty check also keeps size() - 1 from
  // wrapping round.
  const auto at = [](const std::vector<double>& sorted, double q) {
    return sorted.empty() ? 0.0
                          : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
  };
  const auto per_key = static_cast<double>(std::max<std::size_t>(samples.size(), 1));
  state.counters["p50_ms"] = at(samples, 0.5);
  state.counters["p95_ms"] = at(samples, 0.95);
  state.counters["max_ms"] = at(samples, 1.0);
  state.counters["cpu_p95_ms"] = at(cpu_samples, 0.95);
  state.counters["cpu_max_ms"] = at(cpu_samples, 1.0);
  state.counters["max_flowed"] = max_flowed;
  state.counters["flowed"] = flowed / per_key;
  state.counters["moved"] = moved / per_key;
  state.counters["moved_rows"] = moved_rows / per_key;
}

void BM_FullLayoutLargestCorpusDocument(benchmark::State& state) {
  const auto files = layout_test::corpus_documents();
  if (files.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  // The largest main document part: the most body to lay out.
  std::unique_ptr<layout_test::Package> package;
  std::filesystem::path largest;
  for (const auto& file : files) {
    auto candidate = layout_test::load_package(file);
    // A file that does not load is passed over. Only a strictly longer source replaces the current
    // choice, so the first of equals stays.
    if (candidate && (!package || candidate->tree.source.size() > package->tree.source.size())) {
      package = std::move(candidate);
      largest = file;
    }
  }
  if (!package) {
    state.SkipWithError("no corpus document reads");
    return;
  }
  state.SetLabel(largest.filename().string());
  // Made once outside the loop, so font loading is not timed; the package stays alive until the
  // benchmark ends.
  LayoutContext ctx =
      prepare_layout_context(package->context_parts(), load_layout_fonts(app_state::font_index_file()));
  std::size_t pages = 0;
  for (auto _ : state) {
    const DocLayout layout =
        layout_parsed_body(package->doc, package->tree, ctx, package->parts, package->footnotes_part());
    pages = layout.pages.size();
    benchmark::DoNotOptimize(layout.lines.data());
  }
  state.counters["pages"] = static_cast<double>(pages);
}

BENCHMARK(BM_FullLayoutGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCharacterRelayoutGenerated)->Unit(benchmark::kMillisecond);
// The fixed count settles the sample size behind the percentiles, where the library would
// otherwise choose the iterations by elapsed time.
BENCHMARK(BM_TypingGenerated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullLayoutLargestCorpusDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

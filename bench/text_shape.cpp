// deps: velm-layout fonts velm-text
// Shapes a 100-page plain text paragraph by paragraph the way line building
// does (pieces by script class, one font resolution and one shaping call per
// piece) and reports glyphs per second, cold and warm, with the hit rate of
// the font resolution cache on each pass.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "velm_text/shape.hpp"
#include "velm_layout/font_resolution.hpp"
#include "velm_layout/inline_items.hpp"

namespace {

using namespace velm_layout;

// About 500 words per page, 100 words per paragraph, mostly English with
// Vietnamese, some CJK and the odd emoji.
std::vector<std::string> hundred_pages() {
  const char* words[] = {
      "the",       "quick",      "brown",     "fox",      "jumps",         "over",      "lazy",
      "dog",       "Ti\u1EBFng", "Vi\u1EC7t", "r\u1EA5t", "\u0111\u1EB9p", "layout",    "engine",
      "paragraph", "shaping",    "kerning",   "AVATAR",   "office",        "quarterly", "\u65E5\u672C\u8A9E",
      "report",    "\U0001F600", "table"};
  constexpr std::size_t kWordCount = sizeof(words) / sizeof(words[0]);
  std::vector<std::string> paragraphs;
  std::uint32_t state = 12345;
  for (int p = 0; p < 500; ++p) {
    std::string para;
    for (int w = 0; w < 100; ++w) {
      state = state * 1664525u + 1013904223u;
      if (w > 0) para.push_back(' ');
      para += words[(state >> 16) % kWordCount];
    }
    para.push_back('.');
    paragraphs.push_back(std::move(para));
  }
  return paragraphs;
}

struct PassResult {
  std::uint64_t glyphs = 0;
  std::uint64_t lookups = 0;
  std::uint64_t hits = 0;
};

PassResult shape_document(LayoutFonts& fonts, const std::vector<std::string>& paragraphs) {
  PassResult result;
  RunProps base;
  base.family = "DejaVu Sans";
  base.render_size = 22;
  for (const std::string& paragraph : paragraphs) {
    std::vector<InlineItem> items;
    push_text_pieces(base, std::nullopt, items, 0, paragraph);
    for (const InlineItem& item : items) {
      const auto& piece = std::get<InlineText>(item);
      const std::size_t cached = fonts.font_resolution_cache.size();
      const velm_text::ShapingFace* face = resolve_font_with_fallback(fonts, *piece.props);
      ++result.lookups;
      if (fonts.font_resolution_cache.size() == cached) ++result.hits;
      if (face == nullptr) continue;
      const velm_text::ShapedRun run = velm_text::shape_run(*face, piece.text, 22, {velm_text::kKernOn});
      result.glyphs += run.glyphs.size();
      benchmark::DoNotOptimize(run.width);
    }
  }
  return result;
}

const fonts::FontDb& system_db() {
  static const fonts::FontDb db = fonts::load_font_files(fonts::default_font_dirs());
  return db;
}

void report(benchmark::State& state, const PassResult& pass, std::uint64_t glyphs_total) {
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(glyphs_total), benchmark::Counter::kIsRate);
  state.counters["glyphs"] = static_cast<double>(pass.glyphs);
  state.counters["cache_hit_%"] =
      pass.lookups == 0 ? 0.0 : 100.0 * static_cast<double>(pass.hits) / pass.lookups;
}

// First pass over fresh caches: faces are prepared while shaping.
void BM_ShapeHundredPagesCold(benchmark::State& state) {
  const auto paragraphs = hundred_pages();
  PassResult pass;
  std::uint64_t glyphs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LayoutFonts fonts;
    fonts.font_db = system_db();
    state.ResumeTiming();
    pass = shape_document(fonts, paragraphs);
    glyphs += pass.glyphs;
  }
  report(state, pass, glyphs);
}

// Second pass: every font request is answered by the resolution cache.
void BM_ShapeHundredPagesWarm(benchmark::State& state) {
  const auto paragraphs = hundred_pages();
  LayoutFonts fonts;
  fonts.font_db = system_db();
  shape_document(fonts, paragraphs);
  PassResult pass;
  std::uint64_t glyphs = 0;
  for (auto _ : state) {
    pass = shape_document(fonts, paragraphs);
    glyphs += pass.glyphs;
  }
  report(state, pass, glyphs);
}

// Building a database over the installed fonts, as every layout context does.
void BM_LoadSystemFontDb(benchmark::State& state) {
  std::size_t faces = 0;
  for (auto _ : state) {
    fonts::FontDb db = fonts::load_font_files(fonts::default_font_dirs());
    faces = db.faces.size();
    benchmark::DoNotOptimize(db.faces.data());
  }
  state.counters["faces"] = static_cast<double>(faces);
}

BENCHMARK(BM_LoadSystemFontDb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeHundredPagesCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeHundredPagesWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

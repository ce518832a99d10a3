// deps: dozu-du dedi-rareravu
// A text field holding a 100,000-character paste: the cost of one frame of
// field layout and painting while the caret walks from the end to the start
// by words (layout reused from the field's cache), while typing (every key
// changes the text, so every frame lays it out again), and of a layout
// without cache. Fixed-width measurer, as in headless layout.
#include <benchmark/benchmark.h>

#include <string>

#include "dedi_rareravu/cluster.hpp"
#include "dedi_rareravu/line_edit.hpp"
#include "dozu_du/frame.hpp"
#include "dozu_du/text_field.hpp"

namespace {

using namespace dozu_du;
using namespace dedi_rareravu;

std::string paste_text(std::uint32_t chars) {
  // Vietnamese with stacked marks in decomposed form, spaces and punctuation.
  const std::string words[] = {
      "Ti\u00EA\u0301ng ", "Vi\u0065\u0323\u0302t ", "c\u00F3 ", "d\u00E2\u0301u, ", "hello ", "world. ",
      "\U0001F600 "};
  std::string out;
  std::uint32_t count = 0;
  for (std::size_t k = 0; count < chars; ++k) {
    out += words[k % 7];
    count += textline_char_count(words[k % 7]);
  }
  return textline_char_range(out, 0, chars);
}

LineEdit pasted_field() {
  LineEdit edit = textline_new("");
  textline_insert_text(edit, paste_text(kLineEditMaxChars));
  return edit;
}

const Rect kFieldRect{10, 10, 800, 38};
const Rect kAreaRect{10, 10, 800, 300};

void frame_of(benchmark::State& state, std::uint32_t visible_lines, bool cached) {
  const FixedMeasure measure;
  LineEdit edit = pasted_field();
  TextFieldCache cache;
  Frame frame = frame_start(std::nullopt);
  const TextFieldOptions options{.placeholder = "", .focused = true, .caret_on = true};
  const Rect& rect = visible_lines >= 2 ? kAreaRect : kFieldRect;
  std::uint64_t moves = 0;
  for (auto _ : state) {
    if (edit.caret == 0) textline_move_caret(edit, CaretMove::End, false);
    textline_move_caret(edit, CaretMove::WordLeft, false);
    ++moves;
    frame_restart(frame, std::nullopt);
    const TextFieldView view{edit, visible_lines, TextStyle::BodyMedium, cached ? &cache : nullptr};
    const TextFieldPaint paint = text_field_paint(view, frame, rect, options, measure);
    benchmark::DoNotOptimize(paint.caret);
    benchmark::DoNotOptimize(text_field_hit(view, rect, measure, 400.0f, 20.0f));
  }
  state.counters["moves"] = static_cast<double>(moves);
}

void BM_WordMovesSingleLineCached(benchmark::State& state) { frame_of(state, 1, true); }
void BM_WordMovesWrappedCached(benchmark::State& state) { frame_of(state, 8, true); }
void BM_WordMovesSingleLineUncached(benchmark::State& state) { frame_of(state, 1, false); }
void BM_WordMovesWrappedUncached(benchmark::State& state) { frame_of(state, 8, false); }

// Every frame one key: a cluster deleted before the caret and one typed, so
// the field stays at its 100,000 chars and its layout is new each frame.
void BM_TypingFrame(benchmark::State& state) {
  const FixedMeasure measure;
  LineEdit edit = pasted_field();
  textline_set_caret(edit, kLineEditMaxChars / 2);
  TextFieldCache cache;
  Frame frame = frame_start(std::nullopt);
  const TextFieldOptions options{.placeholder = "", .focused = true, .caret_on = true};
  std::uint64_t now = 0;
  for (auto _ : state) {
    textline_delete_backward(edit, false);
    textline_replace_range(edit, edit.caret, edit.caret, "x", now += 50);
    frame_restart(frame, std::nullopt);
    const TextFieldView view{edit, 8, TextStyle::BodyMedium, &cache};
    benchmark::DoNotOptimize(text_field_paint(view, frame, kAreaRect, options, measure).caret);
  }
}

void BM_LayoutOnly(benchmark::State& state) {
  const FixedMeasure measure;
  const std::string text = paste_text(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(text_field_layout(text, TextStyle::BodyMedium, measure, 790.0f));
  }
}

BENCHMARK(BM_WordMovesSingleLineCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordMovesWrappedCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordMovesSingleLineUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordMovesWrappedUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// What the layout benchmarks' generated documents share: their Vietnamese
// body text, runs of it, and the step that reads a generated document or
// marks the benchmark skipped.

#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace bench_layout {

inline constexpr std::string_view kVietnamese =
    "Tiếng Việt là ngôn ngữ chính thức của Việt Nam, được viết bằng chữ Quốc ngữ với các dấu thanh "
    "như sắc, huyền, hỏi, ngã và nặng. Người học thường luyện đọc những câu dài để quen với nhịp điệu "
    "của ngôn ngữ và cách ngắt dòng trên trang giấy.";

// A run holding `text`, its spaces kept.
inline std::string run(std::string_view text) {
  return fmt::format(R"(<w:r><w:t xml:space="preserve">{}</w:t></w:r>)", text);
}

// Whether `document` (what a reader returned) holds the generated document;
// when it does not, the benchmark is marked skipped with the reason.
template <class Document>
bool read_or_skip(benchmark::State& state, const Document& document) {
  if (document) return true;
  state.SkipWithError("generated document does not read");
  return false;
}

}  // namespace bench_layout

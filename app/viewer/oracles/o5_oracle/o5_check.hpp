#pragma once
// The golden-lines check of one corpus document: its laid-out paragraphs
// paired with the paragraphs of the document part by their text, and every
// line of a paired paragraph graded against the golden line records.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velm_layout/doc_layout.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

inline constexpr std::int64_t kNoGoldenY = std::numeric_limits<std::int64_t>::min();

struct GoldenLine {
  std::uint64_t line_idx = 0;
  std::int64_t page = 0;
  std::int64_t y_x = kNoGoldenY;
  friend auto operator<=>(const GoldenLine&, const GoldenLine&) = default;
};
using GoldenLines = std::map<std::uint64_t, std::vector<GoldenLine>>;

struct EngineLine {
  std::int64_t page = 0;
  float top = 0;
};
struct EngineParagraph {
  std::string text;
  std::vector<EngineLine> lines;
};

struct O5FileReport {
  std::string line;
  std::vector<float> boundary_deltas;
  std::uint64_t page_total = 0;
  std::uint64_t page_hits = 0;
  std::uint64_t gap_total = 0;
  std::uint64_t gap_hits = 0;
  std::uint64_t engine_lines = 0;
};

// The paragraph texts of a document part in the order their end tags come.
std::vector<std::string> collect_reference_texts(std::string_view document_part);

// The golden records of a JSON Lines text by paragraph, each list sorted.
GoldenLines parse_golden_lines(std::string_view text);

// The layout's line boxes grouped into paragraphs; counts `engine_lines`.
std::vector<EngineParagraph> group_engine_paragraphs(const velm_layout::DocLayout& layout,
                                                     std::uint64_t& engine_lines);

// Pairs and grades; `path` names the file in the report line and in the
// debug lines.
O5FileReport grade_o5(std::string_view path, const std::vector<std::string>& reference,
                      const std::vector<EngineParagraph>& paragraphs, const GoldenLines& golden,
                      std::uint64_t engine_lines);

// The whole check of one entry; none when the file is not applicable.
std::optional<O5FileReport> o5_oracle_run(const std::filesystem::path& root, const CorpusEntry& entry);

// The first page miss under `O5_DBG_FIRSTMISS`: the line goes to standard
// error, which is flushed, and the process ends at once with status 3
// without running exit handlers under the other workers' feet.
[[noreturn]] void first_miss_exit(std::string_view line);

}  // namespace viewer::oracles

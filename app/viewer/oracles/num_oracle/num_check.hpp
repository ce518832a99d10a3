#pragma once
// The numbering check of one corpus document: every laid-out list marker
// looked up on the golden line that holds its paragraph, its text and its
// left edge judged against the golden marker token.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velm_layout/doc_layout.hpp"
#include "viewer/oracles/num_oracle/trace_sink.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

struct NumJobCtx {
  std::filesystem::path root;
  TraceSink* trace = nullptr;
};

struct GoldenRun {
  std::int64_t page = 0;
  float x = 0;
  float y = 0;
  std::string text;
};

struct NumFileReport {
  std::vector<std::string> miss_files;
  std::vector<std::pair<bool, float>> y_samples;  // (same page, dy)
  std::vector<float> dx_samples;
  std::vector<std::string> miss_lines;
  std::vector<std::string> ok_lines;
  std::uint64_t files = 0;
  std::uint64_t items = 0;
  std::uint64_t text_ok = 0;
  std::uint64_t fallback = 0;
  std::uint64_t x_ok_all = 0;
  std::uint64_t x_ok_given_text = 0;
  std::uint64_t no_direct_numpr = 0;
  std::uint64_t cell_header_only = 0;
  std::uint64_t no_golden_line_by_text = 0;
  std::uint64_t line_found_text_wrong = 0;
  NumFileReport& operator+=(NumFileReport other);
};

// NFC without Unicode white space.
std::string compare_key(std::string_view text);

// What a private-use code point shows in a symbol font.
std::optional<char32_t> symbol_font_char(std::string_view font, char32_t c);

// The golden runs of a JSON Lines text (lines that do not qualify skipped).
std::vector<GoldenRun> parse_golden_runs(std::string_view text);

// The markers of a laid-out document judged against golden runs.
NumFileReport check_markers(std::string_view path, const velm_layout::DocLayout& layout,
                            const std::vector<GoldenRun>& golden);

// The trace block of one file: its line boxes, then its markers, one JSON
// object a line.
std::string num_trace_block(std::string_view path, const velm_layout::DocLayout& layout);

std::optional<NumFileReport> num_oracle_check_file(const NumJobCtx& ctx, const CorpusEntry& entry);

}  // namespace viewer::oracles

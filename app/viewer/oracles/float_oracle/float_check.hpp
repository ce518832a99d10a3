#pragma once
// The floating-object probe check: every case of the probe set laid out and
// its first shape and first-page lines compared with the probe vectors.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "velm_layout/doc_layout.hpp"

namespace viewer::oracles {

struct FloatOptions {
  std::optional<std::string> only;
  bool dump = false;
  float tol = 2;
  float edge_tol = 6;
  float min_pass = 0.9f;
};

struct EngineRow {
  std::uint64_t para = 0;
  bool has_gap = false;
  float gap_left = 0;
  float gap_right = 0;
  float top = 0;
  float x0 = 0;
  float x1 = 0;
};

struct FloatCaseResult {
  std::string file;
  std::string failures;
  std::string kind;
  bool pass = false;
};

// The numbers of the array under `key` of an object, as 32-bit floats.
std::vector<float> json_number_list(const nlohmann::json& value, const char* key);

// The visual lines of the first page, segments of one row joined.
std::vector<EngineRow> engine_line_rows(const std::vector<velm_layout::LineBox>& lines);

// One case checked against a layout (none: the layout failed).
FloatCaseResult check_float_case(const nlohmann::json& vector, const nlohmann::json* manifest,
                                 const std::optional<velm_layout::DocLayout>& layout, const std::string& document,
                                 const FloatOptions& options);

// Runs the probe set under the root; prints results and summary; the exit code.
std::uint8_t check_drawing_anchor_probes(const std::filesystem::path& root, const FloatOptions& options);

}  // namespace viewer::oracles

#pragma once
// The paragraph-border probe: the filled rectangles of each probe
// document's first page merged into horizontal bands and compared edge by
// edge with the golden bands.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "velm_layout/doc_layout.hpp"

namespace viewer::oracles {

struct BorderBand {
  float y0 = 0;
  float y1 = 0;
  float x0 = 0;
  float x1 = 0;
};

struct BorderCaseResult {
  std::string name;
  std::vector<std::string> details;
  std::uint64_t bands = 0;
};

struct ParaBorderOptions {
  float tol = 7;
  bool strict = false;
  std::optional<std::string> only;
};

// The names whose failures are reported as provisional, in report order.
inline constexpr std::array<const char*, 2> kKnownProvisional{"hr_tilde", "hr_star"};

// The first page's filled rectangles as merged bands, in points.
std::vector<BorderBand> engine_bands(const velm_layout::DocLayout& layout);

// The mismatch details of engine bands against golden ones.
std::vector<std::string> compare_bands(const std::vector<BorderBand>& engine,
                                       const std::vector<BorderBand>& golden, float tol);

// The process exit code of the mode.
std::uint8_t run_para_border_oracle(const std::filesystem::path& root, const ParaBorderOptions& options);

}  // namespace viewer::oracles

#pragma once
// `--o5`: the golden-lines check over every selected corpus document, the
// summary with the boundary percentiles, and the page-rate gate.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/oracles/o5_oracle/o5_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

inline constexpr double kDefaultO5Gate = 0.96;

struct O5Options {
  double gate = kDefaultO5Gate;
  bool count_cuts = false;
};

using O5Check = std::function<std::optional<O5FileReport>(const std::filesystem::path&, const CorpusEntry&)>;

// One entry's job: a fault of the check becomes the file's "PANIC" line,
// counted as one graded line without a hit.
std::optional<O5FileReport> o5_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                                          const O5Check& check);

// p10, p50 and p90 of the boundary differences (sorted in place).
struct BoundaryPercentiles {
  float p10 = 0;
  float p50 = 0;
  float p90 = 0;
};
BoundaryPercentiles boundary_percentiles(std::vector<float>& deltas);

// The process exit code of the mode.
std::uint8_t run_o5_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                           const O5Options& options, const O5Check& check = o5_oracle_run);

}  // namespace viewer::oracles

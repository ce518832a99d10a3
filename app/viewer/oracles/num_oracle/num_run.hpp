#pragma once
// `--num-oracle`: the numbering check over every selected corpus document,
// the detail and summary lines, and the text and x gates.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "viewer/oracles/num_oracle/num_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

struct NumOptions {
  double min_text = 99.0;
  double min_x = 97.0;
  std::uint64_t dump = 0;
};

using NumCheck = std::function<std::optional<NumFileReport>(const NumJobCtx&, const CorpusEntry&)>;

// One entry's job: a fault becomes one item failing both text and x.
std::optional<NumFileReport> num_oracle_job(const NumJobCtx& ctx, const CorpusEntry& entry,
                                            const NumCheck& check);

// The value at min(floor(n × q), n − 1) of a sorted list; 0 when empty.
float sorted_percentile(const std::vector<float>& sorted, double q);

// The process exit code of the mode; the trace file is the one
// `NUM_ORACLE_TRACE` names.
std::uint8_t run_num_oracle(const std::filesystem::path& root, const CorpusFilter& filter,
                            std::size_t workers, const NumOptions& options,
                            const NumCheck& check = num_oracle_check_file);

}  // namespace viewer::oracles

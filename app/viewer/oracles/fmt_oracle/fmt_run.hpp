#pragma once
// `--fmt-oracle`: the format check over the selected corpus files, the
// folded totals, the four summary lines and the zero-measure guards.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "viewer/oracles/fmt_oracle/fmt_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

// Adds `file` into `total`, keeping the first 40 lines.
void fold_fmt_report(FmtFileReport& total, const FmtFileReport& file);

// The summary lines and the guard line (if any) of folded totals, and
// whether the run failed.
struct FmtVerdict {
  std::vector<std::string> lines;
  bool failed = false;
};
FmtVerdict fmt_verdict(const FmtFileReport& total, bool mutant);

// Whether `VELM_FMT_ORACLE_MUTANT` is present, whatever its value.
bool fmt_mutant_from_env();

using FmtJob = std::function<FmtFileReport(const CorpusEntry& entry)>;

// True when the mode failed. `job` replaces the real per-file job in tests.
bool run_fmt_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                    bool mutant, const FmtJob& job = {});

}  // namespace viewer::oracles

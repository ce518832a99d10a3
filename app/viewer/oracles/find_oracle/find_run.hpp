#pragma once
// `--find-oracle`: the find check over every selected corpus document, the
// summary line and the zero-measure guards.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "viewer/oracles/find_oracle/find_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

using FindCheck = std::function<FindReport(const std::filesystem::path& root, std::string_view path)>;

// One entry's job: refuses paths that leave the corpus folder and contains
// a fault of the check as that file's "PANIC" line.
FindReport find_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                           const FindCheck& check);

// True when the mode failed. `check` is the per-file check (replaceable so
// that the containment of faults can be shown).
bool run_find_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                     const FindCheck& check = find_oracle_check_file);

}  // namespace viewer::oracles

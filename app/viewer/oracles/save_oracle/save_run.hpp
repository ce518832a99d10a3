#pragma once
// `--save-oracle`: the numbering re-save case once, then the save round trip
// over every selected corpus document, the summary line and the guards.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/save_oracle/save_check.hpp"

namespace viewer::oracles {

using SaveCheckFn = std::function<SaveReport(const CorpusEntry& entry, const std::filesystem::path& root)>;

// The check the mode runs: the round trip under the environment's sabotage
// switch, read per document.
SaveReport save_check_with_env_sabotage(const CorpusEntry& entry, const std::filesystem::path& root);

// One entry's job: refuses paths that leave the corpus folder and contains
// a fault of the check as that file's "PANIC" line.
SaveReport save_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                           const SaveCheckFn& check);

// Appends "numbering-resave {path}: {message}".
void push_resave_failure(std::vector<std::string>& failures, std::string_view path, std::string message);

// The name of the re-save case's working folder: the process id and the
// corpus path with "/" and "\" as "_", or a hash of the path where that
// name would pass the file-name limit.
std::string resave_folder_name(std::uint64_t pid, std::string_view corpus_path);

// True when the mode failed.
bool run_save_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                     const SaveCheckFn& check = save_check_with_env_sabotage);

}  // namespace viewer::oracles

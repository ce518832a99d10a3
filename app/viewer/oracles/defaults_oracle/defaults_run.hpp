#pragma once
// `--defaults-oracle`: the per-document check over the selected corpus,
// then the blank new document with two fixed settings records, the summary
// lines and the guards.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "viewer/oracles/defaults_oracle/defaults_check.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/settings/doc_defaults.hpp"

namespace viewer::oracles {

DefaultsReport defaults_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry);

// The two settings records of the fixed cases.
settings::DocDefaultsPrefs new_doc_prefs();
settings::DocDefaultsPrefs new_doc_custom_prefs();

// The failure lines of each fixed case over the given blank package.
std::vector<std::string> new_doc_case(std::span<const std::uint8_t> blank);
std::vector<std::string> new_doc_custom_case(std::span<const std::uint8_t> blank);

// "Some(276.0)" / "None": a line spacing with at least one decimal.
std::string optional_line_debug(const std::optional<float>& value);

// The summary lines and guard line of the totals; whether the run failed.
struct DefaultsVerdict {
  std::vector<std::string> lines;
  bool failed = false;
};
DefaultsVerdict defaults_verdict(const DefaultsReport& total);

// True when the mode failed.
bool run_defaults_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers);

}  // namespace viewer::oracles

#pragma once
// `--sel-oracle`: the selection check over every selected corpus document
// (the first eight loadable ones with paragraphs also fuzzed), then the two
// check-box fixtures, the summary line and the five zero-measure gates.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/oracles/oracle_runner/corpus_index.hpp"
#include "viewer/oracles/sel_oracle/sel_report.hpp"

namespace viewer::oracles {

inline constexpr std::size_t kMaxFuzzTargets = 8;

using SelCheck = std::function<SelReport(const std::filesystem::path& root, std::string_view path,
                                         std::uint64_t ops, bool fuzz)>;

// The folder of the two check-box fixtures, fixed when the program is built.
std::filesystem::path sel_fixture_dir();

// The first eight entries whose file loads and has a paragraph.
std::set<std::string> choose_fuzz_targets(const std::filesystem::path& root,
                                          const std::vector<CorpusEntry>& entries);

SelReport sel_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry, std::uint64_t ops,
                         const std::set<std::string>& fuzz, const SelCheck& check);

struct SelRunOptions {
  std::uint64_t ops = 400;
  std::filesystem::path fixtures = sel_fixture_dir();
};

// True when the mode failed.
bool run_sel_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                    const SelRunOptions& options, const SelCheck& check);
bool run_sel_oracle(const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
                    std::uint64_t ops);

}  // namespace viewer::oracles

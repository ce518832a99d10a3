#pragma once
// `--incr-oracle`'s check of one corpus document: the edit script applied
// in order, and after every accepted edit the incremental relayout (as the
// application does it) compared with a full layout of the edited document.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/oracles/incr_oracle/edit_script.hpp"
#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

using OpTally = std::map<std::string, std::uint32_t, std::less<>>;

struct IncrReport {
  std::vector<std::string> failures;
  OpTally refused;
  OpTally accepted;
  OpTally full_reset;
  OpTally incremental_ops;
  std::uint64_t ops = 0;
  std::uint64_t incremental = 0;
  bool failed = false;
};

// None when the file is skipped (unreadable, no package, no document, no
// paragraph). `script` is the edit script (replaceable in tests).
std::optional<IncrReport> incr_oracle_check_file(const std::filesystem::path& root, std::string_view path,
                                                 const std::vector<ScriptOp>& script);
std::optional<IncrReport> incr_oracle_check_file(const std::filesystem::path& root, std::string_view path);

using IncrCheck = std::function<std::optional<IncrReport>(const std::filesystem::path&, std::string_view)>;

// One entry's job: paths leaving the corpus are refused, a fault becomes the
// file's "PANIC" line.
std::optional<IncrReport> incr_oracle_job(const std::filesystem::path& root, const CorpusEntry& entry,
                                          const IncrCheck& check);

// True when the mode failed.
bool run_incr_oracle(
    const std::filesystem::path& root, const CorpusFilter& filter, std::size_t workers,
    const IncrCheck& check = [](const std::filesystem::path& r, std::string_view p) {
      return incr_oracle_check_file(r, p);
    });

}  // namespace viewer::oracles

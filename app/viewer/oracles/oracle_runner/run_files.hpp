#pragma once
// The engine under every corpus mode: one job per selected index entry, on
// the calling thread or on scoped workers that take entries one at a time
// from a shared counter, the results handed back in corpus order whatever
// the timing.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <velm_base/fatal.hpp>

#include "viewer/oracles/oracle_runner/corpus_index.hpp"

namespace viewer::oracles {

// The threads a run of `entries` entries starts: none below 2.
inline std::size_t pool_threads(std::size_t workers, std::size_t entries) {
  return std::min(std::max<std::size_t>(workers, 1), entries);
}

// One result per entry, in entry order. `job` takes a `const CorpusEntry&`
// and must not throw (the mode's wrapper contains faults).
template <class Report, class Job>
std::vector<Report> run_jobs(std::span<const CorpusEntry> entries, std::size_t workers, const Job& job) {
  const std::size_t count = entries.size();
  const std::size_t threads = pool_threads(workers, count);
  std::vector<Report> results;
  results.reserve(count);
  if (threads < 2) {
    for (const CorpusEntry& entry : entries) results.push_back(job(entry));
    return results;
  }
  std::atomic<std::size_t> next{0};
  // Each worker keeps its own (index, result) list, so nothing locks; the
  // lists are joined after every worker has ended.
  std::vector<std::vector<std::pair<std::size_t, Report>>> received(threads);
  {
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    try {
      for (std::size_t w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
          try {
            while (true) {
              const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
              if (index >= count) return;
              received[w].emplace_back(index, job(entries[index]));
            }
          } catch (...) {
            velm_base::fatal("a scoped thread panicked");
          }
        });
      }
    } catch (const std::system_error&) {
      velm_base::fatal("failed to spawn thread");
    }
  }
  std::vector<std::pair<std::size_t, Report>> pairs;
  pairs.reserve(count);
  for (auto& list : received) {
    for (auto& pair : list) pairs.push_back(std::move(pair));
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (pairs.size() != count) {
    velm_base::fatal(
        "run_files: hàng đợi phải xử lý ĐỦ mọi entry — thiếu là bug ở runner, không phải ở per_file");
  }
  for (auto& pair : pairs) results.push_back(std::move(pair.second));
  return results;
}

// Reads the index with the filter and runs `job` over it; none, after the
// unreadable-index line on standard error, when the index cannot be read.
template <class Report, class Job>
std::optional<std::vector<Report>> run_files(const std::filesystem::path& root, const CorpusFilter& filter,
                                             std::size_t workers, const Job& job) {
  auto entries = read_corpus_index(root, filter);
  if (!entries) {
    fmt::print(stderr, "{}\n", kIndexUnreadableLine);
    return std::nullopt;
  }
  return run_jobs<Report>(*entries, workers, job);
}

}  // namespace viewer::oracles

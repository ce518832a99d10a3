/*
 * Tests the job engine: how many threads it starts, the order of its results, and what becomes of
 * a job that faults. Most tests use made-up entries, since run_jobs never touches the files they
 * name; the last one goes through run_files with no index on disk. Jobs that return a Result
 * record the thread they ran on, which tells inline work from pool work.
 */
#include "viewer/oracles/oracle_runner/run_files.hpp"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

#include "viewer/oracles/oracle_runner/fault.hpp"

namespace viewer::oracles {
namespace {

std::vector<CorpusEntry> entries_named(std::size_t count) {
  std::vector<CorpusEntry> entries;
  for (std::size_t i = 0; i < count; ++i) entries.push_back({fmt::format("f{}.docx", i), std::nullopt, {}});
  return entries;
}

struct Result {
  std::string line;
  std::thread::id thread;
};

TEST(RunFiles, ThreadCount) {
  struct Case {
    std::size_t workers, entries, threads;
  };
  // Workers are raised to at least 1 and then capped by the entries: 0 workers for 10 entries
  // gives 1, 8 for 3 gives 3, and 8 for none gives 0. Both 0 and 1 mean the work stays on the
  // calling thread.
  const Case cases[] = {{8, 3, 3}, {1, 10, 1}, {0, 10, 1}, {8, 1, 1}, {8, 0, 0}, {4, 100, 4}, {8, 5, 5}};
  for (const Case& c : cases) EXPECT_EQ(pool_threads(c.workers, c.entries), c.threads);
}

TEST(RunFiles, ResultsComeBackInEntryOrderWhateverTheWorkers) {
  const auto entries = entries_named(64);
  const auto job = [](const CorpusEntry& entry) {
    // Early entries take longest, so later ones finish first on a pool.
    std::this_thread::yield();
    return Result{entry.path, std::this_thread::get_id()};
  };
  const auto serial = run_jobs<Result>(entries, 1, job);
  const auto pooled = run_jobs<Result>(entries, 4, job);
  ASSERT_EQ(serial.size(), 64u);
  // The loop below indexes both lists up to 64, so the sizes have to be asserted first.
  ASSERT_EQ(pooled.size(), 64u);
  std::set<std::thread::id> serial_threads;
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(serial[i].line, entries[i].path);
    EXPECT_EQ(pooled[i].line, entries[i].path);
    serial_threads.insert(serial[i].thread);
  }
  // One worker runs on the calling thread.
  EXPECT_EQ(serial_threads, std::set<std::thread::id>{std::this_thread::get_id()});
  // With four workers the calling thread only waits for the pool. It stays alive throughout, so no
  // worker can have been given its id.
  for (const Result& r : pooled) EXPECT_NE(r.thread, std::this_thread::get_id());
}

TEST(RunFiles, OneEntryRunsInlineAndNoEntryRunsNothing) {
  // A plain int is enough because neither call starts a thread; with two or more entries and
  // workers this counter would be a data race.
  int calls = 0;
  const auto job = [&](const CorpusEntry&) {
    ++calls;
    return Result{"", std::this_thread::get_id()};
  };
  const auto one = run_jobs<Result>(entries_named(1), 8, job);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(run_jobs<Result>({}, 8, job).empty());
  EXPECT_EQ(calls, 1);
}

TEST(RunFiles, FaultOfOneFileBecomesItsLineAndTheOthersRun) {
  const auto entries = entries_named(5);
  // The same outcome is required inline and on a pool, as the two take different paths through
  // run_jobs.
  for (const std::size_t workers : {1u, 4u}) {
    // run_contained keeps the rule that a job must not throw. On a pool, an exception leaving the
    // job would end in velm_base::fatal instead of a line for its file.
    const auto job = [](const CorpusEntry& entry) {
      return run_contained(
          entry.path,
          [&]() -> std::vector<std::string> {
            if (entry.path == "f2.docx") {
              const std::vector<int> list{1, 2};
              (void)checked_at(list, 7, "bảng thử");
            }
            return {"ok " + entry.path};
          },
          [](std::string line) { return std::vector<std::string>{std::move(line)}; });
    };
    testing::internal::CaptureStderr();
    const auto results = run_jobs<std::vector<std::string>>(entries, workers, job);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[1], std::vector<std::string>{"ok f1.docx"});
    EXPECT_EQ(results[2], std::vector<std::string>{"PANIC f2.docx: bảng thử: chỉ số 7 ngoài 2 phần tử"});
    EXPECT_EQ(results[4], std::vector<std::string>{"ok f4.docx"});
    // The fault is reported once on standard error, in the same words as the file's result.
    // run_jobs joins its workers before returning, so their output is complete when the capture is
    // read.
    EXPECT_EQ(err, "PANIC f2.docx: bảng thử: chỉ số 7 ngoài 2 phần tử\n");
  }
}

TEST(RunFiles, PanicMessages) {
  const auto message_of = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      // The call has to stay inside the handler, because std::current_exception returns null once
      // no exception is being handled.
      return panic_message(std::current_exception());
    }
    return std::string("no throw");
  };
  EXPECT_EQ(message_of([] { throw OracleFault("hỏng 3"); }), "hỏng 3");
  EXPECT_EQ(message_of([] { throw "văn bản tĩnh"; }), "văn bản tĩnh");
  EXPECT_EQ(message_of([] { throw std::string("chuỗi sở hữu"); }), "chuỗi sở hữu");
  // An int carries no text, so the fixed message takes its place.
  EXPECT_EQ(message_of([] { throw 42; }), kPanicWithoutText);
}

TEST(RunFiles, UnreadableIndexRunsNothing) {
  int calls = 0;
  testing::internal::CaptureStderr();
  // The root is only a name with no index behind it. The result has to be none rather than an
  // empty list, so that a caller can tell an unreadable index from a filter that matched nothing.
  const auto results = run_files<int>(velm_test_support::temp_path("no-index"), {}, 4,
                                      [&](const CorpusEntry&) { return ++calls; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "không đọc được corpus/index.jsonl\n");
  EXPECT_FALSE(results.has_value());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace viewer::oracles

#include "viewer/oracles/oracle_runner/worker_count.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velm_test_support/files.hpp>

namespace viewer::oracles {
namespace {

// Kernel files written into a temporary folder: the affinity list, the
// process's cgroup and a cpu.max at each level given.
CpuLimitSources fake_platform(std::string_view name, std::optional<std::string> cpus_allowed,
                              std::optional<std::string> cgroup_line,
                              const std::vector<std::pair<std::string, std::string>>& cpu_max_files) {
  const std::filesystem::path folder = velm_test_support::temp_path(name);
  std::filesystem::create_directories(folder / "mount");
  CpuLimitSources sources{folder / "status", folder / "cgroup", folder / "mount"};
  if (cpus_allowed) {
    // The mask line comes before the list and starts with the same words, so a lookup has to match
    // the key up to "_list:" to get the right value.
    velm_test_support::write_file(
        sources.proc_status, "Name:\tvelm\nCpus_allowed:\tff\nCpus_allowed_list:\t" + *cpus_allowed + "\n");
  }
  if (cgroup_line) velm_test_support::write_file(sources.proc_cgroup, *cgroup_line);
  // An empty relative path puts cpu.max into the mount folder itself, the last level the climb
  // reads.
  for (const auto& [relative, text] : cpu_max_files) {
    std::filesystem::create_directories(folder / "mount" / relative);
    velm_test_support::write_file(folder / "mount" / relative / "cpu.max", text);
  }
  return sources;
}

TEST(WorkerCount, CountArguments) {
  struct Case {
    std::string value;
    std::optional<std::uint64_t> count;
  };
  // One leading plus is accepted, but no minus, blank or second plus. 18446744073709551615 is the
  // largest 64-bit value; one more gives none instead of wrapping to 0. Zero is a valid count at
  // this level, and it is worker_count that turns it down.
  const Case cases[] = {{"3", 3},
                        {"+3", 3},
                        {"0", 0},
                        {"18446744073709551615", UINT64_MAX},
                        {"18446744073709551616", std::nullopt},
                        {"-3", std::nullopt},
                        {"+", std::nullopt},
                        {"-", std::nullopt},
                        {"", std::nullopt},
                        {"3.0", std::nullopt},
                        {"3x", std::nullopt},
                        {" 3", std::nullopt},
                        {"++3", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_count_arg(c.value), c.count) << '"' << c.value << '"';
}

TEST(WorkerCount, FlagValueOrTheProcessorCount) {
  // Six processors allowed, no quota: the fallback is 6.
  const CpuLimitSources six = fake_platform("workers-six", "0-5", std::nullopt, {});
  struct Case {
    std::vector<std::string> args;
    std::size_t workers;
  };
  // A missing, zero, negative, malformed or overflowing value is not an error; each ends at the
  // fallback of 6.
  const Case cases[] = {
      {{"--find-oracle", "--workers", "2"}, 2},
      {{"--workers", "+3"}, 3},
      {{"--workers", "2", "--workers", "6"}, 2},
      {{"--workers", "x", "--workers", "6"}, 6},  // only the first occurrence counts
      {{"--workers", "0"}, 6},
      {{"--workers", "-1"}, 6},
      {{"--workers"}, 6},
      {{"--workers", "18446744073709551616"}, 6},
      {{}, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(worker_count(c.args, six), c.workers) << testing::PrintToString(c.args);
}

TEST(WorkerCount, AffinityAndQuotaFromPlatformFiles) {
  struct Case {
    std::string_view name;
    std::optional<std::string> cpus_allowed;
    std::optional<std::string> cgroup;
    std::vector<std::pair<std::string, std::string>> cpu_max;
    std::size_t expected;
  };
  // In "aff-list" the pieces count 4, 1 and 2, which makes 7. In "quota-parent" the process's own
  // level is unlimited and the parent allows 300000 / 100000 = 3, below the 8 of the affinity. In
  // "climbing" the path is refused before any cpu.max is read, so the quota of 1 at the mount has
  // no effect.
  const Case cases[] = {
      {"aff-list", "0-3,8,10-11", std::nullopt, {}, 7},
      {"aff-one", "5", std::nullopt, {}, 1},
      // A quota of 1.5 processors rounds up to 2.
      {"quota-own", "0-7", "0::/app.slice/velm\n", {{"app.slice/velm", "150000 100000\n"}}, 2},
      // The tightest level on the way up wins, also above the process's own.
      {"quota-parent",
       "0-7",
       "0::/app.slice/velm\n",
       {{"app.slice/velm", "max 100000\n"}, {"app.slice", "300000 100000\n"}},
       3},
      {"quota-root", "0-7", "0::/\n", {{"", "100000 100000\n"}}, 1},
      // A quota above the affinity does not raise it.
      {"quota-wide", "0-1", "0::/a\n", {{"a", "800000 100000\n"}}, 2},
      {"unlimited", "0-3", "0::/a\n", {{"a", "max 100000\n"}}, 4},
      // Version 1 hierarchies list no "0::" line: no quota is read.
      {"cgroup-v1", "0-3", "4:cpu,cpuacct:/a\n", {{"a", "100000 100000\n"}}, 4},
      {"bad-quota", "0-3", "0::/a\n", {{"a", "lots 0\n"}}, 4},
      {"climbing", "0-3", "0::/../../etc\n", {{"", "100000 100000\n"}}, 4},
  };
  for (const Case& c : cases) {
    // The case name is also the folder name, so names have to differ or one case would find the
    // files of another.
    const CpuLimitSources sources = fake_platform(c.name, c.cpus_allowed, c.cgroup, c.cpu_max);
    EXPECT_EQ(available_parallelism(sources), c.expected) << c.name;
  }
}

TEST(WorkerCount, UnreadableAffinityFallsBackButNeverBelowOne) {
  const CpuLimitSources none = fake_platform("aff-none", std::nullopt, std::nullopt, {});
  // Without a status file the count comes from the hardware, which differs between machines, so
  // only the minimum is checked.
  EXPECT_GE(available_parallelism(none), 1u);
  const CpuLimitSources tight =
      fake_platform("aff-none-quota", std::nullopt, "0::/a\n", {{"a", "50000 100000\n"}});
  // Half a processor rounds up to 1, and no hardware count can be lower, so this value is exact on
  // any machine.
  EXPECT_EQ(available_parallelism(tight), 1u);
  // A reversed range makes the whole list unusable; it does not count as zero processors.
  EXPECT_EQ(count_cpu_list("3-1"), std::nullopt);
  EXPECT_EQ(count_cpu_list("a"), std::nullopt);
  // A quota without a period, or with a period of 0, gives no limit.
  EXPECT_EQ(quota_cpus("100000"), std::nullopt);
  EXPECT_EQ(quota_cpus("100000 0"), std::nullopt);
}

}  // namespace
}  // namespace viewer::oracles

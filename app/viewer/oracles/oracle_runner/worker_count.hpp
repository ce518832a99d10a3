#pragma once
// How many worker threads a corpus run uses: the `--workers` value, else the
// processors this process may run on (its CPU affinity and its cgroup's CPU
// quota both honoured).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace viewer::oracles {

using ArgList = std::span<const std::string>;

// A count: an optional leading "+" then one or more ASCII digits fitting in
// 64 bits; anything else is no count.
std::optional<std::uint64_t> parse_count_arg(std::string value);

// Where the platform tells the processor limits; the real ones by default,
// test files in tests.
struct CpuLimitSources {
  std::filesystem::path proc_status = "/proc/self/status";  // its "Cpus_allowed_list:" line
  std::filesystem::path proc_cgroup = "/proc/self/cgroup";  // the unified hierarchy's "0::" line
  std::filesystem::path cgroup_mount = "/sys/fs/cgroup";    // "cpu.max" files below it
};

// The processors of the affinity list ("0-3,8,10-11"); none when unreadable.
std::optional<std::size_t> count_cpu_list(std::string_view list);

// The processors a "cpu.max" text allows ("max 100000" none; "150000 100000"
// two, rounded up); none when unlimited or unreadable.
std::optional<std::size_t> quota_cpus(std::string_view cpu_max);

// The processors this process may use: the smaller of the affinity count and
// the tightest quota on the way from its cgroup up to the mount; 1 when the
// platform cannot tell.
std::size_t available_parallelism(const CpuLimitSources& sources = {});

// The `--workers` value when it is a count of at least 1 (first occurrence
// only), else `available_parallelism`.
std::size_t worker_count(ArgList args, const CpuLimitSources& sources = {});

}  // namespace viewer::oracles

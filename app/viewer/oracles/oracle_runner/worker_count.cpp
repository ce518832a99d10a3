/*
 * Chooses the number of worker threads: the --workers value if it is usable, otherwise the
 * processors this process may use. That is the smaller of the affinity count and the tightest
 * cgroup quota, with the hardware count standing in for an unreadable affinity list, and at least
 * 1. The helpers report a missing or malformed source as none, so it drops that one limit and
 * never stops the run. The file locations arrive in CpuLimitSources, so nothing here has a fixed
 * path.
 */
#include "viewer/oracles/oracle_runner/worker_count.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <thread>

#include <velm_base/ascii_space.hpp>

namespace viewer::oracles {

namespace {

std::optional<std::string> read_small_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // Kernel files are small; a cap keeps a strange test file from costing much.
  constexpr std::size_t kMaxBytes = 1 << 20;
  text.resize(kMaxBytes);
  // Asks for the full cap and cuts the text to what arrived, because files under /proc report a
  // size of 0. The short read sets the stream's fail state, which is expected and not checked.
  in.read(text.data(), static_cast<std::streamsize>(kMaxBytes));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars stops at the first character that is not a digit, so "3x" parses as 3 unless
  // the end is compared too. Overflow comes back as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value after "key" at the start of a line.
std::optional<std::string_view> line_value(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    // A length of npos takes the rest of the text, so a last line without a line feed is still
    // examined.
    const std::string_view line = text.substr(start, feed == std::string_view::npos ? feed : feed - start);
    if (line.starts_with(key)) return velm_base::trim_ascii_space(line.substr(key.size()));
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> affinity_cpus(const CpuLimitSources& sources) {
  const auto status = read_small_file(sources.proc_status);
  if (!status) return std::nullopt;
  const auto list = line_value(*status, "Cpus_allowed_list:");
  if (!list) return std::nullopt;
  return count_cpu_list(*list);
}

// The tightest quota from the process's cgroup folder up to the mount.
std::optional<std::size_t> cgroup_cpus(const CpuLimitSources& sources) {
  const auto cgroup = read_small_file(sources.proc_cgroup);
  if (!cgroup) return std::nullopt;
  const auto own = line_value(*cgroup, "0::");
  if (!own) return std::nullopt;
  // The leading slash has to go: joining an absolute path to cgroup_mount would discard the mount.
  std::filesystem::path relative = std::filesystem::path(std::string(*own)).relative_path();
  std::optional<std::size_t> tightest;
  // For /app.slice/velm the rounds read app.slice/velm, app.slice and then the mount itself. A
  // level with no cpu.max, or an unlimited one, leaves the tightest value as it was.
  while (true) {
    // A path that climbs out is not a cgroup we can trust.
    if (relative.string().find("..") != std::string::npos) return tightest;
    if (const auto text = read_small_file(sources.cgroup_mount / relative / "cpu.max")) {
      if (const auto cpus = quota_cpus(*text)) tightest = std::min(tightest.value_or(*cpus), *cpus);
    }
    // Tested after the read, so that the mount's own cpu.max still counts before the climb ends.
    if (relative.empty()) return tightest;
    relative = relative.parent_path();
  }
}

}  // namespace

std::optional<std::uint64_t> parse_count_arg(std::string value) {
  std::string_view digits = value;
  // std::from_chars takes no plus sign, so one is removed here; a second one fails the digit check
  // below.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return decimal(digits);
}

std::optional<std::size_t> count_cpu_list(std::string_view list) {
  list = velm_base::trim_ascii_space(list);
  if (list.empty()) return std::nullopt;
  std::size_t total = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view piece =
        list.substr(start, comma == std::string_view::npos ? comma : comma - start);
    const std::size_t dash = piece.find('-');
    const auto first = decimal(piece.substr(0, dash));
    // Without a dash the whole piece was read as the first number, which then serves as the last
    // too: "8" counts 1 and "10-11" counts 2.
    const auto last = dash == std::string_view::npos ? first : decimal(piece.substr(dash + 1));
    // The order is checked before the subtraction, which is unsigned and would wrap for "3-1".
    if (!first || !last || *last < *first) return std::nullopt;
    total += static_cast<std::size_t>(*last - *first + 1);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return total;
}

std::optional<std::size_t> quota_cpus(std::string_view cpu_max) {
  cpu_max = velm_base::trim_ascii_space(cpu_max);
  const std::size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto quota = decimal(cpu_max.substr(0, blank));  // "max" reads as none: unlimited
  const auto period = decimal(velm_base::trim_ascii_space(cpu_max.substr(blank + 1)));
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounds up, so 150000 over 100000 gives 249999 / 100000 = 2. A quota of 0 would give 0 and is
  // raised to 1.
  return static_cast<std::size_t>(std::max<std::uint64_t>(1, (*quota + *period - 1) / *period));
}

std::size_t available_parallelism(const CpuLimitSources& sources) {
  std::optional<std::size_t> cpus = affinity_cpus(sources);
  if (!cpus) {
    // The standard library returns 0 when the hardware count is not known, which must not pass as
    // a count.
    const unsigned hardware = std::thread::hardware_concurrency();
    if (hardware > 0) cpus = hardware;
  }
  // If no processor count was found, the quota stands alone; otherwise it can only lower the
  // count.
  if (const auto quota = cgroup_cpus(sources)) cpus = std::min(cpus.value_or(*quota), *quota);
  return std::max<std::size_t>(1, cpus.value_or(1));
}

std::size_t worker_count(ArgList args, const CpuLimitSources& sources) {
  // Only the first occurrence is looked at, so a later --workers does not make up for an unusable
  // first value.
  const auto flag = std::find(args.begin(), args.end(), "--workers");
  if (flag != args.end() && std::next(flag) != args.end()) {
    if (const auto count = parse_count_arg(*std::next(flag)); count && *count >= 1) {
      // The clamp matters where size_t is narrower than 64 bits, since a plain cast would drop the
      // high bits.
      return static_cast<std::size_t>(std::min<std::uint64_t>(*count, SIZE_MAX));
    }
  }
  return available_parallelism(sources);
}

}  // namespace viewer::oracles

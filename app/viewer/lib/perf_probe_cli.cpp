/*
 * Runs one timed performance scenario in the windowed application and turns its outcome into an
 * exit code. The arguments are resolved to a scenario, file, length and window size, which go into
 * a PerfHost. That host is handed to the window run as its loop probe and asked for its verdict
 * once the run returns.
 */
#include "viewer/lib/perf_probe_cli.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "viewer/cli/launch_options.hpp"
#include "viewer/oracles/perf_probe/perf_host.hpp"
#include "viewer/shell/windowed_run.hpp"

namespace viewer::lib {

namespace {

using oracles::PerfScenario;

// Default run length (seconds) by scenario, in scenario order.
constexpr std::array<double, 8> kDefaultSeconds{30, 120, 30, 20, 5, 30, 20, 20};

// A scenario can need a file without opening it as a document: Home does.
bool needs_file(PerfScenario scenario) { return scenario != PerfScenario::CalibSleep50; }
bool opens_document(PerfScenario scenario) {
  return scenario != PerfScenario::CalibSleep50 && scenario != PerfScenario::Home;
}

}  // namespace

std::optional<std::string> perf_probe_file(Args args) {
  const auto flag = std::ranges::find(args, std::string("--perf-probe"));
  if (flag == args.end() || std::next(flag) == args.end()) return std::nullopt;
  // Starts past the flag and its scenario name, so the name is not taken for the file.
  for (auto it = std::next(flag, 2); it != args.end(); ++it) {
    // Skips the number too: `type --seconds 5 a.docx` gives a.docx, not 5. A trailing --seconds
    // ends the search with no file.
    if (*it == "--seconds") {
      if (std::next(it) == args.end()) break;
      ++it;
      continue;
    }
    if (!it->starts_with("-")) return *it;
  }
  return std::nullopt;
}

std::uint8_t run_perf_probe(Args args, bool cpu_present) {
  const std::string text = flag_value(args, "--perf-probe").value_or("");
  const auto scenario = oracles::perf_scenario_of(text);
  if (!scenario) {
    fmt::print(
        stderr,
        "--perf-probe: kịch bản không hợp lệ (scroll|type|zoom|menu|calib-sleep50|startup|home|resize): {}\n",
        text);
    return 1;
  }
  const std::optional<std::string> file = perf_probe_file(args);
  if (!file && needs_file(*scenario)) {
    fmt::print(stderr,
               "--perf-probe {0}: thiếu <file.docx> — cú pháp: --perf-probe {0} <file.docx> [--seconds N]\n",
               text);
    return 1;
  }
  // The table is indexed by the enum value, so its order and length must follow PerfScenario. An
  // unreadable --seconds also takes this default.
  const double seconds = parse_f64_arg(flag_value(args, "--seconds"))
                             .value_or(kDefaultSeconds[static_cast<std::size_t>(*scenario)]);
  // The theme (its warnings go to standard error there) and the window size.
  const cli::LaunchOptions launch = cli::parse_launch_options(args);
  std::optional<oracles::WindowSize> size;
  const auto w = flag_u32(args, "--w");
  const auto h = flag_u32(args, "--h");
  // Both dimensions are needed; one alone leaves the size unset.
  if (w && h) size = oracles::WindowSize{*w, *h};

  oracles::PerfProbeSetup setup;
  setup.scenario = *scenario;
  // Read before the host is made and the window run begins, so time counted from here includes
  // both.
  setup.start = std::chrono::steady_clock::now();
  setup.seconds = seconds;
  setup.size = size;
  setup.needs_document = opens_document(*scenario);
  setup.file = file.value_or("");
  setup.check = std::ranges::find(args, std::string("--check")) != args.end();
  // Shared, so the host can still be questioned here after the window run has returned.
  auto host = std::make_shared<oracles::PerfHost>(setup);

  shell::WindowedRunOptions windowed;
  // For Home the path reaches only the probe setup, and the window is given no file.
  if (opens_document(*scenario)) windowed.file = file;
  if (launch.theme) windowed.theme = shell::ThemePair{launch.theme->light, launch.theme->dark};
  windowed.cpu_present = cpu_present;
  windowed.loop_probe = host;
  const int code = shell::run_windowed_app(windowed);
  // The order matters: a refusal fails first, then a verdict decides whatever code the loop
  // returned, and that code is looked at only when there is no verdict.
  if (host->refused()) return 1;
  if (const auto verdict = host->verdict()) return *verdict ? 0 : 1;
  if (code != 0) {
    fmt::print(stderr, "perf-probe: run: vòng sự kiện trả mã {}\n", code);
    return 1;
  }
  // A normal loop exit without a verdict still fails, since the measurement did not finish.
  fmt::print(stderr, "perf-probe: {}: event loop đóng TRƯỚC khi hết giờ ({}s) — không đo xong\n", text,
             seconds);
  return 1;
}

}  // namespace viewer::lib

#pragma once
// `--perf-probe SCENARIO FILE [--seconds S] [--w W --h H] [--theme PATH]`:
// the real window under a scripted load, its frame statistics judged.

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/lib/flags.hpp"

namespace viewer::lib {

// The document argument: the first argument after the scenario that does not
// begin with "-" ("--seconds" skips its value too); an empty one counts.
std::optional<std::string> perf_probe_file(Args args);

// The exit status: the report's verdict (0 pass, 1 fail), or 1 when the
// probe could not run or ended early.
std::uint8_t run_perf_probe(Args args, bool cpu_present);

}  // namespace viewer::lib

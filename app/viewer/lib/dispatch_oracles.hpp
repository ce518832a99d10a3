#pragma once
// The one way into the verification modes: the options they share are
// checked, a feature selection is announced, and the first mode flag present
// runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/lib/flags.hpp"

namespace viewer::lib {

// The exit code of the mode that ran (or 1 for an option error); none when
// no mode flag was found.
std::optional<std::uint8_t> dispatch_oracles(Args args);

// The `--features` tags; empty when the flag is absent or last.
std::vector<std::string> parse_features_flag(Args args);

// A copy of an option's value (the argument after its first occurrence).
std::optional<std::string> oracle_flag_value(Args args, std::string_view name);

std::string default_root();

}  // namespace viewer::lib

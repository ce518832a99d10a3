#pragma once
// `--help` and the refusal of an option no mode of the program knows: both
// are answered from the argument list alone, before any display is opened.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "viewer/i18n/strings.hpp"

namespace viewer::cli {

// True when some argument is exactly "-h" or "--help".
bool help_requested(std::span<const std::string> args);

// The help text of `--help`, in the UI language, ending in a line feed.
std::string usage_text(i18n::Lang lang);

// The first argument of a windowed start that looks like an option (begins
// with "-") but is no flag any mode of the program reads; the values of
// `--file`, `--theme` and `--scroller` are never taken for options.
std::optional<std::string> unknown_option(std::span<const std::string> args);

// The two lines that refuse an unknown option, ending in a line feed.
std::string unknown_option_text(std::string_view option, i18n::Lang lang);

}  // namespace viewer::cli

#pragma once
// `--derive-theme '#RRGGBB' <out>`: derives a theme family from one accent
// colour and writes it as a theme file.

#include <span>
#include <string>

namespace viewer {

struct ToolOutcome {
  bool handled = false;
  int exit_code = 0;
};

// Not handled (and silent) when no argument is exactly "--derive-theme";
// otherwise runs the tool on the two arguments after the first occurrence and
// gives exit code 0 or 1. Result lines go to standard output, failures and
// fallback notes to standard error.
ToolOutcome derive_theme_cli(std::span<const std::string> args);

}  // namespace viewer

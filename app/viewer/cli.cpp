/*
 * Answers a version request, then offers the arguments to the theme deriving tool, and otherwise
 * prints a message to standard error and returns 1.
 */
#include "viewer/cli.hpp"

#include <algorithm>
#include <cstdio>

#include "viewer/theme_cli/derive_theme_cli.hpp"

namespace viewer {

int run(std::span<const std::string> args) {
  // Matches anywhere in the list, so it wins over the tool's own arguments.
  const bool wants_version =
      std::ranges::any_of(args, [](const std::string& a) { return a == "-V" || a == "--version"; });
  if (wants_version) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  if (const ToolOutcome derived = derive_theme_cli(args); derived.handled) return derived.exit_code;
  std::fprintf(stderr, "velm-office %s: the window and the headless tools are not built yet; try --version\n",
               kVersion);
  return 1;
}

}  // namespace viewer

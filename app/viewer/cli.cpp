#include "viewer/cli.hpp"

#include <algorithm>
#include <cstdio>

namespace viewer {

int run(std::span<const std::string> args) {
  const bool wants_version =
      std::ranges::any_of(args, [](const std::string& a) { return a == "-V" || a == "--version"; });
  if (wants_version) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  std::fprintf(stderr, "velm-office %s: the window and the headless tools are not built yet; try --version\n",
               kVersion);
  return 1;
}

}  // namespace viewer

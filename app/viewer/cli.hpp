#pragma once
// The command-line driver behind the `velm-office` executable.

#include <span>
#include <string>

namespace viewer {

// The program's version, printed by -V / --version: the project version the
// build defines.
inline constexpr const char* kVersion = VELM_VERSION;

// Runs the program with its arguments (without the program name), all valid
// UTF-8; the result is the process exit code.
int run(std::span<const std::string> args);

}  // namespace viewer

#pragma once
// The command-line driver behind the `velm-office` executable: the UI
// language, `--version`, the verification modes, the headless tools in a
// fixed order, and otherwise the window.

#include <cstdint>
#include <span>
#include <string>

namespace viewer::lib {

enum class AppKind : std::uint8_t { Document = 0, Spreadsheet = 1 };

// Runs the program with its arguments (without the program name), all valid
// UTF-8; the result is the process exit code.
std::uint8_t run(AppKind kind, std::span<const std::string> args);

}  // namespace viewer::lib

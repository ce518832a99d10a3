#pragma once
// The page-to-PNG tool: one .docx laid out without a window and one page
// written as a PNG, optionally after inserting a text (typing
// demonstration); or the time of single keystrokes through editing and
// incremental relayout (typing benchmark).

#include <cstdint>
#include <string_view>

#include "viewer/lib/flags.hpp"

namespace viewer::lib {

// `--dpi` values outside (0, this] are refused: they ask for nothing or for
// pages far past the pixmap limit.
inline constexpr float kMaxDpi = 4800.0f;

// The usage text, with its newline.
std::string_view png_tool_usage() noexcept;

// Runs the tool; the result is the exit code.
std::uint8_t run_png_tool(Args args);

}  // namespace viewer::lib

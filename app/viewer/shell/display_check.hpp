#pragma once
// Whether a windowed run can show its window at all. Without a display SDL
// quietly falls back to a driver that draws into memory, and the program
// would then run on with nothing on screen and nothing said.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/i18n/strings.hpp"

namespace viewer::shell {

// The environment variables that decide where a window goes; empty when unset.
struct DisplayEnv {
  std::string video_driver;  // SDL_VIDEODRIVER: a driver chosen on purpose
  std::string x11;           // DISPLAY
  std::string wayland;       // WAYLAND_DISPLAY
};

DisplayEnv display_env();

enum class NoDisplay : std::uint8_t {
  Unset,        // neither DISPLAY nor WAYLAND_DISPLAY names a display
  Unreachable,  // one is named, but SDL fell back to a driver that shows nothing
};

// Before SDL starts `driver` is none; after, the driver SDL chose. A driver
// chosen on purpose is never second-guessed.
std::optional<NoDisplay> display_problem(const DisplayEnv& env, std::optional<std::string_view> driver);

// The reason, for the "event loop: {}" line.
std::string no_display_text(NoDisplay problem, const DisplayEnv& env, i18n::Lang lang);

}  // namespace viewer::shell

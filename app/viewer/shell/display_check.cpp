/*
 * Reads the variables that place a window, decides whether a window could be seen, and words the
 * reason when not. The check works on a passed snapshot, so it can run before SDL starts, when
 * only missing variables show, and again once the driver is known.
 */
#include "viewer/shell/display_check.hpp"

#include <cstdlib>

#include <fmt/format.h>

namespace viewer::shell {

namespace {

std::string env_text(const char* name) {
  // getenv gives null for an unset name, which std::string must not be built from.
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// SDL's drivers that draw into memory: chosen only because nothing else started.
bool shows_nothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

}  // namespace

DisplayEnv display_env() {
  return {.video_driver = env_text("SDL_VIDEODRIVER"),
          .x11 = env_text("DISPLAY"),
          .wayland = env_text("WAYLAND_DISPLAY")};
}

std::optional<NoDisplay> display_problem(const DisplayEnv& env, std::optional<std::string_view> driver) {
  if (!env.video_driver.empty()) return std::nullopt;
  if (env.x11.empty() && env.wayland.empty()) return NoDisplay::Unset;
  if (driver && shows_nothing(*driver)) return NoDisplay::Unreachable;
  return std::nullopt;
}

std::string no_display_text(NoDisplay problem, const DisplayEnv& env, i18n::Lang lang) {
  const bool en = lang == i18n::Lang::En;
  if (problem == NoDisplay::Unset) {
    return en ? "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
              : "không có màn hình: DISPLAY và WAYLAND_DISPLAY đều chưa đặt";
  }
  // Unreachable means at least one is set: ":0" and "wayland-0" give "DISPLAY=:0,
  // WAYLAND_DISPLAY=wayland-0".
  std::string named;
  if (!env.x11.empty()) named = "DISPLAY=" + env.x11;
  if (!env.wayland.empty())
    named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + env.wayland;
  return en ? fmt::format("no display could be opened ({})", named)
            : fmt::format("không mở được màn hình nào ({})", named);
}

}  // namespace viewer::shell

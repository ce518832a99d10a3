#pragma once
// The desktop portal's appearance setting (org.freedesktop.portal.Settings,
// "org.freedesktop.appearance" "color-scheme") over the session bus: what the
// desktop asks applications to look like. Read once when a window opens.

#include <cstdint>
#include <optional>

namespace viewer::files {

enum class ColourScheme : std::uint8_t { NoPreference, Dark, Light };

// The portal's colour scheme; none without a session bus address in the
// environment, without a running portal (it is not started for this), or
// when it answers with something else. Waits at most `timeout_ms`.
std::optional<ColourScheme> portal_colour_scheme(int timeout_ms = 1000);

// The setting's number as the portal defines it: 0 no preference, 1 dark,
// 2 light; none for any other.
std::optional<ColourScheme> colour_scheme_of(std::uint32_t value);

}  // namespace viewer::files

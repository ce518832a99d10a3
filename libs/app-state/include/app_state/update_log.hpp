#pragma once
// The updater's diagnostic log "update.log" in the state directory.

#include <cstdint>
#include <string_view>

namespace app_state {

// A log larger than this is renamed to "update.log.1" before the next line.
inline constexpr std::uint64_t kUpdateLogRotateBytes = 1048576;

// Appends "{unix seconds} | {message}\n" to "update.log" (mode 0600) in one
// write, rotating first when needed. Every failure loses the line silently.
// Callable from any thread.
void update_log(std::string_view message);

}  // namespace app_state

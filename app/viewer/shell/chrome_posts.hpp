#pragma once
// What any handler may post to the chrome without knowing the others: the
// notice line, the lifetimes of the two toasts and the commands that wait
// for a painted frame.

#include <chrono>
#include <string>
#include <string_view>

#include "viewer/shell/chrome.hpp"
#include "viewer/shell/window_frame.hpp"

namespace viewer::shell {

inline constexpr auto kInfoToastLife = std::chrono::milliseconds(2000);
inline constexpr auto kErrorToastLife = std::chrono::milliseconds(4000);

// The notice line that replaces the notices.
void show_notice(Chrome& chrome, std::string text);

// The journal event and the notice of a feature this build does not have.
void not_in_this_build(WindowFrame& frame, Chrome& chrome, std::string_view what);

// Puts a command at the back of the queue; it runs after the next painted frame.
void queue_command(Chrome& chrome, keys::Command command);

// Marks every queued command as having had its frame painted.
void mark_commands_painted(Chrome& chrome);

}  // namespace viewer::shell

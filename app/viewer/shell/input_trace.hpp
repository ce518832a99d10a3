#pragma once
// The trace lines of keyboard input, written to standard error while the
// input-method trace variable is set: each key with its text, modifiers,
// composition and document revision; each change of the modifiers; each
// input-method event on a find field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/shell/window_event_types.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

// Read at each event, so a running program can be traced by setting it.
bool input_trace_on();

std::string key_trace_line(const KeyPressed& key, std::uint16_t mods, bool composing,
                           std::optional<std::uint64_t> revision);
std::string mods_trace_line(std::uint16_t mods, bool composing);
std::string find_ime_trace_line(const ui::ImeEvent& event, const dedi_rareravu::LineEdit& field);

}  // namespace viewer::shell

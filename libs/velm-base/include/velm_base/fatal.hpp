#pragma once
// The one way a broken internal invariant stops the program. The application
// installs a hook (crash report, journal line) that runs before the abort.

#include <source_location>
#include <string_view>

namespace velm_base {

// Called with the message and the place of the failure; it must not return
// into the caller's broken state, but may write reports first.
using FatalHook = void (*)(std::string_view message, const std::source_location& where);

// Installs the process-wide hook; returns the one it replaces.
FatalHook set_fatal_hook(FatalHook hook) noexcept;

[[noreturn]] void fatal(std::string_view message,
                        const std::source_location& where = std::source_location::current());

}  // namespace velm_base

#pragma once
// Crash reports: "crash-{unix seconds}.log" in the state directory plus the
// journal event "crash", written by a process-wide hook when the program stops
// on a broken invariant, an uncaught exception or a fatal signal.

#include <cstdint>
#include <string_view>

namespace app_state {

// The message used when a crash carries no text.
inline constexpr std::string_view kUnknownCrashMessage = "panic không rõ thông điệp";

// Installs the hook once per process: it chains to the fatal hook, terminate
// handler and signal handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that
// were in place, after writing the report.
void install_crash_hook();

// Writes one report "panic: {message}\nat: {location}\n\n{backtrace}\n" into a
// new file of the state directory (a counter is added to the name only when
// the name is taken) and the journal event "crash" with `at`, `log`, `msg`.
// Allocates nothing, so a signal handler may call it. Every failure is ignored.
void write_crash_report(std::string_view message, std::string_view location) noexcept;

// The same for a crash at the unix second `secs` (the report's name and the
// journal's `ts`), so that callers can say which second it was.
void write_crash_report_at(std::string_view message, std::string_view location, std::uint64_t secs) noexcept;

}  // namespace app_state

#pragma once
// Errors the X server reports for a request of ours. Xlib's default handler
// prints the error and ends the process, yet most are harmless: a window
// another client destroyed before our reply to it went out (a drag source,
// a clipboard requestor). They are logged and the program carries on. A
// lost connection (Xlib's IO error) still ends the process.

#include <cstdint>
#include <optional>
#include <string>

namespace viewer::shell {

// One X protocol error, as the handler receives it.
struct XErrorReport {
  std::uint8_t error_code = 0;
  std::uint8_t request_code = 0;
  std::uint8_t minor_code = 0;
  std::uint64_t resource = 0;
  std::uint64_t serial = 0;
  std::string text;  // Xlib's name and description, e.g. "BadWindow (invalid Window parameter)"
};

// The errors reported one by one; past them a session in trouble would
// fill the journal with the same line.
inline constexpr std::uint64_t kXErrorsReported = 20;

// The standard error line for one error, without the line feed.
std::string x_error_line(const XErrorReport& report);

// Counts the errors and says which to report: the line for each of the
// first `kXErrorsReported`, then once a line that the rest go unreported,
// then nothing.
class XErrorLog {
 public:
  std::optional<std::string> note(const XErrorReport& report);
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

// Puts the handler in place of Xlib's default for the whole process; false
// when the X client library is not loaded (no X11 window in this run), or
// could not be loaded when `load` asks for it.
//
// Call it twice. Before SDL's X11 video driver starts, with `load`: SDL
// keeps the handler it finds and puts it back when it quits, just before it
// closes its connections, and an error still in flight then (a request of
// ours about a window already gone) would meet Xlib's default and end a run
// that was quitting normally with status 1. After the driver started: it
// installs a handler of its own in front.
enum class XLibrary { AlreadyLoaded, Load };
bool install_x_error_handler(XLibrary library = XLibrary::AlreadyLoaded);

}  // namespace viewer::shell

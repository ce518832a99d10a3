/*
 * Replaces Xlib's process-ending error handler with one that reports the error and returns.
 * install_x_error_handler looks the Xlib functions up at run time and registers log_and_carry_on,
 * which Xlib then calls for a protocol error; XErrorLog decides what is still said. The count is
 * shared by the whole process, and a mutex keeps threads from counting or printing at once.
 */
#include "viewer/shell/x_errors.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"

// Last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace viewer::shell {

namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);

// Looked up once in the X client library SDL loaded; never linked, so a run
// on Wayland loads nothing more.
GetErrorText g_get_error_text = nullptr;

std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

XErrorLog& error_log() {
  static XErrorLog log;
  return log;
}

int log_and_carry_on(Display* display, XErrorEvent* event) {
  XErrorReport report{.error_code = event->error_code,
                      .request_code = event->request_code,
                      .minor_code = event->minor_code,
                      .resource = event->resourceid,
                      .serial = event->serial,
                      .text = {}};
  std::array<char, 160> text{};
  // Xlib forbids a handler to send requests on the display; this lookup is local and sends none.
  // The zeroed buffer reads as empty if nothing is written, and the number is then used instead.
  if (g_get_error_text != nullptr) {
    g_get_error_text(display, event->error_code, text.data(), static_cast<int>(text.size()));
    report.text = text.data();
  }
  if (report.text.empty()) report.text = fmt::format("error {}", report.error_code);
  const std::lock_guard lock(log_mutex());
  const std::optional<std::string> line = error_log().note(report);
  if (!line) return 0;
  std::fprintf(stderr, "%s\n", line->c_str());
  // The 21st error puts its closing line on stderr alone; the journal gets the first 20.
  if (error_log().count() <= kXErrorsReported) {
    app_state::log_event("x_error", {{"error_code", report.error_code},
                                     {"request_code", report.request_code},
                                     {"minor_code", report.minor_code},
                                     {"resource", report.resource},
                                     {"text", report.text}});
  }
  return 0;
}

}  // namespace

std::string x_error_line(const XErrorReport& report) {
  return fmt::format("X error ignored: {} in request {}.{}, resource 0x{:x}, serial {}", report.text,
                     report.request_code, report.minor_code, report.resource, report.serial);
}

std::optional<std::string> XErrorLog::note(const XErrorReport& report) {
  ++count_;
  if (count_ <= kXErrorsReported) return x_error_line(report);
  if (count_ == kXErrorsReported + 1) {
    return fmt::format("X error ignored: {} errors so far; the rest go unreported", count_);
  }
  return std::nullopt;
}

bool install_x_error_handler(XLibrary library) {
  // RTLD_NOLOAD gives null unless the library is already in the process.
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | (library == XLibrary::Load ? 0 : RTLD_NOLOAD));
  if (x11 == nullptr) return false;
  const auto set_handler = reinterpret_cast<SetErrorHandler>(::dlsym(x11, "XSetErrorHandler"));
  // May stay null: errors are then reported by number. It is set before the handler goes in, so
  // the first error finds it.
  g_get_error_text = reinterpret_cast<GetErrorText>(::dlsym(x11, "XGetErrorText"));
  // The handle is kept: the handler must outlive any unloading by SDL.
  if (set_handler == nullptr) return false;
  set_handler(log_and_carry_on);
  return true;
}

}  // namespace viewer::shell

#include "app_state/crash.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "json_text.hpp"
#include "raw_fs.hpp"
#include "velm_base/fatal.hpp"

namespace app_state {

namespace {

constexpr int kMaxFrames = 128;
// Names tried after "crash-{secs}.log" is taken: "crash-{secs}-1.log" onwards.
constexpr unsigned kMaxReportCounter = 999;
constexpr std::string_view kUnknownLocation = "<unknown>:0:0";

// Text collected in a fixed buffer; what does not fit is cut off.
template <std::size_t N>
struct FixedText {
  char text[N];
  std::size_t size = 0;

  void put(char c) noexcept {
    if (size < N) text[size++] = c;
  }
  void put(std::string_view part) noexcept {
    for (const char c : part) put(c);
  }
  void put_number(std::uint64_t value) noexcept {
    char digits[24];
    put(std::string_view(digits, detail::format_decimal(value, digits)));
  }
  std::string_view view() const noexcept { return {text, size}; }
};

void write_backtrace(int fd, void* const* frames, int count) noexcept {
  if (count <= 0) {
    (void)detail::write_all(fd, "\n", 1);
    return;
  }
  for (int i = 0; i < count; ++i) {
    // "   7: " then the frame's symbol line; backtrace_symbols_fd writes
    // straight to the file and allocates nothing.
    FixedText<16> prefix;
    char digits[24];
    const std::size_t length = detail::format_decimal(static_cast<std::uint64_t>(i), digits);
    for (std::size_t pad = length; pad < 4; ++pad) prefix.put(' ');
    prefix.put(std::string_view(digits, length));
    prefix.put(std::string_view(": "));
    (void)detail::write_all(fd, prefix.text, prefix.size);
    ::backtrace_symbols_fd(const_cast<void* const*>(frames + i), 1, fd);
  }
}

}  // namespace

void write_crash_report(std::string_view message, std::string_view location) noexcept {
  write_crash_report_at(message, location, detail::now_secs());
}

void write_crash_report_at(std::string_view message, std::string_view location, std::uint64_t secs) noexcept {
  const int saved_errno = errno;
  void* frames[kMaxFrames];
  const int frame_count = ::backtrace(frames, kMaxFrames);

  detail::PathBuffer dir;
  if (!detail::resolve_state_dir(dir)) {
    errno = saved_errno;
    return;
  }
  auto report_name = [secs](unsigned counter) {
    FixedText<64> name;
    name.put(std::string_view("crash-"));
    name.put_number(secs);
    if (counter > 0) {
      name.put('-');
      name.put_number(counter);
    }
    name.put(std::string_view(".log"));
    name.put('\0');
    return name;
  };

  FixedText<64> name = report_name(0);
  const velm_base::UniqueFd dir_fd = detail::open_private_dir(dir.c_str());
  velm_base::UniqueFd fd;
  if (dir_fd) {
    // An earlier report of the same second is never overwritten: the counter
    // appears only when the plain name is taken.
    for (unsigned counter = 0; counter <= kMaxReportCounter; ++counter) {
      const FixedText<64> candidate = report_name(counter);
      fd.reset(
          ::openat(dir_fd.get(), candidate.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd) {
        name = candidate;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  if (fd) {
    {
      detail::FdWriter out(fd.get());
      out.put(std::string_view("panic: "));
      out.put(message);
      out.put(std::string_view("\nat: "));
      out.put(location);
      out.put(std::string_view("\n\n"));
    }
    write_backtrace(fd.get(), frames, frame_count);
    fd.reset();
  }

  if (dir_fd) {
    const velm_base::UniqueFd journal = detail::open_private_append(dir_fd.get(), "events.jsonl");
    if (journal) {
      // Keys in byte order: at, ev, log, msg, ts.
      detail::FdWriter line(journal.get());
      line.put(std::string_view("{\"at\":"));
      detail::write_json_string(line, location);
      line.put(std::string_view(",\"ev\":\"crash\",\"log\":"));
      detail::write_json_string(line, std::string_view(name.text, name.size - 1));
      line.put(std::string_view(",\"msg\":"));
      detail::write_json_string(line, message);
      line.put(std::string_view(",\"ts\":"));
      char digits[24];
      line.put(std::string_view(digits, detail::format_decimal(secs, digits)));
      line.put(std::string_view("}\n"));
      line.flush();
    }
  }
  // The native alert of other platforms has no counterpart here: nothing is
  // started, as the alert program does not exist on Linux.
  errno = saved_errno;
}

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

struct HookState {
  std::atomic<velm_base::FatalHook> previous_fatal{nullptr};
  std::terminate_handler previous_terminate = nullptr;
  struct sigaction previous_actions[kSignalCount] = {};
};

HookState& hook_state() {
  static HookState state;
  return state;
}

// Set once this thread has written its report, so the abort that follows a
// fatal error (or a crash inside the hook) does not write a second one.
thread_local bool t_reported = false;

std::string_view signal_name(int sig) noexcept {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void on_fatal(std::string_view message, const std::source_location& where) {
  if (!t_reported) {
    t_reported = true;
    FixedText<1024> location;
    location.put(std::string_view(where.file_name()));
    location.put(':');
    location.put_number(where.line());
    location.put(':');
    location.put_number(where.column());
    write_crash_report(message, location.view());
  }
  if (const auto previous = hook_state().previous_fatal.load()) previous(message, where);
}

[[noreturn]] void on_terminate() {
  if (!t_reported) {
    t_reported = true;
    std::string_view message = kUnknownCrashMessage;
    std::string what;
    if (const auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        what = error.what();
        message = what;
      } catch (...) {
      }
    }
    write_crash_report(message, kUnknownLocation);
  }
  if (const auto previous = hook_state().previous_terminate) previous();
  std::abort();
}

void on_signal(int sig, siginfo_t* info, void* context) {
  std::size_t index = 0;
  while (index < kSignalCount && kCrashSignals[index] != sig) ++index;
  if (!t_reported) {
    t_reported = true;
    FixedText<64> message;
    message.put(std::string_view("fatal signal "));
    message.put(signal_name(sig));
    message.put(std::string_view(" ("));
    message.put_number(static_cast<std::uint64_t>(sig));
    message.put(')');
    write_crash_report(message.view(), kUnknownLocation);
  }
  if (index == kSignalCount) return;
  // Hand the signal on as if we had never been there.
  const struct sigaction& previous = hook_state().previous_actions[index];
  ::sigaction(sig, &previous, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
             previous.sa_handler != nullptr) {
    previous.sa_handler(sig);
  } else {
    // Pending until this handler returns; a fault re-executes and dies too.
    ::raise(sig);
  }
}

void install_alternate_stack() {
  // A stack overflow leaves no room to run the handler on the thread's own
  // stack.
  static char alternate[1 << 16];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  (void)::sigaltstack(&stack, nullptr);
}

}  // namespace

void install_crash_hook() {
  static std::once_flag once;
  std::call_once(once, [] {
    HookState& state = hook_state();
    // Build now what a handler must not build later: the environment
    // override and the unwinder that backtrace() loads on first use.
    (void)detail::state_dir_override();
    void* warm[2];
    (void)::backtrace(warm, 2);
    install_alternate_stack();
    state.previous_fatal.store(velm_base::set_fatal_hook(&on_fatal));
    state.previous_terminate = std::set_terminate(&on_terminate);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      struct sigaction action {};
      action.sa_sigaction = &on_signal;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      sigemptyset(&action.sa_mask);
      ::sigaction(kCrashSignals[i], &action, &state.previous_actions[i]);
    }
  });
}

}  // namespace app_state

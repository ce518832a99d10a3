/*
 * Ends the program on an unrecoverable error: the installed hook runs first, then, if it returns,
 * the message goes to standard error and the process aborts.
 */
#include "velm_base/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace velm_base {
namespace {
std::atomic<FatalHook> g_hook{nullptr};
}

// Returns the hook it replaces, so the caller can put it back.
FatalHook set_fatal_hook(FatalHook hook) noexcept { return g_hook.exchange(hook); }

void fatal(std::string_view message, const std::source_location& where) {
  if (FatalHook hook = g_hook.load()) {
    hook(message, where);
  }
  std::fprintf(stderr, "fatal: %.*s (%s:%u)\n", static_cast<int>(message.size()), message.data(),
               where.file_name(), static_cast<unsigned>(where.line()));
  std::fflush(stderr);
  std::abort();
}

}  // namespace velm_base

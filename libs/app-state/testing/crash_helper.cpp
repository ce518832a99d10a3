// Crashes on request after installing the crash hook, so tests can check the
// report a real dying process leaves behind.
//   app-state-crash-helper fatal|signal|terminate|none

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "app_state/crash.hpp"
#include "velm_base/fatal.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* mode = argv[1];
  app_state::install_crash_hook();
  if (std::strcmp(mode, "fatal") == 0) {
    velm_base::fatal("bất biến bị phá: \"quote\"\ttab\nsecond line");
  }
  if (std::strcmp(mode, "signal") == 0) {
    std::raise(SIGSEGV);
    return 3;
  }
  if (std::strcmp(mode, "terminate") == 0) {
    throw std::runtime_error("uncaught in helper");
  }
  return 0;
}

/*
 * Writes a line and its newline to stderr in one call, under a lock shared by all callers.
 */
#include "velm_base/diag.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace velm_base {

void diag_line(std::string_view line) {
  static std::mutex mutex;
  std::string text(line);
  text.push_back('\n');
  const std::lock_guard lock(mutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velm_base

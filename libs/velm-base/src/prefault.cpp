#include "velm_base/prefault.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velm_base {
namespace {

// Below this a helper thread costs more than the faults it saves.
constexpr std::size_t kSmallestBuffer = std::size_t{8} << 20;
// Mapped a step at a time so a stop request is seen soon.
constexpr std::uintptr_t kStep = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;

}  // namespace

PrefaultAhead::PrefaultAhead(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (data == nullptr || bytes < kSmallestBuffer) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Whole pages inside the buffer only: memory it does not own is never touched.
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
  if (last <= first) return;
  helper_ = std::jthread([first, last](std::stop_token stop) {
    for (std::uintptr_t at = first; at < last && !stop.stop_requested(); at += kStep) {
      const std::uintptr_t length = last - at < kStep ? last - at : kStep;
      // A refusal (an older kernel, no memory) ends the help; the writer
      // maps what is left itself.
      if (madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0) return;
    }
  });
#else
  static_cast<void>(data);
  static_cast<void>(bytes);
#endif
}

void PrefaultAhead::reset() noexcept {
  if (!helper_.joinable()) return;
  helper_.request_stop();
  helper_.join();
}

}  // namespace velm_base

#include "velm_base/huge_pages.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velm_base {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Address space only until touched: enough for the working set of a large
// workbook or a long document, so the heap seldom grows past it.
constexpr std::size_t kHeapReserve = std::size_t{256} << 20;
// The C library's ceiling for the mapping threshold on 64-bit systems.
constexpr int kLargestHeapBlock = 32 << 20;

// Huge pages are given on request only ("[madvise]"): with "[always]" the
// heap has them already, with "[never]" asking changes nothing.
bool huge_pages_on_request() noexcept {
  const int fd = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t length = read(fd, text, sizeof text);
  close(fd);
  return length > 0 &&
         std::string_view(text, static_cast<std::size_t>(length)).find("[madvise]") != std::string_view::npos;
}

void reserve_huge_heap() noexcept {
  if (!huge_pages_on_request()) return;
  void* const before = sbrk(0);
  if (before == reinterpret_cast<void*>(-1)) return;
  // Order matters: the trim threshold above the reservation first, so that
  // freeing the probe below does not hand the reservation straight back.
  if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapReserve + (std::size_t{64} << 20))) == 0) return;
  if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0) return;
  if (mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve)) == 0) return;
  // One block larger than the free space the heap has: the C library grows
  // the heap by it and the pad in one step. Kept in a volatile so the
  // compiler cannot drop the pair of calls.
  void* volatile probe = std::malloc(kHugePage);
  std::free(probe);
  // Later growth in whole huge pages, no longer a reservation each time.
  mallopt(M_TOP_PAD, static_cast<int>(kHugePage));
  void* const after = sbrk(0);
  // A sanitizer's allocator, or a heap the system would not grow in place,
  // leaves the break where it was: nothing to advise.
  if (after == reinterpret_cast<void*>(-1) || after <= before) return;
  advise_huge_pages(before, static_cast<std::size_t>(static_cast<char*>(after) - static_cast<char*>(before)));
}
#endif

}  // namespace

void advise_huge_pages(const void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Only whole huge pages inside the buffer: the hint never reaches memory
  // the buffer does not own.
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last <= first) return;
  // Failure (no transparent huge pages) leaves ordinary pages: nothing to do.
  static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#else
  static_cast<void>(data);
  static_cast<void>(bytes);
#endif
}

void prefer_huge_pages() noexcept {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  static const bool reserved = [] {
    reserve_huge_heap();
    return true;
  }();
  static_cast<void>(reserved);
#endif
}

}  // namespace velm_base

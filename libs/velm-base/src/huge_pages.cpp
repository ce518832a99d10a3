#include "velm_base/huge_pages.hpp"

#include <atomic>
#include <cstdlib>

#if defined(__linux__)
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "velm_base/unique_fd.hpp"
#endif

namespace velm_base {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Whether `prefer_huge_pages` set the heap up: only then is its top known to
// be glibc's contiguous main heap.
std::atomic<bool> heap_prepared{false};
// Where the stretch marked first begins: the heap's growth is marked from
// here on.
std::atomic<std::uintptr_t> heap_marked_from{0};
// The huge page where the allocator wrote the free top's header while the
// first stretch was grown, before it was marked: mapped on small pages
// since, until it is collapsed.
std::atomic<std::uintptr_t> heap_small_page{0};

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// Linux 6.1's synchronous collapse of small pages into a huge one (the C
// library's headers do not name it yet; older kernels refuse it).
constexpr int kCollapseAdvice = 25;

// Maps the huge page at `page` as one, copying what is there already: a
// huge page whose first small page was touched before it was marked stays
// on small pages otherwise, each further fault costing tens of
// microseconds on a virtual machine.
void collapse_huge_page(std::uintptr_t page) noexcept {
  static_cast<void>(madvise(reinterpret_cast<void*>(page), kHugePage, kCollapseAdvice));
}
#endif

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Blocks up to glibc's own ceiling for its sliding threshold come from the
// heap: below it a block of a few hundred kilobytes would get a fresh
// mapping, first-touched page by page, each time it is allocated.
constexpr int kLargestHeapBlock = 32 << 20;
// The heap grows in steps this large, and keeps this much free room on top
// when it gives memory back, so one stretch of it serves a whole document.
constexpr int kHeapStep = 64 << 20;
// Memory freed at the top goes back to the system once this much is free;
// above the first stretch (the largest block plus a step), so the stretch
// marked for huge pages stays mapped.
constexpr int kGiveBackAbove = 128 << 20;

HugePageMode system_huge_page_mode() noexcept {
  const UniqueFd fd(::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC));
  if (!fd) return HugePageMode::Unavailable;
  char text[128];
  const ssize_t got = ::read(fd.get(), text, sizeof text);
  if (got <= 0) return HugePageMode::Unavailable;
  return parse_huge_page_mode(std::string_view(text, static_cast<std::size_t>(got)));
}

// Settings the person running the program chose win over ours.
bool allocator_tuned_from_outside() noexcept {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables != nullptr && std::string_view(tunables).find("glibc.malloc.") != std::string_view::npos;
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

HugePageMode parse_huge_page_mode(std::string_view setting) noexcept {
  const std::size_t open = setting.find('[');
  if (open == std::string_view::npos) return HugePageMode::Unavailable;
  const std::size_t close = setting.find(']', open);
  if (close == std::string_view::npos) return HugePageMode::Unavailable;
  const std::string_view chosen = setting.substr(open + 1, close - open - 1);
  if (chosen == "always") return HugePageMode::Always;
  if (chosen == "madvise") return HugePageMode::Madvise;
  if (chosen == "never") return HugePageMode::Never;
  return HugePageMode::Unavailable;
}

bool prefer_huge_pages() noexcept {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  const HugePageMode mode = system_huge_page_mode();
  if (mode != HugePageMode::Madvise && mode != HugePageMode::Always) return false;
  if (allocator_tuned_from_outside()) return false;
  // A replaced allocator answers 0 to every option: its heap is not ours.
  if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0) return false;
  mallopt(M_TOP_PAD, kHeapStep);
  mallopt(M_TRIM_THRESHOLD, kGiveBackAbove);
  // The largest heap block makes the heap grow by itself plus a step; once
  // freed, that stretch is the heap's free top, where the program's blocks
  // are carved from in order. The system marks only mapped memory, so the
  // stretch is marked after it is grown (later growth stays on small pages).
  void* probe = std::malloc(kLargestHeapBlock - (std::size_t{1} << 16));
  if (probe == nullptr) return true;
  const auto start = reinterpret_cast<std::uintptr_t>(probe);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // When the heap cannot grow in place glibc maps the block elsewhere: the
  // break then says nothing about it, and nothing is marked.
  if (end > start && end - start <= std::uintptr_t{kLargestHeapBlock} + std::uintptr_t{kHeapStep} * 2) {
    advise_huge_pages(probe, end - start);
    heap_marked_from.store(start, std::memory_order_relaxed);
    heap_small_page.store((start + kLargestHeapBlock - (std::uintptr_t{1} << 16)) & ~(kHugePage - 1),
                          std::memory_order_relaxed);
  }
  std::free(probe);
  heap_prepared.store(true, std::memory_order_release);
  return true;
#else
  return false;
#endif
}

void advise_heap_huge_pages() noexcept {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (!heap_prepared.load(std::memory_order_acquire)) return;
  const std::uintptr_t start = heap_marked_from.load(std::memory_order_relaxed);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // A heap that moved away from its first stretch is not marked blindly.
  if (start == 0 || end == static_cast<std::uintptr_t>(-1) || end <= start) return;
  advise_huge_pages(reinterpret_cast<void*>(start), end - start);
  // The huge pages where the allocator has written a header already: the
  // free top's now, and the one written while the first stretch was grown.
  const auto [top, top_bytes] = heap_free_top();
  const std::uintptr_t pages[] = {reinterpret_cast<std::uintptr_t>(top) & ~(kHugePage - 1),
                                  heap_small_page.exchange(0, std::memory_order_relaxed)};
  for (const std::uintptr_t page : pages) {
    if (page > start && page + kHugePage <= end) collapse_huge_page(page);
  }
#endif
}

std::pair<void*, std::size_t> heap_free_top() noexcept {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (!heap_prepared.load(std::memory_order_acquire)) return {nullptr, 0};
  // The top chunk is what the heap could give back: it ends at the break.
  const std::size_t top = mallinfo2().keepcost;
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (top == 0 || end == static_cast<std::uintptr_t>(-1) || end < top) return {nullptr, 0};
  return {reinterpret_cast<void*>(end - top), top};
#else
  return {nullptr, 0};
#endif
}

}  // namespace velm_base

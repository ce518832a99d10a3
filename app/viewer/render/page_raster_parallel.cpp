#include "viewer/render/page_raster_parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"

namespace viewer::render {

unsigned raster_thread_count() noexcept {
  unsigned cores = 0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The cores this process may use, which is fewer than the machine's under
  // taskset or a container's limit.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMaxRasterThreads);
}

void render_pages_parallel(const PageRasterInputs& inputs, std::size_t first, std::size_t last,
                           unsigned threads, const PageSink& sink) {
  if (first > last || last > inputs.layout.pages.size()) {
    velm_base::fatal(
        fmt::format("pages {}..{} of a layout of {} pages", first, last, inputs.layout.pages.size()));
  }
  const std::size_t count = last - first;
  if (count == 0) return;
  const unsigned wanted = threads == 0 ? raster_thread_count() : std::min(threads, kMaxRasterThreads);
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(wanted, count));
  std::atomic<std::size_t> next{first};
  const auto work = [&] {
    for (std::size_t page = next.fetch_add(1, std::memory_order_relaxed); page < last;
         page = next.fetch_add(1, std::memory_order_relaxed)) {
      const std::span<const velm_layout::PlacedHfBox> header_footer =
          page < inputs.header_footers.size()
              ? std::span<const velm_layout::PlacedHfBox>(inputs.header_footers[page])
              : std::span<const velm_layout::PlacedHfBox>{};
      sink(page, render_page_pixmap(inputs.layout, page, inputs.faces, inputs.drawings, inputs.paper,
                                    inputs.dark, inputs.scale, header_footer));
    }
  };
  {
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (unsigned i = 1; i < workers; ++i) {
      // A thread the system refuses leaves its pages to the others: the
      // calling thread alone still draws them all.
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    work();
  }  // the pool joins here, before `next` and `work` go
}

}  // namespace viewer::render

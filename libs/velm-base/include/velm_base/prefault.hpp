#pragma once
// Maps the pages of a large fresh buffer from a helper thread while its
// writer fills it from the start, so the writer finds them present instead
// of stopping at each first touch. Only page tables change, never contents
// (fresh memory reads as zeros either way), so the writer may write at the
// same time. Small buffers, systems without the means and failures leave
// the pages to be mapped on first touch as usual.

#include <cstddef>
#include <thread>

namespace velm_base {

class PrefaultAhead {
 public:
  PrefaultAhead() = default;
  // The buffer must stay allocated until this is destroyed or reset.
  PrefaultAhead(void* data, std::size_t bytes);
  ~PrefaultAhead() { reset(); }
  PrefaultAhead(const PrefaultAhead&) = delete;
  PrefaultAhead& operator=(const PrefaultAhead&) = delete;

  // Stops the helper and waits for it.
  void reset() noexcept;

 private:
  std::jthread helper_;
};

}  // namespace velm_base

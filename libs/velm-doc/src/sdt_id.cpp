// Ids for new content controls: each thread keeps a generator seeded once
// from the operating system's random source.

#include <velm_doc/sdt_id.hpp>

#include <random>

namespace velm_doc {

std::uint32_t random_sdt_id() {
  thread_local std::mt19937 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937(seed);
  }();
  return static_cast<std::uint32_t>(generator());
}

}  // namespace velm_doc

#pragma once
// The `main` of a benchmark that measures what a person's session would
// meet: the heap is set up as the program's own start sets it up.

#include <cstdlib>
#include <string_view>

#include <benchmark/benchmark.h>

#include "velm_base/env_switch.hpp"
#include "velm_base/huge_pages.hpp"

namespace bench_heap {

// Runs the benchmarks on the program's heap; VELM_BENCH_SMALL_PAGES=1 leaves
// the allocator as it comes, for comparing the two.
inline int run_on_the_programs_heap(int argc, char** argv) {
  if (!velm_base::env_switch_is_one(velm_base::EnvSwitch::BenchSmallPages)) velm_base::prefer_huge_pages();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_heap

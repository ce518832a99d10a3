#pragma once
// A hint that a large buffer about to be filled should be backed by huge
// pages: a loader that writes tens of megabytes then takes one page fault per
// 2 MiB instead of one per 4 KiB. Only a hint: no effect on small buffers,
// where the system offers no such pages, or outside Linux.

#include <cstddef>

namespace velm_base {

void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

}  // namespace velm_base

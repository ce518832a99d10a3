#pragma once
// Huge pages for memory about to be filled: a loader that writes tens of
// megabytes then takes one page fault per 2 MiB instead of one per 4 KiB.
// Only hints: no effect on small buffers, where the system offers no such
// pages, or outside Linux with the GNU C library.

#include <cstddef>

namespace velm_base {

// A large buffer about to be filled.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

// The heap as a whole, for a program that builds a large model: called once
// at the start of `main`, before the heap holds much. The heap then grows by
// one reservation backed by huge pages, and blocks up to tens of megabytes
// come from it rather than from mappings of their own. Does nothing when the
// system gives huge pages to every mapping anyway or to none, or when the
// allocator is not the C library's (a sanitizer's). Later calls do nothing.
void prefer_huge_pages() noexcept;

}  // namespace velm_base

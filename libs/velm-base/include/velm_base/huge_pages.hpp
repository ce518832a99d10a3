#pragma once
// Huge pages for memory a program fills in bulk: a loader that writes tens
// of megabytes takes one page fault per 2 MiB instead of one per 4 KiB. Only
// hints: without such pages (or outside Linux) memory is mapped as usual.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace velm_base {

// Marks the whole huge pages inside one large buffer; small buffers are left
// alone.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

// How the system offers transparent huge pages.
enum class HugePageMode : std::uint8_t { Unavailable, Never, Madvise, Always };

// The mode chosen in the text of the system's setting, the bracketed word of
// "always [madvise] never"; Unavailable for anything else.
HugePageMode parse_huge_page_mode(std::string_view setting) noexcept;

// Sets the allocator up so that the heap a program fills from now on lies on
// huge pages: large blocks come from the heap instead of fresh mappings of
// their own, the heap grows in large steps and its first stretch is marked
// for huge pages. Opening a document first-touches tens of megabytes, and on
// 4 KiB pages the faults cost more than the reading and layout done in them.
// Call once, first thing in `main`, before any thread starts. True when the
// heap was set up; false (nothing changed) when the system offers no huge
// pages, when GLIBC_TUNABLES already chooses the allocator's settings, or when
// the allocator is not glibc's (a sanitizer's takes no options).
bool prefer_huge_pages() noexcept;

// Marks the heap set up by `prefer_huge_pages` for huge pages as far as it
// reaches now: only its first stretch was marked, and the heap grows past it
// in steps mapped on 4 KiB pages (each fault costs tens of microseconds on a
// virtual machine). A loader calls this after reserving its large stores and
// before filling them, so the room the heap grew by is first touched on huge
// pages. Nothing happens when the heap was not set up.
void advise_heap_huge_pages() noexcept;

// The free room on top of the heap set up by `prefer_huge_pages`: memory the
// allocator will hand out next, mapped but never touched yet. {nullptr, 0}
// when the heap was not set up (or the room is unknown).
std::pair<void*, std::size_t> heap_free_top() noexcept;

}  // namespace velm_base

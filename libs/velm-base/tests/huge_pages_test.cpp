#include "velm_base/huge_pages.hpp"
#include "velm_base/prefault.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace velm_base {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

TEST(HugePageMode, TheBracketedWordOfTheSettingIsTheMode) {
  struct Case {
    std::string_view setting;
    HugePageMode mode;
  };
  const Case cases[] = {
      {"always [madvise] never\n", HugePageMode::Madvise},
      {"[always] madvise never\n", HugePageMode::Always},
      {"always madvise [never]\n", HugePageMode::Never},
      {"always madvise never\n", HugePageMode::Unavailable},   // nothing chosen
      {"always [madvise never\n", HugePageMode::Unavailable},  // never closed
      {"[sometimes] never\n", HugePageMode::Unavailable},      // a word we do not know
      {"[Always]", HugePageMode::Unavailable},
      {"[]", HugePageMode::Unavailable},
      {"", HugePageMode::Unavailable},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_huge_page_mode(c.setting), c.mode) << c.setting;
}

// The memory map's entry for the mapping that holds `address`: its first
// line (range, rights, name) and its VmFlags line; empty when none holds it.
struct Mapping {
  std::string header;
  std::string flags;
};

Mapping mapping_of(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  Mapping found;
  bool inside = false;
  while (std::getline(maps, line)) {
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
      const auto end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      inside = start <= at && at < end;
      if (inside) found.header = line;
    } else if (inside && line.starts_with("VmFlags:")) {
      found.flags = line;
      return found;
    }
  }
  return found;
}

// Blocks a document's reading allocates, from a few hundred kilobytes to
// several megabytes, come from the heap rather than from fresh mappings of
// their own, and a block of megabytes reaches into heap marked for huge
// pages (the stretch's first part below a huge-page boundary is not).
TEST(PreferHugePages, LargeBlocksComeFromHeapMarkedForHugePages) {
  if (!prefer_huge_pages()) {
    GTEST_SKIP() << "no transparent huge pages here, or the allocator is not glibc's (a sanitizer's)";
  }
  for (const std::size_t bytes : {std::size_t{300} << 10, std::size_t{3} << 20, std::size_t{12} << 20}) {
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, bytes);
    const Mapping last = mapping_of(block + bytes - 1);
    EXPECT_TRUE(last.header.ends_with("[heap]")) << bytes << ": " << last.header;
    if (bytes > kHugePageBytes) {
      EXPECT_NE(last.flags.find(" hg"), std::string::npos) << bytes << ": " << last.flags;
    }
    EXPECT_EQ(block[bytes - 1], 0x5a);
    std::free(block);
  }
}

// The room on top of the heap is where the next blocks are carved from, and
// mapping it ahead from a helper never changes what is written there.
TEST(PreferHugePages, TheHeapsFreeTopIsWhereTheNextBlocksComeFrom) {
  if (!prefer_huge_pages()) {
    EXPECT_EQ(heap_free_top(), (std::pair<void*, std::size_t>{nullptr, 0}))
        << "a heap not set up is not ours";
    GTEST_SKIP() << "no transparent huge pages here, or the allocator is not glibc's (a sanitizer's)";
  }
  const auto [top, bytes] = heap_free_top();
  ASSERT_NE(top, nullptr);
  ASSERT_GT(bytes, std::size_t{4} << 20);
  EXPECT_TRUE(mapping_of(top).header.ends_with("[heap]")) << mapping_of(top).header;
  constexpr std::size_t kBlock = std::size_t{3} << 20;
  auto* block = static_cast<std::uint8_t*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  const auto* first = static_cast<const std::uint8_t*>(top);
  EXPECT_GE(block, first);
  EXPECT_LE(block + kBlock, first + bytes);
  {
    const PrefaultAhead warm(top, bytes);
    for (std::size_t i = 0; i < kBlock; i += 4096) block[i] = static_cast<std::uint8_t>(i >> 12);
  }
  for (std::size_t i = 0; i < kBlock; i += 4096) ASSERT_EQ(block[i], static_cast<std::uint8_t>(i >> 12)) << i;
  std::free(block);
}

// The heap grows past its first stretch on ordinary pages; asked to, the
// room it grew by is marked for huge pages before anything fills it.
TEST(PreferHugePages, TheRoomTheHeapGrewByIsMarkedWhenAsked) {
  if (!prefer_huge_pages()) {
    advise_heap_huge_pages();  // a heap not set up is left alone
    GTEST_SKIP() << "no transparent huge pages here, or the allocator is not glibc's (a sanitizer's)";
  }
  const auto [top, bytes] = heap_free_top();
  ASSERT_NE(top, nullptr);
  const auto* stretch_end = static_cast<const std::uint8_t*>(top) + bytes;
  // Blocks below the allocator's mapping threshold, held until one lies
  // past the stretch: the heap has grown.
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  std::vector<std::uint8_t*> held;
  while (held.empty() || held.back() + kBlock <= stretch_end) {
    ASSERT_LT(held.size(), 64u) << "the heap never grew";
    held.push_back(static_cast<std::uint8_t*>(std::malloc(kBlock)));
    ASSERT_NE(held.back(), nullptr);
    ASSERT_TRUE(mapping_of(held.back()).header.ends_with("[heap]")) << "the heap cannot grow in place here";
  }
  advise_heap_huge_pages();
  auto* block = static_cast<std::uint8_t*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  EXPECT_GE(block, stretch_end);
  std::memset(block, 0x5a, kBlock);
  const Mapping grown = mapping_of(block + kBlock / 2);
  EXPECT_TRUE(grown.header.ends_with("[heap]")) << grown.header;
  EXPECT_NE(grown.flags.find(" hg"), std::string::npos) << grown.flags;
  EXPECT_EQ(block[kBlock - 1], 0x5a);
  std::free(block);
  for (auto it = held.rbegin(); it != held.rend(); ++it) std::free(*it);
}

}  // namespace
}  // namespace velm_base

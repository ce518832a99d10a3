#include "velm_base/huge_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace velm_base {
namespace {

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

// The VmFlags of the mapping that holds `address`, from this process's own
// memory map; empty when no mapping holds it.
std::string mapping_flags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
      const auto end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      inside = start <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return {};
}

// Blocks a document's reading allocates, from a few hundred kilobytes to
// several megabytes, land in heap memory marked for huge pages rather than
// in fresh mappings of their own.
TEST(PreferHugePages, LargeBlocksComeFromHeapMarkedForHugePages) {
  if (!prefer_huge_pages()) {
    GTEST_SKIP() << "no transparent huge pages here, or the allocator is not glibc's (a sanitizer's)";
  }
  for (const std::size_t bytes : {std::size_t{300} << 10, std::size_t{3} << 20, std::size_t{12} << 20}) {
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, bytes);
    const std::string flags = mapping_flags(block + bytes / 2);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << bytes << ": " << flags;
    EXPECT_EQ(block[bytes - 1], 0x5a);
    std::free(block);
  }
}

}  // namespace
}  // namespace velm_base

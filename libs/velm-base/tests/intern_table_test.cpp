#include "velm_base/intern_table.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "velm_base/string_hash.hpp"

namespace {

// Small blocks, so that a few hundred values cross several block edges.
using Texts = velm_base::InternTable<std::string, velm_base::StringHash, 4, 64>;
using Numbers = velm_base::InternTable<std::uint64_t, std::hash<std::uint64_t>, 4, 64, true>;

TEST(InternTable, EqualValuesShareANumberAndTheEmptyValueIsZero) {
  Texts texts("too many texts");
  const std::string built = std::string("Deja") + "Vu";  // not a literal's storage
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"DejaVu", built, true}, {"DejaVu", "dejavu", false},  {"", "", true},
      {"", "x", false},        {"Face#1", "Face#10", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts.number_of(c.a) == texts.number_of(c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(texts.value_of(texts.number_of(c.a)), c.a);
  }
  EXPECT_EQ(texts.number_of(std::string_view()), 0u);
  EXPECT_EQ(texts.value_of(0), "");
}

// The last value a thread asked for must not answer for another table of
// the same kind.
TEST(InternTable, TheLastValueOfAThreadBelongsToItsTable) {
  Numbers first("too many numbers");
  Numbers second("too many numbers");
  EXPECT_EQ(first.number_of(std::uint64_t{70}), 1u);
  EXPECT_EQ(first.number_of(std::uint64_t{71}), 2u);
  EXPECT_EQ(second.number_of(std::uint64_t{71}), 1u);
  EXPECT_EQ(first.number_of(std::uint64_t{71}), 2u);
  EXPECT_EQ(first.value_of(2), 71u);
  EXPECT_EQ(second.value_of(1), 71u);
}

// Values made and read on several threads at once: every thread gets the
// same number for the same value, across the edges of the blocks, and reads
// back what it asked for.
TEST(InternTable, ValuesMadeOnSeveralThreadsAgree) {
  constexpr int kThreads = 4;
  constexpr int kValues = 600;  // several blocks of sixteen
  constexpr int kSteps[kThreads] = {1, 7, 11, 13};
  Texts texts("too many texts");
  Numbers numbers("too many numbers");
  std::vector<std::vector<std::uint32_t>> text_seen(kThreads, std::vector<std::uint32_t>(kValues));
  std::vector<std::vector<std::uint32_t>> number_seen(kThreads, std::vector<std::uint32_t>(kValues));
  std::vector<std::vector<bool>> read_back(kThreads, std::vector<bool>(kValues));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kValues; ++n) {
        const int value = (n * kSteps[t]) % kValues;
        const std::string text = "value-" + std::to_string(value);
        text_seen[t][value] = texts.number_of(std::string_view(text));
        number_seen[t][value] = numbers.number_of(static_cast<std::uint64_t>(value) + 1);
        read_back[t][value] =
            texts.value_of(text_seen[t][value]) == text &&
            numbers.value_of(number_seen[t][value]) == static_cast<std::uint64_t>(value) + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int n = 0; n < kValues; ++n) {
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(read_back[t][n]) << t << " " << n;
      EXPECT_EQ(text_seen[t][n], text_seen[0][n]) << t << " " << n;
      EXPECT_EQ(number_seen[t][n], number_seen[0][n]) << t << " " << n;
    }
  }
  EXPECT_NE(text_seen[0][0], text_seen[0][kValues - 1]);
  EXPECT_NE(number_seen[0][0], 0u);
}

}  // namespace

#include <velm_base/heap_optional.hpp>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velm_base {
namespace {

// Read and written as std::optional is: copies are deep, assignment from a
// value, an optional or nothing sets or clears the record, and equality
// compares the records.
TEST(HeapOptional, BehavesAsAnOptional) {
  HeapOptional<std::vector<std::string>> empty;
  EXPECT_FALSE(empty);
  EXPECT_TRUE(empty == std::nullopt);
  EXPECT_EQ(empty.value_or(std::vector<std::string>{"x"}).size(), 1u);
  EXPECT_THROW((void)empty.value(), std::bad_optional_access);
  EXPECT_FALSE(static_cast<std::optional<std::vector<std::string>>>(empty));

  HeapOptional<std::vector<std::string>> held = std::vector<std::string>{"a", "b"};
  HeapOptional<std::vector<std::string>> copy = held;
  copy->push_back("c");
  EXPECT_EQ(held->size(), 2u);
  EXPECT_EQ(copy->size(), 3u);
  EXPECT_FALSE(held == copy);
  copy = held;
  EXPECT_TRUE(held == copy);
  EXPECT_FALSE(held == empty);

  std::optional<std::vector<std::string>> plain = held;
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, *held);
  copy = std::optional<std::vector<std::string>>{};
  EXPECT_FALSE(copy.has_value());
  copy = plain;
  EXPECT_EQ(copy.value(), *held);
  copy = std::nullopt;
  EXPECT_FALSE(copy);
  copy.emplace(3, "z");
  EXPECT_EQ(*copy, (std::vector<std::string>{"z", "z", "z"}));
  copy.reset();
  EXPECT_FALSE(copy);
}

// An empty slot is one pointer whatever the record's size.
TEST(HeapOptional, AnEmptySlotIsOnePointer) {
  struct Large {
    char bytes[4096];
  };
  EXPECT_EQ(sizeof(HeapOptional<Large>), sizeof(void*));
}

}  // namespace
}  // namespace velm_base

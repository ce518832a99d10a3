#include "velm_base/inline_vector.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct Glyph {
  std::uint32_t id = 0;
  float x = 0;
  bool operator==(const Glyph&) const = default;
};

using Glyphs = velm_base::InlineVector<Glyph, 3>;

// `count` glyphs whose ids and positions tell them apart.
std::vector<Glyph> numbered(std::size_t count, std::uint32_t first = 1) {
  std::vector<Glyph> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(Glyph{first + static_cast<std::uint32_t>(i), 10.0f * static_cast<float>(i)});
  }
  return out;
}

void expect_holds(const Glyphs& glyphs, const std::vector<Glyph>& expected) {
  ASSERT_EQ(glyphs.size(), expected.size());
  EXPECT_EQ(glyphs.empty(), expected.empty());
  EXPECT_EQ(std::vector<Glyph>(glyphs.begin(), glyphs.end()), expected);
}

// Sizes on both sides of the inline room, so every operation is seen with
// values inside and on the heap, and going from one to the other.
constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 7};

TEST(InlineVector, PushBackKeepsOrderAcrossTheMoveToTheHeap) {
  for (std::size_t size : kSizes) {
    Glyphs glyphs;
    const std::vector<Glyph> values = numbered(size);
    for (const Glyph& g : values) glyphs.push_back(g);
    expect_holds(glyphs, values);
    EXPECT_EQ(glyphs.is_inline(), size <= 3) << size;
    EXPECT_GE(glyphs.capacity(), size);
    if (size > 0) {
      EXPECT_EQ(glyphs.front(), values.front());
      EXPECT_EQ(glyphs.back(), values.back());
      EXPECT_EQ(glyphs[size - 1], values.back());
    }
  }
}

TEST(InlineVector, CopiesAndMovesCarryTheValues) {
  for (std::size_t size : kSizes) {
    const std::vector<Glyph> values = numbered(size);
    Glyphs source;
    source.assign(values.begin(), values.end());

    Glyphs copied(source);
    expect_holds(copied, values);
    expect_holds(source, values);
    // Copies own their values: changing one leaves the other.
    if (size > 0) {
      copied[0].id = 99;
      EXPECT_EQ(source[0], values[0]);
    }

    Glyphs moved(std::move(source));
    expect_holds(moved, values);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): a moved-from one is empty
    EXPECT_TRUE(source.is_inline());
    // A moved-from one takes values again.
    source.push_back(Glyph{5, 5});
    expect_holds(source, {Glyph{5, 5}});
  }
}

TEST(InlineVector, AssignmentReplacesWhateverWasHeld) {
  // Every size over every other: inline over heap, heap over inline, and
  // the same storage reused.
  for (std::size_t before : kSizes) {
    for (std::size_t after : kSizes) {
      const std::vector<Glyph> old_values = numbered(before, 100);
      const std::vector<Glyph> new_values = numbered(after, 1);
      Glyphs source;
      source.assign(new_values.begin(), new_values.end());

      Glyphs copy_target;
      copy_target.assign(old_values.begin(), old_values.end());
      copy_target = source;
      expect_holds(copy_target, new_values);

      Glyphs move_target;
      move_target.assign(old_values.begin(), old_values.end());
      move_target = std::move(source);
      expect_holds(move_target, new_values);

      Glyphs assigned;
      assigned.assign(old_values.begin(), old_values.end());
      assigned.assign(new_values.begin(), new_values.end());
      expect_holds(assigned, new_values);
    }
  }
}

TEST(InlineVector, SelfAssignmentKeepsTheValues) {
  for (std::size_t size : kSizes) {
    const std::vector<Glyph> values = numbered(size);
    Glyphs glyphs;
    glyphs.assign(values.begin(), values.end());
    Glyphs& alias = glyphs;
    glyphs = alias;
    expect_holds(glyphs, values);
    glyphs = std::move(alias);
    expect_holds(glyphs, values);
  }
}

TEST(InlineVector, ResizeReserveAndClear) {
  Glyphs glyphs = {Glyph{1, 1}, Glyph{2, 2}};
  glyphs.resize(5);
  expect_holds(glyphs, {Glyph{1, 1}, Glyph{2, 2}, Glyph{}, Glyph{}, Glyph{}});
  glyphs.resize(1);
  expect_holds(glyphs, {Glyph{1, 1}});
  // Clearing keeps the storage, as reserving ahead does.
  const std::size_t room = glyphs.capacity();
  glyphs.clear();
  EXPECT_TRUE(glyphs.empty());
  EXPECT_EQ(glyphs.capacity(), room);
  glyphs.reserve(20);
  EXPECT_GE(glyphs.capacity(), 20u);
  const std::vector<Glyph> values = numbered(20);
  for (const Glyph& g : values) glyphs.push_back(g);
  expect_holds(glyphs, values);
  glyphs.pop_back();
  EXPECT_EQ(glyphs.back(), values[18]);
  EXPECT_EQ(glyphs.emplace_back(7u, 7.0f), (Glyph{7, 7}));
}

TEST(InlineVector, ResizeForOverwriteKeepsTheValuesBelowTheOldSize) {
  // Grown past the inline room and within it: the values already held
  // stay, the new ones are the caller's to write.
  for (std::size_t size : kSizes) {
    const std::vector<Glyph> values = numbered(size);
    Glyphs glyphs = {Glyph{1, 0}};
    glyphs.resize_for_overwrite(size);
    ASSERT_EQ(glyphs.size(), size);
    for (std::size_t i = 1; i < size; ++i) glyphs.data()[i] = values[i];
    expect_holds(glyphs, values);
  }
}

TEST(InlineVector, EqualityComparesValuesNotStorage) {
  const std::vector<Glyph> values = numbered(2);
  Glyphs inline_held;
  inline_held.assign(values.begin(), values.end());
  Glyphs heap_held;
  heap_held.reserve(10);
  heap_held.assign(values.begin(), values.end());
  EXPECT_FALSE(heap_held.is_inline());
  EXPECT_EQ(inline_held, heap_held);
  heap_held.push_back(Glyph{3, 3});
  EXPECT_NE(inline_held, heap_held);
  heap_held.pop_back();
  heap_held[1].x = 1;
  EXPECT_NE(inline_held, heap_held);
  EXPECT_EQ(Glyphs{}, Glyphs{});
}

}  // namespace

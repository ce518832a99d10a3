/*
 * Checks that append_lowered copies a stretch of one list of page marks onto the end of another,
 * adding dy to y and changing nothing else. A table of cases runs it over glyphs, building each
 * expected mark from the source and comparing whole marks, so a change to another field fails too.
 * A second test runs it over rectangles.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "mark_moves.hpp"
#include "velm_layout/page_marks.hpp"

namespace {

using namespace velm_layout;

// Appending a stretch of old marks lowered by `dy` must add `dy` to y alone,
// take exactly the stretch asked for, and leave what the list held before.
TEST(AppendLowered, TakesTheStretchAndLowersOnlyItsY) {
  const std::vector<PositionedGlyph> old{{"Face", 1, 10, 100, 24, 0x10},
                                         {"Bold", 2, 20, 100, 24, 0x20},
                                         {"Face", 3, 30, 200, 28, 0x30},
                                         {"Face", 4, 40, 300, 24, 0x40}};
  const PositionedGlyph before{"Other", 9, 5, 5, 20, 0x99};
  const struct {
    const char* name;
    std::size_t first;
    std::size_t count;
    float dy;
  } cases[] = {
      {"a middle stretch lowered", 1, 2, 150.5f},
      {"the whole list raised", 0, 4, -40},
      {"unmoved still takes the add", 2, 2, 0},
      {"nothing", 3, 0, 12},
  };
  for (const auto& c : cases) {
    // The page starts with one foreign mark, so the appended marks begin at index 1 and an
    // overwritten start would show.
    std::vector<PositionedGlyph> page{before};
    append_lowered(page, old, c.first, c.count, c.dy);
    ASSERT_EQ(page.size(), 1 + c.count) << c.name;
    EXPECT_EQ(page[0], before) << c.name;
    for (std::size_t k = 0; k < c.count; ++k) {
      PositionedGlyph expected = old[c.first + k];
      expected.y += c.dy;
      EXPECT_EQ(page[1 + k], expected) << c.name << " mark " << k;
    }
  }
}

// The fourth value is y: 20 + 7 gives 27 and 2 + 7 gives 9, with the rest unchanged.
TEST(AppendLowered, LowersRectanglesAsGlyphs) {
  const std::vector<FillRect> old{{1, 0xFF, 10, 20, 30, 40, 0}, {0, 0, 1, 2, 3, 4, 1}};
  std::vector<FillRect> page;
  append_lowered(page, old, 0, 2, 7);
  EXPECT_EQ(page, (std::vector<FillRect>{{1, 0xFF, 10, 27, 30, 40, 0}, {0, 0, 1, 9, 3, 4, 1}}));
}

}  // namespace

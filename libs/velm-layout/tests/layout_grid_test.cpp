#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "layout_grid.hpp"

namespace {

using velm_layout::is_on_layout_grid;
using velm_layout::on_layout_grid;

// What the grid test promises, spelt out with rounding: a finite value
// below 2^18 twips that rounding to the grid leaves as it is.
bool on_grid_by_rounding(float twips) {
  return std::isfinite(twips) && on_layout_grid(twips) == twips && std::fabs(twips) < 262144.0f;
}

TEST(LayoutGrid, ValuesOnAndOffTheGrid) {
  struct Case {
    const char* name;
    float twips;
    bool on_grid;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"zero", 0.0f, true},
      {"negative zero", -0.0f, true},
      {"a whole twip", 240.0f, true},
      {"one grid step", 1.0f / 64, true},
      {"half a grid step", 1.0f / 128, false},
      {"steps past a whole twip", 720.0f + 5.0f / 64, true},
      {"a negative offset on the grid", -13.0f - 3.0f / 64, true},
      {"a negative offset off it", -13.0f - 1.0f / 256, false},
      {"a tenth of a twip", 0.1f, false},
      {"the smallest float", std::numeric_limits<float>::denorm_min(), false},
      {"the last step below the limit", 262144.0f - 1.0f / 64, true},
      {"the limit", 262144.0f, false},
      {"the negative limit", -262144.0f, false},
      {"past the limit", 1.0e7f, false},
      {"past the integer range", 3.0e9f, false},
      {"infinity", inf, false},
      {"negative infinity", -inf, false},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_on_layout_grid(c.twips), c.on_grid);
    EXPECT_EQ(is_on_layout_grid(c.twips), on_grid_by_rounding(c.twips));
  }
}

// Every float the bit patterns below stand for, around the page's range
// and at its edges, is judged as rounding to the grid judges it.
TEST(LayoutGrid, AgreesWithRoundingAcrossTheFloats) {
  std::uint32_t bits = 0x9e3779b9u;
  for (int i = 0; i < 200000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float twips = 0;
    static_assert(sizeof(twips) == sizeof(bits));
    std::memcpy(&twips, &bits, sizeof(bits));
    ASSERT_EQ(is_on_layout_grid(twips), on_grid_by_rounding(twips)) << twips;
    // Values on the grid are rare among bit patterns: the nearest grid
    // value and its neighbours are tried too.
    const float near = on_layout_grid(std::fmod(twips, 300000.0f));
    for (const float v : {near, std::nextafter(near, 0.0f), std::nextafter(near, 1.0e9f)}) {
      ASSERT_EQ(is_on_layout_grid(v), on_grid_by_rounding(v)) << v;
    }
  }
}

}  // namespace

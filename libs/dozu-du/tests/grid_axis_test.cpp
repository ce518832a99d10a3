#include "dozu_du/grid_axis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace dozu_du {
namespace {

GridAxis plain_axis(float size, std::uint32_t count) { return GridAxis{{}, size, count}; }

// Offsets computed the slow way: the sum of every size before the entry.
double summed_offset(const GridAxis& axis, std::uint32_t index) {
  double sum = 0.0;
  for (std::uint32_t i = 0; i < std::min(index, axis.count); ++i) sum += axis_size_of(axis, i);
  return sum;
}

TEST(GridAxis, AxisWithoutOverridesIsLinear) {
  const GridAxis axis = plain_axis(20.0f, 1048576);
  EXPECT_EQ(axis_offset_of(axis, 0), 0.0f);
  EXPECT_EQ(axis_offset_of(axis, 7), 140.0f);
  EXPECT_EQ(axis_offset_of(axis, 2000000), 20.0f * 1048576.0f);
  EXPECT_EQ(axis_index_at(axis, 0.0), 0u);
  EXPECT_EQ(axis_index_at(axis, 139.99), 6u);
  EXPECT_EQ(axis_index_at(axis, 140.0), 7u);  // a boundary belongs to the later entry
  EXPECT_EQ(axis_index_at(axis, -0.5), std::nullopt);
  EXPECT_EQ(axis_index_at(axis, std::nan("")), std::nullopt);
  EXPECT_EQ(axis_index_at(axis, 20.0 * 1048576.0), std::nullopt);
  EXPECT_EQ(axis_size_of(axis, 1048576), 0.0f);
}

TEST(GridAxis, SetSizeClampsAndIgnoresBadInput) {
  struct Case {
    float size;
    std::uint32_t index;
    float expected;
  };
  const Case cases[] = {
      {3.0f, 2, 4.0f},           {5000.0f, 2, 2000.0f},
      {33.5f, 2, 33.5f},         {std::numeric_limits<float>::infinity(), 2, 20.0f},
      {std::nanf(""), 2, 20.0f}, {50.0f, 10, 0.0f},  // past the end: nothing stored, size 0
  };
  for (const Case& c : cases) {
    GridAxis axis = plain_axis(20.0f, 10);
    axis_set_size(axis, c.index, c.size);
    EXPECT_EQ(axis_size_of(axis, c.index), c.expected) << c.size;
    EXPECT_LE(axis.overrides.size(), 1u);
  }
}

TEST(GridAxis, DefaultSizeRemovesTheOverrideAndShrinksLaterExtras) {
  GridAxis axis = plain_axis(20.0f, 100);
  axis_set_size(axis, 3, 50.0f);
  axis_set_size(axis, 8, 10.0f);
  ASSERT_EQ(axis.overrides.size(), 2u);
  EXPECT_EQ(axis.overrides[1].extra, 20.0);
  axis_set_size(axis, 3, 20.0f);
  ASSERT_EQ(axis.overrides.size(), 1u);
  EXPECT_EQ(axis.overrides[0].index, 8u);
  EXPECT_EQ(axis.overrides[0].extra, -10.0);
  EXPECT_EQ(axis_offset_of(axis, 9), 170.0f);
}

TEST(GridAxis, HiddenEntryHasNoExtentAndAnySizeShowsItAgain) {
  GridAxis axis = plain_axis(20.0f, 100);
  axis_set_size(axis, 5, 70.0f);
  axis_hide(axis, 5);
  EXPECT_EQ(axis_size_of(axis, 5), 0.0f);
  EXPECT_EQ(axis_offset_of(axis, 6), axis_offset_of(axis, 5));
  EXPECT_EQ(axis_index_at(axis, 100.0), 6u);  // the position where 5 would start
  for (double p = 0.0; p < 2000.0; p += 0.5) EXPECT_NE(axis_index_at(axis, p), 5u);
  axis_set_size(axis, 5, 30.0f);
  EXPECT_EQ(axis_size_of(axis, 5), 30.0f);
  EXPECT_EQ(axis.overrides[0].kind, AxisOverrideKind::Sized);
  axis_hide(axis, 5);
  axis_set_size(axis, 5, 20.0f);  // the default removes the hidden override too
  EXPECT_TRUE(axis.overrides.empty());
}

// Random sizes and hides: offsets equal sums of sizes, the entry at an
// offset is that entry, hidden entries are never answered, the running
// extras follow their definition, and the bulk builder gives the same axis
// as the operations applied one by one.
TEST(GridAxis, PropertiesHoldUnderRandomOperations) {
  std::minstd_rand random(31);
  for (int round = 0; round < 40; ++round) {
    const auto count = static_cast<std::uint32_t>(1 + random() % 300);
    const float default_size =
        static_cast<float>(4 + random() % 40) + 0.25f * static_cast<float>(random() % 4);
    GridAxis axis = plain_axis(default_size, count);
    GridAxisBuilder builder(default_size, count);
    const int operations = static_cast<int>(random() % 200);
    for (int k = 0; k < operations; ++k) {
      const auto index = static_cast<std::uint32_t>(random() % (count + 3));
      switch (random() % 4) {
        case 0:
          axis_hide(axis, index);
          builder.hide(index);
          break;
        case 1:
          axis_set_size(axis, index, default_size);
          builder.set_size(index, default_size);
          break;
        default: {
          const float size = static_cast<float>(random() % 3000) / 7.0f;
          axis_set_size(axis, index, size);
          builder.set_size(index, size);
        }
      }
    }
    EXPECT_EQ(std::move(builder).build(), axis);
    double running = 0.0;
    for (std::size_t j = 0; j < axis.overrides.size(); ++j) {
      if (j > 0) {
        ASSERT_LT(axis.overrides[j - 1].index, axis.overrides[j].index);
      }
      running += static_cast<double>(axis.overrides[j].size) - default_size;
      ASSERT_EQ(axis.overrides[j].extra, running);
    }
    for (std::uint32_t i = 0; i <= count; ++i) {
      ASSERT_EQ(axis_offset_of(axis, i), static_cast<float>(summed_offset(axis, i))) << i;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const double lo = axis_offset_of(axis, i);
      const double hi = axis_offset_of(axis, i + 1);
      if (axis_size_of(axis, i) == 0.0f) {
        ASSERT_NE(axis_index_at(axis, lo), i);
        continue;
      }
      ASSERT_EQ(axis_index_at(axis, lo), i) << "round " << round << " entry " << i;
      ASSERT_EQ(axis_index_at(axis, std::nextafter(hi, 0.0)), i);
      ASSERT_EQ(axis_index_at(axis, (lo + hi) / 2.0), i);
    }
  }
}

TEST(GridAxis, BuilderHandlesAMillionSizedThenHiddenRows) {
  GridAxisBuilder builder(20.0f, 1048576);
  for (std::uint32_t i = 0; i < 1000000; ++i) builder.set_size(i, 30.0f);
  for (std::uint32_t i = 0; i < 1000000; i += 2) builder.hide(i);
  const GridAxis axis = std::move(builder).build();
  ASSERT_EQ(axis.overrides.size(), 1000000u);
  EXPECT_EQ(axis_offset_of(axis, 1000000), 500000.0f * 30.0f);
  EXPECT_EQ(axis_index_at(axis, 30.0 * 10.0 + 1.0), 21u);
  EXPECT_EQ(axis_size_of(axis, 999998), 0.0f);
  EXPECT_EQ(axis_offset_of(axis, 1048576), 500000.0f * 30.0f + 48576.0f * 20.0f);
}

GridAxis frozen_fixture() {
  GridAxis axis = plain_axis(10.0f, 1000);
  axis_set_size(axis, 1, 30.0f);  // frozen entries 0 and 1 end at 40
  return axis;
}

TEST(GridAxis, StepsCountOnlyShownEntriesAndStopAtTheEnds) {
  GridAxis axis = plain_axis(20.0f, 10);
  for (const std::uint32_t hidden : {0u, 3u, 4u, 9u}) axis_hide(axis, hidden);
  struct Case {
    std::uint32_t from;
    std::int64_t steps;
    std::uint32_t reached;
  };
  const Case cases[] = {
      {2, 1, 5},     // over the hidden 3 and 4
      {5, -1, 2},    // and back
      {2, 2, 6},     //
      {1, -1, 1},    // the hidden 0 leaves nothing before 1
      {8, 1, 8},     // nor the hidden 9 after 8
      {8, 5, 8},     //
      {6, -100, 1},  // as far as the first shown entry
      {3, 1, 5},     // from a hidden entry
      {5, 0, 5},     //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(axis_step_shown(axis, c.from, c.steps), c.reached) << c.from << " by " << c.steps;
  }
}

TEST(AxisView, IndexAtAnswersEachPaneOnlyItsOwnEntries) {
  const GridAxis axis = frozen_fixture();
  const AxisView view{axis, 500.0, 100.0, 300.0, 2};
  EXPECT_EQ(axis_view_index_at(view, 100.0f), (std::pair{AxisPane::Frozen, 0u}));
  EXPECT_EQ(axis_view_index_at(view, 139.5f), (std::pair{AxisPane::Frozen, 1u}));
  // Right of the boundary (140): content 500 + 40 = 540 → entry 52.
  EXPECT_EQ(axis_view_index_at(view, 140.0f), (std::pair{AxisPane::Scrolling, 52u}));
  EXPECT_EQ(axis_view_index_at(view, 99.9f), std::nullopt);
  EXPECT_EQ(axis_view_index_at(view, 300.0f), std::nullopt);
  EXPECT_EQ(axis_view_index_at(view, std::nanf("")), std::nullopt);
  // Without scroll the scrolling pane starts with the first unfrozen entry.
  const AxisView still{axis, 0.0, 100.0, 300.0, 2};
  EXPECT_EQ(axis_view_index_at(still, 140.0f), (std::pair{AxisPane::Scrolling, 2u}));
}

TEST(AxisView, ClampAndReveal) {
  const GridAxis axis = frozen_fixture();         // T = 40 + 998 × 10 = 10020
  const AxisView view{axis, 0.0, 0.0, 240.0, 2};  // F 40, P 200
  EXPECT_EQ(axis_view_clamp_scroll(view, -5.0), 0.0f);
  EXPECT_EQ(axis_view_clamp_scroll(view, 1e9), 10020.0f - 40.0f - 200.0f);
  EXPECT_TRUE(std::isnan(axis_view_clamp_scroll(view, std::nan(""))));
  // Entry 30 ends at 330: its end is brought to the pane's end.
  EXPECT_EQ(axis_view_reveal(view, 30), 330.0f - 240.0f);
  // An entry above the pane: its start meets the frozen boundary.
  const AxisView scrolled{axis, 500.0, 0.0, 240.0, 2};
  EXPECT_EQ(axis_view_reveal(scrolled, 10), 120.0f - 40.0f);
  // Frozen entries leave the clamped scroll alone.
  EXPECT_EQ(axis_view_reveal(scrolled, 1), 500.0f);
  // Content shorter than the pane clamps everything to 0.
  const GridAxis short_axis = plain_axis(10.0f, 5);
  const AxisView wide{short_axis, 30.0, 0.0, 500.0, 0};
  EXPECT_EQ(axis_view_clamp_scroll(wide, 30.0), 0.0f);
}

TEST(AxisView, RevealOfAnEntryLongerThanThePaneAlignsItsStart) {
  GridAxis axis = plain_axis(10.0f, 100);
  axis_set_size(axis, 20, 500.0f);
  const AxisView view{axis, 0.0, 0.0, 100.0, 0};
  EXPECT_EQ(axis_view_reveal(view, 20), 200.0f);
}

TEST(AxisView, SpansClipToTheirPane) {
  const GridAxis axis = frozen_fixture();
  // Scroll 5: entry 2 (content 40..50) shows at 35..45, half under the frozen pane.
  const AxisView view{axis, 5.0, 0.0, 200.0, 2};
  EXPECT_EQ(axis_view_span(view, 2), (AxisSpan{40.0f, 45.0f}));
  EXPECT_EQ(axis_view_extent(view, 2), (AxisSpan{35.0f, 45.0f}));
  EXPECT_EQ(axis_view_span(view, 1), (AxisSpan{10.0f, 40.0f}));
  EXPECT_EQ(axis_view_frozen_edge(view), 40.0f);
  // A range from a frozen entry into the scrolling pane.
  EXPECT_EQ(axis_view_range_span(view, 1, 3), (AxisSpan{10.0f, 55.0f}));
  EXPECT_EQ(axis_view_range_extent(view, 1, 3), (AxisSpan{10.0f, 55.0f}));
  // Scrolled far: the range's scrolling part is gone but the frozen part stays.
  const AxisView far{axis, 5000.0, 0.0, 200.0, 2};
  EXPECT_EQ(axis_view_range_span(far, 1, 3), (AxisSpan{10.0f, 40.0f}));
  EXPECT_EQ(axis_view_span(far, 3), std::nullopt);
  EXPECT_EQ(axis_view_extent(far, 3), std::nullopt);
  EXPECT_EQ(axis_view_range_span(view, 3, 2), std::nullopt);
  EXPECT_EQ(axis_view_span(view, 1000), std::nullopt);
}

TEST(AxisView, SpansRoundOutwardsToCoverTheExactInterval) {
  const GridAxis axis = plain_axis(10.0f, 100);
  const AxisView view{axis, 0.0, 0.1, 500.0, 0};
  const auto span = axis_view_span(view, 3);
  ASSERT_TRUE(span);
  EXPECT_LE(static_cast<double>(span->first), 0.1 + 30.0);
  EXPECT_GE(static_cast<double>(span->second), 0.1 + 40.0);
  // ... and as tightly as f32 allows.
  EXPECT_GT(static_cast<double>(std::nextafter(span->first, 1e9f)), 0.1 + 30.0);
  EXPECT_LT(static_cast<double>(std::nextafter(span->second, 0.0f)), 0.1 + 40.0);
}

TEST(AxisView, VisibleRangesAndMetrics) {
  GridAxis axis = frozen_fixture();
  axis_hide(axis, 55);
  const AxisView view{axis, 100.0, 0.0, 240.0, 2};
  const AxisVisible visible = axis_view_visible(view);
  EXPECT_EQ(visible, (AxisVisible{0, 2, 12, 32}));
  const auto indices = axis_visible_indices(view);
  ASSERT_EQ(indices.size(), 22u);
  EXPECT_EQ(indices[0], 0u);
  EXPECT_EQ(indices[2], 12u);
  const AxisMetrics metrics = axis_view_metrics(view);
  EXPECT_EQ(metrics.frozen_extent, 40.0f);
  EXPECT_EQ(metrics.pane_length, 200.0f);
  EXPECT_EQ(metrics.scroll_length, 10010.0f - 40.0f);
  // No frozen entries: the frozen range is empty.
  const AxisView open{axis, 0.0, 0.0, 100.0, 0};
  EXPECT_EQ(axis_view_visible(open), (AxisVisible{0, 0, 0, 8}));
  // A hidden entry inside the visible block is left out.
  const AxisView over_hidden{axis, 480.0, 0.0, 240.0, 2};
  for (const std::uint32_t i : axis_visible_indices(over_hidden)) EXPECT_NE(i, 55u);
}

TEST(AxisView, RangeBetweenEdges) {
  const GridAxis axis = plain_axis(10.0f, 10);
  EXPECT_EQ(axis_range_between(axis, 0, 5.0, 5.0), (std::pair{0u, 0u}));
  EXPECT_EQ(axis_range_between(axis, 0, 100.0, 200.0), (std::pair{0u, 0u}));
  EXPECT_EQ(axis_range_between(axis, 0, -10.0, 20.0), (std::pair{0u, 2u}));
  EXPECT_EQ(axis_range_between(axis, 0, 5.0, 20.5), (std::pair{0u, 3u}));
  EXPECT_EQ(axis_range_between(axis, 4, 5.0, 500.0), (std::pair{4u, 10u}));
  EXPECT_EQ(axis_range_between(axis, 0, std::nan(""), 15.0), (std::pair{0u, 2u}));
}

}  // namespace
}  // namespace dozu_du

/*
 * Checks nearest-neighbour scaling from its parts up: the table that maps destination positions to
 * source positions, the split of rows into bands for threads, and then whole images. The image
 * test takes its expected values from nearest_index_table, so it relies on the table tests for
 * their correctness. Source pixels carry their own coordinates, which turns a copy from the wrong
 * place into a wrong number.
 */
#include "viewer/present/fast_scale.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::present {
namespace {

struct IndexCase {
  const char* name;
  std::uint32_t source;
  std::uint32_t destination;
  std::vector<std::uint32_t> expected;
};

TEST(NearestIndexTable, SamplesTheCentreOfEachDestinationPixel) {
  // Position d reads source (2d + 1) * source / (2 * destination), rounded down. For three to two
  // that is 3 / 4 = 0 and 9 / 4 = 2; for five to one, 5 / 2 = 2.
  const std::vector<IndexCase> cases = {
      {"doubling repeats each source", 2, 4, {0, 0, 1, 1}},
      {"halving takes the later of each pair", 4, 2, {1, 3}},
      {"same size is the identity", 3, 3, {0, 1, 2}},
      {"one source pixel everywhere", 1, 3, {0, 0, 0}},
      {"shrink to one takes the middle", 5, 1, {2}},
      {"three to two", 3, 2, {0, 2}},
  };
  for (const IndexCase& c : cases) {
    EXPECT_EQ(nearest_index_table(c.source, c.destination), c.expected) << c.name;
  }
}

TEST(NearestIndexTable, LargeSizesStayInsideTheSource) {
  // The products overflow 32 bits; the table must neither wrap nor step past the end.
  const std::vector<std::uint32_t> table = nearest_index_table(100000, 70000);
  // The last position works out as 139999 * 100000 / 140000, which rounds down to 99999; the
  // product is about 14 thousand million.
  EXPECT_EQ(table.front(), 0u);
  EXPECT_EQ(table.back(), 99999u);
  // A product that wrapped in the middle of the table would show as a step backwards, which the
  // two ends alone would miss.
  for (std::size_t i = 1; i < table.size(); ++i) ASSERT_LE(table[i - 1], table[i]);
}

struct BandCase {
  const char* name;
  std::uint32_t rows;
  unsigned threads;
  std::vector<RowBand> expected;
};

TEST(ScaleBands, SplitsTallImagesOverAtMostEightThreads) {
  // A band is a first row and a row count. Bands take the rounded-up share and the last one the
  // rest: 100 rows on 8 threads give 13 each, seven of them reach row 91, and 9 remain. Below 64
  // rows, or with a thread count of 0 or 1, there is a single band.
  const std::vector<BandCase> cases = {
      {"63 rows stay on one thread", 63, 8, {{0, 63}}},
      {"64 rows split", 64, 8, {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 8}, {40, 8}, {48, 8}, {56, 8}}},
      {"100 rows on 8 threads: seven of 13 and one of 9",
       100,
       8,
       {{0, 13}, {13, 13}, {26, 13}, {39, 13}, {52, 13}, {65, 13}, {78, 13}, {91, 9}}},
      {"more than 8 threads count as 8",
       64,
       32,
       {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 8}, {40, 8}, {48, 8}, {56, 8}}},
      {"one thread", 500, 1, {{0, 500}}},
      {"unknown thread count", 500, 0, {{0, 500}}},
      {"two threads", 65, 2, {{0, 33}, {33, 32}}},
  };
  for (const BandCase& c : cases) {
    EXPECT_EQ(scale_bands(c.rows, c.threads), c.expected) << c.name;
  }
}

// A source whose every pixel names its own column and row.
std::vector<std::uint8_t> labelled_image(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Coordinates are stored in one byte, so labels stay unique up to 256 pixels a side. The
      // constant 7 and 255 show that the other two channels are carried along.
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  return pixels;
}

TEST(ScaleImageNearest, EveryBandIsFilledFromTheTables) {
  const std::vector<std::uint8_t> source = labelled_image(40, 50);
  // The 130 rows divide evenly for neither 3 threads (44, 44, 42) nor 8 (seven of 17 and one of
  // 11), so a short last band is covered too.
  for (const unsigned threads : {0u, 1u, 3u, 8u}) {
    const std::vector<std::uint8_t> out = scale_image_nearest(source, 40, 50, 90, 130, threads);
    ASSERT_EQ(out.size(), std::size_t{90} * 130 * 4);
    const std::vector<std::uint32_t> xs = nearest_index_table(40, 90);
    const std::vector<std::uint32_t> ys = nearest_index_table(50, 130);
    for (std::uint32_t y = 0; y < 130; ++y) {
      for (std::uint32_t x = 0; x < 90; ++x) {
        const std::uint8_t* p = &out[(std::size_t{y} * 90 + x) * 4];
        ASSERT_EQ(p[0], xs[x]) << "threads " << threads << " at " << x << "," << y;
        ASSERT_EQ(p[1], ys[y]) << "threads " << threads << " at " << x << "," << y;
        ASSERT_EQ(p[2], 7);
        ASSERT_EQ(p[3], 255);
      }
    }
  }
}

TEST(ScaleImageNearest, FastScaleRowsWritesOnlyItsBand) {
  const std::vector<std::uint8_t> source = labelled_image(4, 4);
  // The filler byte 0xEE occurs nowhere in the source, whose labels run from 0 to 3, so a byte
  // that still holds it was not written.
  std::vector<std::uint8_t> out(4 * 4 * 4, 0xEE);
  const std::vector<std::uint32_t> x_index = {3, 2, 1, 0};
  const std::vector<std::uint32_t> y_index = {1, 2};
  // Rows 1 and 2 of the destination only.
  fast_scale_rows(out.data() + 16, 2, y_index, x_index, source.data(), 16, 16);
  // A row is 4 pixels of 4 bytes: bytes 0 to 15 are row 0 and 48 to 63 are row 3.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0xEE) << "row 0 untouched";
  for (std::size_t i = 48; i < 64; ++i) EXPECT_EQ(out[i], 0xEE) << "row 3 untouched";
  EXPECT_EQ(out[16], 3);  // mirrored columns
  EXPECT_EQ(out[17], 1);
  // Byte 32 starts row 2 and 12 more lead to its last pixel, which reads source column 0 of source
  // row 2.
  EXPECT_EQ(out[32 + 12], 0);
  EXPECT_EQ(out[32 + 13], 2);
}

}  // namespace
}  // namespace viewer::present

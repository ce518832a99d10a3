/*
 * Checks the scanner that reads one cell reference from narrow or wide text. A table of texts goes
 * through scan_a1_cell, and each result is compared whole, no match being nullopt. The second test
 * covers start offsets and a1_column, which accepts column letters alone.
 */
#include "velm_base/a1.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using velm_base::A1Cell;
using velm_base::scan_a1_cell;

TEST(A1, ReadsReferencesInsideTheGrid) {
  struct Case {
    std::string_view text;
    std::optional<A1Cell> cell;
  };
  // Column and row count from zero, then come the two dollar flags and the index just past the
  // reference. XFD is 24*676 + 6*26 + 4 = 16384, hence column 16383.
  const Case cases[] = {
      {"A1", A1Cell{0, 0, false, false, 2}},
      {"b7", A1Cell{1, 6, false, false, 2}},
      {"$B$7", A1Cell{1, 6, true, true, 4}},
      {"B$7", A1Cell{1, 6, false, true, 3}},
      {"$XFD1048576", A1Cell{16383, 1048575, true, false, 11}},
      {"A01", A1Cell{0, 0, false, false, 3}},
      {"A1:B2", A1Cell{0, 0, false, false, 2}},  // the caller judges what follows
      {"A1B", A1Cell{0, 0, false, false, 2}},
      {"XFE1", std::nullopt},  // past the last column
      {"ABCD1", std::nullopt},
      {"A1048577", std::nullopt},  // past the last row
      {"A99999999999999999999999", std::nullopt},
      {"A0", std::nullopt},
      {"A", std::nullopt},
      {"1", std::nullopt},
      {"$", std::nullopt},
      {"A$", std::nullopt},
      {"$$A1", std::nullopt},
      {"A$$1", std::nullopt},
      {"", std::nullopt},
      {"\xC3\x81"
       "1",
       std::nullopt},  // a letter beyond ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(scan_a1_cell(c.text), c.cell) << c.text;
}

TEST(A1, ScansFromAPlaceInWideText) {
  const std::u32string text = U"=SUM(é$C$3)";
  // The end is an index into the whole text: $C$3 fills places 6 to 9, so it is 10, not the length
  // 4.
  EXPECT_EQ(scan_a1_cell(std::u32string_view(text), 6), (A1Cell{2, 2, true, true, 10}));
  EXPECT_EQ(scan_a1_cell(std::u32string_view(text), 5), std::nullopt);
  EXPECT_EQ(scan_a1_cell(std::u32string_view(text), 40), std::nullopt);
  EXPECT_EQ(velm_base::a1_column(std::u32string_view(U"xfd")), 16383u);
  EXPECT_EQ(velm_base::a1_column(std::string_view("AA")), 26u);
  EXPECT_EQ(velm_base::a1_column(std::string_view("A1")), std::nullopt);
}

}  // namespace

/*
 * Every test but the last drains a pull-style sequence until it returns an empty optional, then
 * compares what came out with a literal list. Because empty means the end, input that a sequence
 * rejects has to be passed over inside the call; returning empty for it would cut the loop short.
 * The last test looks cells up by column and row instead.
 */
#include "viewer/shell/sequences.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace viewer::shell {
namespace {

TEST(Sequences, JsonLinesSkipWhatDoesNotParse) {
  JsonLines lines("{\"a\":1}\r\n\nnot json\n[1,2]");
  std::vector<nlohmann::json> values;
  while (auto value = lines.parse_json_lines()) values.push_back(*value);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], nlohmann::json({{"a", 1}}));
  EXPECT_EQ(values[1], nlohmann::json::array({1, 2}));
}

TEST(Sequences, LineIntegersTakeOnlyWholeUnsignedLines) {
  struct IntegerCase {
    const char* text;
    std::vector<std::uint64_t> expected;
  };
  // 18446744073709551616 is 2^64, one more than std::uint64_t holds, so it is skipped, while 2^64
  // - 1 in the next case is kept. One leading plus is taken; a minus, a second plus or a space
  // drops the line.
  const std::vector<IntegerCase> cases = {
      {"+7\n-3\n\n12a\n18446744073709551616\n42", {7, 42}},
      {"18446744073709551615\r\n+\n0", {18446744073709551615ULL, 0}},
      {"", {}},
      {"5\n", {5}},
      {" 5\n5 \n++5", {}},
  };
  for (const IntegerCase& c : cases) {
    LineIntegers integers(c.text);
    std::vector<std::uint64_t> got;
    while (auto value = integers.next_line_integer()) got.push_back(*value);
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(Sequences, NamedValuesInTheOrderAsked) {
  const std::map<std::string, std::string> values = {{"a", "first"}, {"b", "second"}};
  // x has no value and is passed over; b comes first because names, not the sorted map, sets the
  // order.
  const std::vector<std::string> names = {"b", "x", "a"};
  NamedValues named(names, values);
  std::vector<std::pair<std::string, std::string>> got;
  while (auto pair = named.collect_named_values()) got.push_back(*pair);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"b", "second"}, {"a", "first"}}));
}

TEST(Sequences, StyledSegmentsLanguagesOutermost) {
  const std::vector<SweepLanguage> languages = {SweepLanguage::Vi, SweepLanguage::En};
  const std::vector<NamedUiState> states = {{"home", 1, 10}, {"menu", 2, 20}};
  StyledSegments segments(languages, states);
  std::vector<std::string> labels;
  while (auto segment = segments.next_styled_segment()) labels.push_back(segment->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"home/Vi", "menu/Vi", "home/En", "menu/En"}));
  StyledSegments none(languages, {});
  EXPECT_FALSE(none.next_styled_segment().has_value());
}

TEST(GridCellSource, TableRowsAndNoBorders) {
  const GridCell a{"A1", "", {1}, 0, 0};
  const GridCell b{"B1", "x", {}, 2, 1};
  // Column comes before row, so (1, 0) is the second cell of the first row.
  const TableCellSource source({{a, b}, {a}});
  EXPECT_EQ(source.cell_display(1, 0), b);
  EXPECT_EQ(source.cell_display(0, 1), a);
  EXPECT_FALSE(source.cell_display(1, 1).has_value()) << "past the end of a short row";
  EXPECT_FALSE(source.cell_display(0, 2).has_value()) << "past the last row";
  EXPECT_FALSE(source.cell_borders(0, 0).has_value());
}

}  // namespace
}  // namespace viewer::shell

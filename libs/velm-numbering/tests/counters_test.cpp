// List counters and the level indentation of numbered paragraphs, over
// definitions and states built by hand.

#include <gtest/gtest.h>
#include <velm_style/style_sheet.hpp>

#include "velm_numbering/state.hpp"

namespace velm_numbering {
namespace {

// Fills all levels with default definitions: they start at 1 and carry no restart rule, which the
// expected labels below rely on.
NumLevels decimal_levels() {
  NumLevels levels;
  for (auto& level : levels) level = NumLevel{};
  return levels;
}

// Counters of one list after each paragraph, written "1", "1.1", "2.3"
// (levels up to the paragraph's own).
std::vector<std::string> count(ListCounters& counters, const NumberingDefs& defs, std::uint64_t num_id,
                               std::initializer_list<std::uint8_t> ilvls) {
  std::vector<std::string> out;
  for (const auto ilvl : ilvls) {
    const auto values = advance_list_counter(counters, defs, num_id, ilvl);
    std::string text;
    // The cap at 8 matches the clamp in advance_list_counter and keeps the index inside the table.
    for (std::size_t i = 0; i <= std::min<std::size_t>(ilvl, 8); ++i) {
      if (i) text += '.';
      text += std::to_string(values[i]);
    }
    out.push_back(text);
  }
  return out;
}

TEST(ListCounters, DeeperLevelsRestartUnlessTheirRuleKeepsThem) {
  NumberingDefs defs{{1, decimal_levels()}};
  ListCounters counters;
  // The second level-0 paragraph clears level 1, which had reached 2, so the last label is 2.1 and
  // not 2.3.
  EXPECT_EQ(count(counters, defs, 1, {0, 1, 1, 0, 1}),
            (std::vector<std::string>{"1", "1.1", "1.2", "2", "2.1"}));

  defs[1][1]->restart = 0;  // never restarts
  // Without this the new sequence would go on from the 2.1 left by the one above.
  counters.clear();
  // Advancing level 0 tests 0 <= 0 and keeps level 1 at 2, so its next paragraph makes 2.3.
  EXPECT_EQ(count(counters, defs, 1, {0, 1, 1, 0, 1}),
            (std::vector<std::string>{"1", "1.1", "1.2", "2", "2.3"}));

  // Restart 1 on level 2: only level-0 paragraphs (level number 1) clear it.
  defs = {{1, decimal_levels()}};
  defs[1][2]->restart = 1;
  counters.clear();
  // Level 1 going to 1.2 keeps level 2 (1 <= 1), which moves on to 1.2.2; level 0 going to 2
  // clears it (1 <= 0 fails), giving 2.1.1.
  EXPECT_EQ(count(counters, defs, 1, {0, 1, 2, 1, 2, 0, 1, 2}),
            (std::vector<std::string>{"1", "1.1", "1.1.1", "1.2", "1.2.2", "2", "2.1", "2.1.1"}));
}

TEST(ListCounters, InstancesCountApartAndStartValuesApply) {
  NumberingDefs defs{
      {1, decimal_levels()}, {2, decimal_levels()}, {3, decimal_levels()}, {4, decimal_levels()}};
  defs[3][0]->start = 5;
  defs[4][0]->start = 5;
  defs[4][0]->start_override = 3;
  ListCounters counters;
  // Lists 1 and 2 are advanced in turn to show that neither disturbs the other.
  EXPECT_EQ(advance_list_counter(counters, defs, 1, 0)[0], 1u);
  EXPECT_EQ(advance_list_counter(counters, defs, 2, 0)[0], 1u);
  EXPECT_EQ(advance_list_counter(counters, defs, 1, 0)[0], 2u);
  EXPECT_EQ(advance_list_counter(counters, defs, 2, 0)[0], 2u);
  EXPECT_EQ(advance_list_counter(counters, defs, 3, 0)[0], 5u);
  // The override of 3 beats the start of 5, but only for the first paragraph; the next one simply
  // adds 1.
  EXPECT_EQ(advance_list_counter(counters, defs, 4, 0)[0], 3u);
  EXPECT_EQ(advance_list_counter(counters, defs, 4, 0)[0], 4u);

  defs[5] = decimal_levels();
  defs[5][0]->start = 0;
  // A counter standing at 0 is present, unlike an absent one that also reads 0, so the second call
  // increments it to 1 instead of starting again.
  EXPECT_EQ(advance_list_counter(counters, defs, 5, 0)[0], 0u);
  EXPECT_EQ(advance_list_counter(counters, defs, 5, 0)[0], 1u);
}

TEST(ListCounters, SkippedLevelsStayAbsentAndTheTopSaturates) {
  NumberingDefs defs{{1, decimal_levels()}};
  ListCounters counters;
  // The first paragraph sits at level 2, and the levels above it are not filled in: they read 0
  // while level 2 starts at 1.
  const auto first = advance_list_counter(counters, defs, 1, 2);
  EXPECT_EQ(first, (CounterValues{0, 0, 1, 0, 0, 0, 0, 0, 0}));

  // Sets the counter straight to the 32-bit maximum, as counting up to it would take too long.
  counters[1][0] = 4294967295u;
  EXPECT_EQ(advance_list_counter(counters, defs, 1, 0)[0], 4294967295u);
  EXPECT_EQ(advance_list_counter(counters, defs, 1, 0)[0], 4294967295u);

  // An ilvl beyond the table counts as level 8.
  const auto deep = advance_list_counter(counters, defs, 1, 11);
  EXPECT_EQ(deep[8], 1u);
}

TEST(ListCounters, WithoutDefinitionsEveryLevelStartsAtOne) {
  ListCounters counters;
  EXPECT_EQ(count(counters, NumberingDefs{}, 9, {0, 1, 1, 0, 1}),
            (std::vector<std::string>{"1", "1.1", "1.2", "2", "2.1"}));
  // Definitions without this list restart every deeper level, whatever rules
  // other lists have.
  NumberingDefs other{{1, decimal_levels()}};
  // This rule would keep level 1 if list 9 wrongly borrowed it, and the last label would be 2.2.
  other[1][1]->restart = 0;
  counters.clear();
  EXPECT_EQ(count(counters, other, 9, {0, 1, 0, 1}), (std::vector<std::string>{"1", "1.1", "2", "2.1"}));
}

// A hanging value that is not given stays absent, which lets the comparisons tell a replaced level
// from a merged one.
velm_style::PPrLayer indent(float left, std::optional<float> hanging = std::nullopt) {
  velm_style::PPrLayer layer;
  layer.ind_left = left;
  layer.ind_hanging = hanging;
  return layer;
}

// Lists 1 and 2 share abstract definition 10, list 2 overrides its level 0, and list 3 has an
// override but no instance.
NumberingState sample_state() {
  NumberingState state;
  state.instances = {{1, 10}, {2, 10}};
  state.abstract_levels = {{{10, 0}, indent(720, 360)}, {{10, 1}, indent(1440, 360)}};
  state.overrides = {{{2, 0}, indent(100)}, {{3, 0}, indent(50)}};
  return state;
}

TEST(LookupLevelPpr, OverrideThenAbstractLevel) {
  const auto state = sample_state();
  EXPECT_EQ(lookup_level_ppr(state, 1, 1), indent(1440, 360));
  EXPECT_EQ(lookup_level_ppr(state, 2, 0), indent(100));  // replaces whole, no merge
  EXPECT_EQ(lookup_level_ppr(state, 2, 1), indent(1440, 360));
  EXPECT_EQ(lookup_level_ppr(state, 3, 0), indent(50));  // an override without an abstract definition
  // The misses cover different exits: a level the abstract definition lacks, an ilvl above and
  // below the range, a list with neither instance nor override, and a negative list id.
  EXPECT_FALSE(lookup_level_ppr(state, 1, 2));
  EXPECT_FALSE(lookup_level_ppr(state, 1, 11));
  EXPECT_FALSE(lookup_level_ppr(state, 1, -1));
  EXPECT_FALSE(lookup_level_ppr(state, 4, 0));
  EXPECT_FALSE(lookup_level_ppr(state, -1, 0));
}

TEST(ResolvePprWithNumbering, LevelIndentationSitsBetweenStyleAndParagraph) {
  // The style names list 1 without an ilvl, so level 0 is used. Its left indent of 5 competes with
  // the level's 720, while its right indent of 7 has no rival.
  const auto sheet = velm_style::parse_styles(
      R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      R"(<w:style w:type="paragraph" w:styleId="List"><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:ind w:left="5" w:right="7"/></w:pPr></w:style>)"
      R"(</w:styles>)",
      std::nullopt, std::nullopt);
  const auto state = sample_state();

  // The numbering reference comes from the style chain.
  auto result = resolve_ppr_with_numbering(state, sheet, "List", velm_style::PPrLayer{});
  EXPECT_TRUE(result.level_applied);
  EXPECT_EQ(result.ppr.ind_left, 720.0f);
  EXPECT_EQ(result.ppr.ind_hanging, 360.0f);
  // The level sets no right indent, so the style's value shows through.
  EXPECT_EQ(result.ppr.ind_right, 7.0f);

  // The paragraph's own indentation wins over the level's.
  velm_style::PPrLayer own;
  own.ind_left = 300.0f;
  // The ilvl comes from the paragraph and the list id from the style; together they select level
  // 1, whose hanging indent fills what the paragraph leaves unset.
  own.ilvl = 1;
  result = resolve_ppr_with_numbering(state, sheet, "List", own);
  EXPECT_TRUE(result.level_applied);
  EXPECT_EQ(result.ppr.ind_left, 300.0f);
  EXPECT_EQ(result.ppr.ind_hanging, 360.0f);

  // numId 0 means no list; an ilvl beyond 8 finds no level.
  velm_style::PPrLayer off;
  // A direct 0 hides the style's list 1, so the result of the first pass is returned and the
  // style's left indent of 5 stands.
  off.num_id = 0;
  result = resolve_ppr_with_numbering(state, sheet, "List", off);
  EXPECT_FALSE(result.level_applied);
  EXPECT_EQ(result.ppr.ind_left, 5.0f);
  velm_style::PPrLayer too_deep;
  too_deep.ilvl = 11;
  EXPECT_FALSE(resolve_ppr_with_numbering(state, sheet, "List", too_deep).level_applied);
}

}  // namespace
}  // namespace velm_numbering

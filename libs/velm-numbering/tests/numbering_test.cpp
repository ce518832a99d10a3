// Definitions and level indentations read from numbering parts.

#include <algorithm>

#include <gtest/gtest.h>

#include "velm_numbering/defs.hpp"
#include "velm_numbering/format.hpp"
#include "velm_numbering/state.hpp"

namespace velm_numbering {
namespace {

// Supplies the root element and binds the `w` prefix, so the fragments in the tests can use `w:`
// names without declaring the namespace themselves.
std::string numbering_xml(std::string_view children) {
  return std::string(
             R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)") +
         std::string(children) + "</w:numbering>";
}

// Runs both steps, reading the XML and then parsing the part that was read. A fatal gtest
// assertion needs a void function, so a failed read is recorded with EXPECT and the explicit
// return keeps the empty result from being dereferenced. The caller then goes on with an empty
// map.
NumberingDefs defs_of(std::string_view children) {
  auto part = velm_wml::wml_read_numbering(numbering_xml(children));
  EXPECT_TRUE(part.has_value());
  if (!part) return {};
  return parse_numbering(*part);
}

// Definition 0, shared by several tests, which rely on its numbers: level 0 is bold, decimal and
// indented 720/360, level 1 counts in letters from 3 and has no hanging indent or run properties.
// The level 1 line uses the `R"x(` delimiter because its text `%2)` is followed by a quote, which
// would end a plain raw string early.
constexpr const char* kAbstract =
    R"(<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>)"
    R"(<w:lvl w:ilvl="0" w:tplc="04090001"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/>)"
    R"(<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr><w:rPr><w:b/></w:rPr></w:lvl>)"
    R"x(<w:lvl w:ilvl="1"><w:start w:val="3"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%2)"/>)x"
    R"(<w:lvlJc w:val="center"/><w:suff w:val="space"/><w:pPr><w:ind w:left="1440"/></w:pPr></w:lvl></w:abstractNum>)";

TEST(ParseNumbering, LevelsOfAnInstance) {
  const auto defs =
      defs_of(std::string(kAbstract) + R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)");
  ASSERT_EQ(defs.size(), 1u);
  const auto& levels = defs.at(1);
  // Fatal, because both slots are dereferenced below.
  ASSERT_TRUE(levels[0] && levels[1]);
  // The level list has a fixed number of slots; those the definition leaves out stay empty rather
  // than being filled with defaults.
  for (std::size_t i = 2; i < kListLevels; ++i) EXPECT_FALSE(levels[i]) << i;
  EXPECT_EQ(levels[0]->lvl_text, "%1.");
  EXPECT_EQ(levels[0]->num_fmt.kind, NumFmt::Kind::Decimal);
  EXPECT_EQ(levels[0]->indent.ind_left, 720.0f);
  EXPECT_EQ(levels[0]->indent.ind_hanging, 360.0f);
  ASSERT_TRUE(levels[0]->rpr);
  EXPECT_EQ(levels[0]->rpr->b, true);
  // The file's value "left" reads as the direction-neutral Start.
  EXPECT_EQ(levels[0]->jc, LevelJc::Start);
  // Level 0 has no `w:suff`, so this is the default, while level 1 names its suffix.
  EXPECT_EQ(levels[0]->suff, LevelSuffix::Tab);
  // Restart and start override are optional, so an absent element stays distinct from a value of
  // 0.
  EXPECT_FALSE(levels[0]->restart);
  EXPECT_FALSE(levels[0]->start_override);
  EXPECT_EQ(levels[1]->start, 3u);
  EXPECT_EQ(levels[1]->num_fmt.kind, NumFmt::Kind::LowerLetter);
  EXPECT_EQ(levels[1]->jc, LevelJc::Center);
  EXPECT_EQ(levels[1]->suff, LevelSuffix::Space);
  EXPECT_FALSE(levels[1]->rpr);
}

TEST(ParseNumbering, InstancesWithoutDefinitions) {
  // An instance whose abstract definition is missing gets no entry; a
  // definition with no levels gives nine absent levels.
  const auto defs = defs_of(
      R"(<w:abstractNum w:abstractNumId="4"><w:numStyleLink w:val="ListBullets"/></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="9"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="4"/></w:num>)"
      R"(<w:num w:numId=""><w:abstractNumId w:val="4"/></w:num>)");
  EXPECT_FALSE(defs.contains(1));
  ASSERT_TRUE(defs.contains(2));
  EXPECT_TRUE(std::ranges::none_of(defs.at(2), [](const auto& level) { return level.has_value(); }));
  // Of the three instances only 2 is kept: 1 points at the missing definition 9, and the one with
  // an empty numId gets no entry either, although its definition exists.
  EXPECT_EQ(defs.size(), 1u);
  EXPECT_TRUE(defs_of(kAbstract).empty());  // no instances
}

// Three instances share definition 0 and differ only in their overrides, so each result shows
// which fields come from the override and which still come from the definition.
TEST(ParseNumbering, OverridesLayOverTheAbstractLevel) {
  const auto defs = defs_of(
      std::string(kAbstract) +
      R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"/></w:lvlOverride>)"
      R"(<w:lvlOverride w:ilvl="3"><w:startOverride w:val="2"/></w:lvlOverride></w:num>)"
      R"(<w:num w:numId="2"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:numFmt w:val="upperRoman"/></w:lvl>)"
      R"(</w:lvlOverride><w:lvlOverride w:ilvl="1"><w:lvl w:ilvl="1"><w:lvlText/><w:pPr><w:ind w:left="360" w:hanging="360"/></w:pPr>)"
      R"(</w:lvl></w:lvlOverride></w:num>)"
      R"(<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="4"><w:lvl w:ilvl="4"><w:numFmt w:val="bullet"/>)"
      R"(<w:lvlText w:val="o"/></w:lvl></w:lvlOverride></w:num>)");
  const auto& first = defs.at(1);
  // The override is held beside the level's own start instead of replacing it.
  EXPECT_EQ(first[0]->start_override, 5u);
  EXPECT_EQ(first[0]->lvl_text, "%1.");
  EXPECT_FALSE(first[3]);  // a start override alone makes no level

  // An overriding level replaces only the fields it gives. Level 0 names just a number format, so
  // its text, start, indent and bold still come from the definition; level 1 swaps left 1440 for
  // 360, gains a hanging indent and keeps its start of 3.
  const auto& second = defs.at(2);
  EXPECT_EQ(second[0]->num_fmt.kind, NumFmt::Kind::UpperRoman);
  EXPECT_EQ(second[0]->lvl_text, "%1.");
  EXPECT_EQ(second[0]->start, 1u);
  EXPECT_EQ(second[0]->indent.ind_left, 720.0f);
  ASSERT_TRUE(second[0]->rpr);
  EXPECT_EQ(second[0]->rpr->b, true);
  EXPECT_FALSE(second[0]->start_override);
  EXPECT_EQ(second[1]->lvl_text, "");  // an lvlText without val empties the text
  EXPECT_EQ(second[1]->indent.ind_left, 360.0f);
  EXPECT_EQ(second[1]->indent.ind_hanging, 360.0f);
  EXPECT_EQ(second[1]->start, 3u);

  const auto& third = defs.at(3);
  ASSERT_TRUE(third[4]);  // the override's own level exists without an abstract one
  EXPECT_EQ(third[4]->num_fmt.kind, NumFmt::Kind::Bullet);
  EXPECT_EQ(third[4]->indent, velm_style::PPrLayer{});
}

// Each row puts its elements into a single level 0 and compares the parsed fields with an expected
// level, which shows how unusual values are read.
TEST(ParseNumbering, NumberTextsAndValueTables) {
  struct Case {
    const char* children;  // inside the one level
    NumLevel expected;
  };
  // Starts from a default level and applies one change, so a row states only what differs from the
  // defaults.
  const auto with = [](auto change) {
    NumLevel level;
    change(level);
    return level;
  };
  // Out-of-range numbers are not all treated alike: a start of -3 leaves the default, 2500000 is
  // cut to 1000000, and a restart of 12 is cut to 8. A restart that is no number reads as 0, which
  // differs from an absent one. Unknown number formats keep their name under Other, even an empty
  // name. Justification and suffix words must match exactly, so "end" and "Space" leave the
  // defaults.
  const Case cases[] = {
      {R"(<w:start w:val="-3"/>)", NumLevel{}},
      {R"(<w:start w:val="2500000"/>)", with([](NumLevel& l) { l.start = 1000000; })},
      {R"(<w:start w:val="+4"/>)", with([](NumLevel& l) { l.start = 4; })},
      {R"(<w:numFmt w:val="decimalEnclosedCircle"/>)", with([](NumLevel& l) {
         l.num_fmt = NumFmt{NumFmt::Kind::Other, "decimalEnclosedCircle"};
       })},
      {R"(<w:numFmt w:val=""/>)", with([](NumLevel& l) {
         l.num_fmt = NumFmt{NumFmt::Kind::Other, ""};
       })},
      {R"(<w:isLgl w:val="true"/>)", with([](NumLevel& l) { l.is_lgl = true; })},
      {R"(<w:isLgl w:val="1"/>)", with([](NumLevel& l) { l.is_lgl = true; })},
      {R"(<w:isLgl w:val="off"/>)", NumLevel{}},
      {R"(<w:lvlRestart w:val="x"/>)", with([](NumLevel& l) { l.restart = 0; })},
      {R"(<w:lvlRestart w:val="12"/>)", with([](NumLevel& l) { l.restart = 8; })},
      {R"(<w:lvlJc w:val="right"/><w:suff w:val="nothing"/>)", with([](NumLevel& l) {
         l.jc = LevelJc::End;
         l.suff = LevelSuffix::Nothing;
       })},
      {R"(<w:lvlJc w:val="end"/><w:suff w:val="Space"/>)", NumLevel{}},
  };
  for (const auto& c : cases) {
    const auto defs =
        defs_of(std::string(R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0">)") + c.children +
                R"(</w:lvl></w:abstractNum><w:num w:numId="7"><w:abstractNumId w:val="1"/></w:num>)");
    // The `&&` order matters: `at` throws for a missing key, and the level is dereferenced on the
    // next line. The streamed fragment names the row that failed.
    ASSERT_TRUE(defs.contains(7) && defs.at(7)[0]) << c.children;
    const NumLevel& got = *defs.at(7)[0];
    EXPECT_EQ(got.start, c.expected.start) << c.children;
    EXPECT_EQ(got.num_fmt, c.expected.num_fmt) << c.children;
    EXPECT_EQ(got.is_lgl, c.expected.is_lgl) << c.children;
    EXPECT_EQ(got.restart, c.expected.restart) << c.children;
    EXPECT_EQ(got.jc, c.expected.jc) << c.children;
    EXPECT_EQ(got.suff, c.expected.suff) << c.children;
    EXPECT_EQ(got.indent, velm_style::PPrLayer{}) << c.children;
  }
}

// Level 12 lands in the last slot, 8, and the unreadable level "x" lands in slot 0, where the
// later level 0 replaces it. The ids "1" and "+1" are the same key, and numId 4000000000 is cut to
// 2147483647, the largest signed 32-bit value.
TEST(ParseNumbering, SlotsIdentifiersAndRepeats) {
  const auto defs = defs_of(
      R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="12"><w:lvlText w:val="deep"/></w:lvl>)"
      R"(<w:lvl w:ilvl="x"><w:lvlText w:val="first"/></w:lvl><w:lvl w:ilvl="0"><w:lvlText w:val="again"/></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="+1"><w:lvl w:ilvl="2"><w:lvlText w:val="merged"/></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="5"><w:abstractNumId w:val="1"/></w:num>)"
      R"(<w:num w:numId="5"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="9"/></w:lvlOverride></w:num>)"
      R"(<w:num w:numId="4000000000"><w:abstractNumId w:val="1"/></w:num>)");
  const auto& levels = defs.at(5);
  EXPECT_EQ(levels[8]->lvl_text, "deep");
  EXPECT_EQ(levels[0]->lvl_text, "again");   // a repeated ilvl keeps the later level
  EXPECT_EQ(levels[2]->lvl_text, "merged");  // definitions with one key merge
  EXPECT_EQ(levels[0]->start_override, 9u);  // the later instance defines the list
  EXPECT_TRUE(defs.contains(2147483647));
}

// Checks the second view built from the same part, which holds the indentations and the links from
// instances to definitions.
TEST(BuildNumberingState, IndentationMaps) {
  const auto state =
      read_numbering_views(
          numbering_xml(
              std::string(kAbstract) +
              R"(<w:abstractNum w:abstractNumId="6"><w:lvl w:ilvl="0"><w:lvlText w:val="-"/></w:lvl></w:abstractNum>)"
              R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="1"><w:lvl w:ilvl="1"><w:pPr><w:ind w:left="99"/></w:pPr></w:lvl></w:lvlOverride></w:num>)"
              R"(<w:num w:numId="8"><w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:pPr><w:ind w:left="5"/></w:pPr></w:lvl></w:lvlOverride></w:num>)"
              R"(<w:num w:numId="9"><w:abstractNumId w:val="6"/></w:num>)"))
          .state;
  // Instances 1 and 9 are counted; 8 names no definition, so it has no link, yet its override can
  // still be looked up below.
  EXPECT_EQ(state.instances.size(), 2u);
  EXPECT_EQ(state.instances.at(1), 0u);
  EXPECT_EQ(state.abstract_levels.size(), 2u);  // the level without ind has no entry
  ASSERT_TRUE(lookup_level_ppr(state, 1, 0));
  // Instance 1 overrides only level 1, so level 0 is found through its link to definition 0.
  EXPECT_EQ(lookup_level_ppr(state, 1, 0)->ind_left, 720.0f);
  EXPECT_EQ(lookup_level_ppr(state, 1, 1)->ind_left, 99.0f);
  EXPECT_FALSE(lookup_level_ppr(state, 1, 1)->ind_hanging);  // replaced whole, not merged
  EXPECT_EQ(lookup_level_ppr(state, 8, 0)->ind_left, 5.0f);  // stored without an abstract definition
  // Instance 9 is linked to definition 6, but that level has no indentation to return.
  EXPECT_FALSE(lookup_level_ppr(state, 9, 0));
}

// An empty part counts as having no numbering and is silent. Broken XML and well-formed XML with a
// foreign root each report exactly one line, and all three give empty views.
TEST(BuildNumberingState, UnreadablePartGivesEmptyMapsAndOneLine) {
  struct Case {
    std::string bytes;
    std::size_t lines;
  };
  const Case cases[] = {
      {"", 0},
      {"<w:numbering><w:num>", 1},
      {R"(<x:other xmlns:x="urn:x"/>)", 1},
  };
  for (const auto& c : cases) {
    // Capturing has to start before the read and end straight after it, once per case, so that a
    // line is counted for the input that caused it.
    testing::internal::CaptureStderr();
    const auto views = read_numbering_views(c.bytes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(views.state, NumberingState{});
    EXPECT_TRUE(views.defs.empty());
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(err, '\n')), c.lines) << err;
    if (c.lines) {
      EXPECT_NE(err.find("numbering part unreadable"), std::string::npos) << err;
    }
  }
}

// Follows labels through the whole path, from XML to counters to text, with paragraphs of two
// lists interleaved.
TEST(NumberingEndToEnd, TwoInstancesOfOneDefinitionCountApart) {
  const auto views = read_numbering_views(numbering_xml(
      std::string(kAbstract) + R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
                               R"(<w:num w:numId="2"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0">)"
                               R"(<w:startOverride w:val="10"/></w:lvlOverride></w:num>)"));
  // One set of counters serves both lists and carries over between paragraphs, so the calls must
  // follow document order.
  ListCounters counters;
  std::vector<std::string> labels;
  // Pairs of instance id and level, in document order.
  const std::pair<std::uint64_t, std::uint8_t> paragraphs[] = {{1, 0}, {2, 0}, {1, 1}, {1, 1},
                                                               {2, 0}, {1, 0}, {1, 1}};
  for (const auto& [num_id, ilvl] : paragraphs) {
    // Advancing comes first, because rendering takes the values it returns.
    const auto values = advance_list_counter(counters, views.defs, num_id, ilvl);
    const auto text = render_level_text(views.defs, num_id, ilvl, values);
    ASSERT_TRUE(text);
    labels.push_back(text->text);
  }
  // List 1 gives 1 and list 2 starts at its override, 10. Level 1 of list 1 starts at 3, giving c
  // and then d. List 2 goes on to 11 and list 1 to 2, neither disturbed by the other; that new
  // level 0 paragraph resets level 1, so the last label is c again and not e.
  EXPECT_EQ(labels, (std::vector<std::string>{"1.", "10.", "c)", "d)", "11.", "2.", "c)"}));
}

}  // namespace
}  // namespace velm_numbering

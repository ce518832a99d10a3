/*
 * Builds small style sheets from XML and checks what the resolver makes of them: style chains,
 * paragraph properties, run styles and table cell margins. Values pass from the document defaults
 * through a chain ordered root first, then, for paragraphs, through the list level and the direct
 * layer, with the later layer winning. Bold and italic follow their own rule, in which paragraph
 * and character styles can cancel each other. Run resolution also leaves its answers in the
 * sheet's run_style_cache, so the cache tests depend on order: resolve, clear the styles, then
 * resolve again.
 */
#include "velm_style/resolve.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support.hpp"

namespace velm_style {
namespace {

using style_test::parse_w;
using style_test::ppr_of;
using style_test::sheet_of;
using style_test::styles_xml;

// Turns a chain back into ids by comparing addresses, so the pointers from style_chain must point
// into sheet.styles itself; a copied StyleDef would match nothing and silently drop out. The
// chain's order is kept, root first and the requested style last.
std::vector<std::string> chain_ids(const StyleSheet& sheet, std::string_view id) {
  std::vector<std::string> ids;
  for (const StyleDef* style : style_chain(sheet, id)) {
    for (const auto& [key, def] : sheet.styles) {
      if (&def == style) ids.push_back(key);
    }
  }
  return ids;
}

TEST(StyleChain, CyclesAndDanglingBasedOn) {
  const auto sheet = sheet_of(
      R"(<w:style w:styleId="A"><w:basedOn w:val="B"/></w:style><w:style w:styleId="B"><w:basedOn w:val="A"/></w:style>)"
      R"(<w:style w:styleId="C"><w:basedOn w:val="Missing"/></w:style><w:style w:styleId="D"><w:basedOn w:val="C"/></w:style>)"
      R"(<w:style w:styleId="Self"><w:basedOn w:val="Self"/></w:style>)");
  // From A the walk goes to B, meets A again and stops; listed root first, that is B, A. Starting
  // from B gives the same ring the other way round.
  EXPECT_EQ(chain_ids(sheet, "A"), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(chain_ids(sheet, "B"), (std::vector<std::string>{"A", "B"}));
  // A basedOn that names no style ends the walk but keeps what was collected, so C still stands as
  // a root and D can build on it.
  EXPECT_EQ(chain_ids(sheet, "C"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(chain_ids(sheet, "D"), (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(chain_ids(sheet, "Self"), (std::vector<std::string>{"Self"}));
  // With an unknown starting id there is nothing to collect, and the chain is empty rather than an
  // error.
  EXPECT_TRUE(chain_ids(sheet, "Nothing").empty());
}

// Chains longer than real ones: plain, closed into a ring, and a tail that
// runs into a ring halfway; the walk ends at the first style met again.
TEST(StyleChain, LongChainsAndCycles) {
  // Describes styles S0 to S(length-1), where each is based on the next one and last_based_on is
  // the index that the last style points back to.
  struct Case {
    int length;
    int last_based_on;  // -1: the last style is a root
  };
  // {40, 0} closes a full ring, {40, 39} makes the last style its own parent, and {40, 20} sends
  // S39 back to S20, so S0 to S19 form a tail outside the ring.
  const Case cases[] = {{15, -1}, {16, -1}, {17, -1}, {40, -1}, {15, 0},  {16, 0},
                        {17, 0},  {40, 0},  {17, 16}, {40, 20}, {40, 39}, {16, 15}};
  for (const auto& c : cases) {
    std::string xml;
    for (int i = 0; i < c.length; ++i) {
      // Only the last style takes its parent from the case. With length 17 and last_based_on 16,
      // S16 names itself.
      const int parent = i + 1 < c.length ? i + 1 : c.last_based_on;
      xml += fmt::format(R"(<w:style w:styleId="S{}">)", i);
      if (parent >= 0) xml += fmt::format(R"(<w:basedOn w:val="S{}"/>)", parent);
      xml += "</w:style>";
    }
    const auto sheet = sheet_of(xml);
    std::vector<std::string> expected;
    // Wherever the ring closes, the walk from S0 passes each style once before it meets one again,
    // so the expected list is the same for a root and a ring: S(length-1) down to S0.
    for (int i = c.length - 1; i >= 0; --i) expected.push_back(fmt::format("S{}", i));
    EXPECT_EQ(chain_ids(sheet, "S0"), expected) << c.length << " " << c.last_based_on;
  }
}

TEST(ResolvePpr, DefaultsStyleNumberingAndDirectLayers) {
  const auto sheet = sheet_of(
      R"(<w:docDefaults><w:pPrDefault><w:pPr><w:ind w:hanging="360"/><w:spacing w:after="160"/></w:pPr></w:pPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:styleId="Normal" w:default="1"><w:pPr><w:jc w:val="both"/><w:spacing w:line="480" w:lineRule="exact"/></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Child"><w:basedOn w:val="Normal"/><w:pPr><w:ind w:left="100"/></w:pPr></w:style>)");
  // No style id: the default paragraph style applies.
  auto r = resolve_ppr(sheet, std::nullopt, nullptr, nullptr);
  EXPECT_EQ(r.jc, ParaJustify::Both);
  EXPECT_EQ(r.ind_hanging, 360.0f);
  // Normal has a spacing element of its own, but it sets line and rule without after, so the
  // defaults' 160 survives: layers merge field by field, not element by element.
  EXPECT_EQ(r.space_after, 160.0f);
  EXPECT_EQ(r.line, 480.0f);
  EXPECT_EQ(r.line_rule, "exact");

  // An id that names no style: only the defaults and the direct layer.
  const auto direct = ppr_of(R"(<w:ind w:firstLine="720"/><w:spacing w:line="360"/>)");
  r = resolve_ppr(sheet, "Unknown", nullptr, &direct);
  // Normal's "both" is absent here: an unknown id skips the style layer altogether instead of
  // falling back to the default paragraph style.
  EXPECT_EQ(r.jc, ParaJustify::Start);
  EXPECT_EQ(r.ind_first_line, 720.0f);
  EXPECT_EQ(r.ind_hanging, 0.0f);  // first line and hanging travel together
  EXPECT_EQ(r.line, 360.0f);
  EXPECT_FALSE(r.line_rule);  // line and rule travel together

  // The list level's indentation sits between the styles and the paragraph.
  const auto level = ppr_of(R"(<w:ind w:left="720" w:hanging="360"/>)");
  const auto own = ppr_of(R"(<w:ind w:right="50"/>)");
  r = resolve_ppr(sheet, "Child", &level, &own);
  // Three layers meet on the indentation: Child says left 100, the level overrides it with 720,
  // and the paragraph sets just the right side, which leaves the level's left in place.
  EXPECT_EQ(r.ind_left, 720.0f);
  EXPECT_EQ(r.ind_right, 50.0f);
  EXPECT_EQ(r.ind_hanging, 360.0f);
  // Child has no jc, so this value arrives through its basedOn link to Normal.
  EXPECT_EQ(r.jc, ParaJustify::Both);
}

TEST(ResolvePpr, EmptySheetGivesTheDocumentedDefaults) {
  const StyleSheet sheet;
  const auto r = resolve_ppr(sheet, std::nullopt, nullptr, nullptr);
  // The defaults are whatever a fresh ResolvedPPr holds, so a changed initializer there changes
  // how a paragraph without any styling resolves. The checks below pin three of them by value.
  EXPECT_EQ(r, ResolvedPPr{});
  EXPECT_TRUE(r.widow_control);
  EXPECT_FALSE(r.page_break_before);
  EXPECT_FALSE(r.line);
}

TEST(ResolvePpr, TabStopsClearThroughTheChain) {
  // S inherits left 1440 and decimal 5000 from Base, adds center 2880, and clears at 5000.5. That
  // is exactly half a twip from 5000, which is still close enough to remove the stop, so S alone
  // resolves to 1440 and 2880.
  const auto sheet = sheet_of(
      R"(<w:style w:type="paragraph" w:styleId="Base"><w:pPr><w:tabs><w:tab w:val="left" w:pos="1440"/>)"
      R"(<w:tab w:val="decimal" w:pos="5000"/></w:tabs></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="S"><w:basedOn w:val="Base"/><w:pPr><w:tabs><w:tab w:val="center" w:pos="2880"/>)"
      R"(<w:tab w:val="clear" w:pos="5000.5"/></w:tabs></w:pPr></w:style>)");
  // Pairs the paragraph's own tab entries with the stops left after they are applied on top of S.
  struct Case {
    const char* direct;
    std::vector<TabStopDef> expected;
  };
  // In the first case the clear at 1440.3 lies 0.3 from the left stop and removes it, and the new
  // stop at 720 sorts ahead of 2880. Clear entries act on inherited stops and do not appear in the
  // result themselves.
  const Case cases[] = {
      {R"(<w:tabs><w:tab w:val="clear" w:pos="1440.3"/><w:tab w:val="right" w:pos="720"/></w:tabs>)",
       {{"right", std::nullopt, 720.0f}, {"center", std::nullopt, 2880.0f}}},
      // Beyond half a twip a clear entry removes nothing.
      {R"(<w:tabs><w:tab w:val="clear" w:pos="1440.6"/></w:tabs>)",
       {{"left", std::nullopt, 1440.0f}, {"center", std::nullopt, 2880.0f}}},
      // A stop at the same place replaces the inherited one.
      {R"(<w:tabs><w:tab w:val="right" w:pos="2880.2" w:leader="dot"/></w:tabs>)",
       {{"left", std::nullopt, 1440.0f}, {"right", "dot", 2880.2f}}},
      {"", {{"left", std::nullopt, 1440.0f}, {"center", std::nullopt, 2880.0f}}},
  };
  for (const auto& c : cases) {
    const auto direct = ppr_of(c.direct);
    EXPECT_EQ(resolve_ppr(sheet, "S", nullptr, &direct).tabs, c.expected) << c.direct;
  }
}

TEST(ResolvePpr, TabStopsSortStablyByPosition) {
  // The entries are written as 900, -0, -100 and must come out ascending, so negative positions
  // are kept and sorted ahead of zero.
  const auto direct = ppr_of(
      R"(<w:tabs><w:tab w:val="right" w:pos="900"/><w:tab w:val="left" w:pos="-0"/><w:tab w:val="bar" w:pos="-100"/></w:tabs>)");
  const StyleSheet sheet;
  const auto tabs = resolve_ppr(sheet, std::nullopt, nullptr, &direct).tabs;
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].kind, "bar");
  EXPECT_EQ(tabs[1].kind, "left");
  EXPECT_EQ(tabs[2].kind, "right");
}

TEST(ResolvePpr, NoneBordersOverrideAndVanish) {
  const auto sheet = sheet_of(
      R"(<w:style w:type="paragraph" w:styleId="S"><w:pPr><w:pBdr><w:top w:val="single"/><w:bottom w:val="single" w:sz="4"/></w:pBdr></w:pPr></w:style>)");
  const auto direct = ppr_of(R"(<w:pBdr><w:bottom w:val="nil"/></w:pBdr>)");
  // Borders override side by side: the direct layer names just the bottom, so the style's top
  // stays. The nil bottom first replaces the style's single line and is then dropped, which is why
  // the inherited border does not show through again.
  const auto r = resolve_ppr(sheet, "S", nullptr, &direct);
  EXPECT_TRUE(r.borders.top);
  EXPECT_FALSE(r.borders.bottom);
  // A None border with nothing under it also vanishes.
  const auto none_only = ppr_of(R"(<w:pBdr><w:left w:val="none"/></w:pBdr>)");
  EXPECT_FALSE(resolve_ppr(StyleSheet{}, std::nullopt, nullptr, &none_only).borders.any());
}

TEST(ResolveStyle, TogglesCombineAcrossParagraphAndCharacterStyles) {
  // Holds the rPr content placed at each of three levels and the bold value that should result
  // when both styles apply to one run.
  struct Case {
    const char* doc;        // docDefaults rPr content
    const char* paragraph;  // paragraph style rPr content
    const char* character;  // character style rPr content
    bool bold;
  };
  // The rows fit one rule: start from the document default and flip it once for each style type
  // whose value differs from it. In the first row both styles differ from "off", and two flips
  // give false. In {on, off, on} the paragraph style flips to false, while the character style
  // agrees with the default and changes nothing. An absent toggle never flips, and italic does not
  // touch bold.
  const Case cases[] = {
      {"", "<w:b/>", "<w:b/>", false},
      {"", "", "<w:b/>", true},
      {"<w:b/>", "", "<w:b/>", true},
      {"<w:b/>", "<w:b/>", "", true},
      {"<w:b/>", R"(<w:b w:val="0"/>)", "", false},
      {"", "<w:b/>", R"(<w:b w:val="0"/>)", true},
      {"<w:b/>", R"(<w:b w:val="0"/>)", "<w:b/>", false},
      {"", "<w:b/>", "<w:i/>", true},
  };
  for (const auto& c : cases) {
    const auto sheet =
        sheet_of(std::string("<w:docDefaults><w:rPrDefault><w:rPr>") + c.doc +
                 "</w:rPr></w:rPrDefault></w:docDefaults>"
                 R"(<w:style w:type="paragraph" w:styleId="P"><w:rPr>)" +
                 c.paragraph + R"(</w:rPr></w:style><w:style w:type="character" w:styleId="C"><w:rPr>)" +
                 c.character + "</w:rPr></w:style>");
    EXPECT_EQ(resolve_style(sheet, "P", "C").bold, c.bold)
        << c.doc << " | " << c.paragraph << " | " << c.character;
  }
}

TEST(ResolveStyle, ChainsOverrideInOrderAndNearestToggleCounts) {
  velm_dml::ThemeFonts fonts;
  fonts.minor_latin = "Calibri";
  // Calls parse_styles directly because the theme fonts have to be passed in along with the XML;
  // the theme reference in the defaults could not be looked up without them.
  const auto sheet = parse_styles(
      styles_xml(
          R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>)"
          R"(<w:style w:type="paragraph" w:styleId="Normal" w:default="1"><w:rPr><w:color w:val="111111"/></w:rPr></w:style>)"
          R"(<w:style w:type="paragraph" w:styleId="Base"><w:rPr><w:i/><w:sz w:val="40"/></w:rPr></w:style>)"
          R"(<w:style w:type="paragraph" w:styleId="H1"><w:basedOn w:val="Base"/><w:rPr><w:i w:val="0"/><w:color w:val="2222AA"/></w:rPr></w:style>)"
          R"(<w:style w:type="character" w:styleId="Link"><w:rPr><w:u w:val="single"/><w:color w:val="0000FF"/><w:rFonts w:ascii="Mono"/></w:rPr></w:style>)"),
      fonts, std::nullopt);
  const auto plain = resolve_style(sheet, std::nullopt, std::nullopt);
  // The defaults name no font, just the reference minorHAnsi, which is looked up in minor_latin.
  EXPECT_EQ(plain.font_ascii, "Calibri");
  EXPECT_EQ(plain.sz, 22u);
  EXPECT_EQ(plain.color, "111111");  // the default paragraph style

  const auto heading = resolve_style(sheet, "H1", "Link");
  // H1 sets no size, so it takes 40 from Base, which in turn overrides the 22 of the defaults.
  EXPECT_EQ(heading.sz, 40u);
  // Both styles set a color. The character chain is applied after the paragraph chain, so Link's
  // 0000FF beats H1's 2222AA.
  EXPECT_EQ(heading.color, "0000FF");
  EXPECT_EQ(heading.underline, "single");
  EXPECT_EQ(heading.font_ascii, "Mono");
  EXPECT_FALSE(heading.italic);  // H1 turned off what Base turned on

  // A paragraph style id that names no style does not fall back to the default.
  EXPECT_FALSE(resolve_style(sheet, "Nope", std::nullopt).color);
}

TEST(ResolveStyle, SecondCallIsServedFromTheCache) {
  // Left non-const because the styles are erased below while the cache stays filled.
  auto sheet = sheet_of(
      R"(<w:style w:type="paragraph" w:styleId="P"><w:rPr><w:b/><w:sz w:val="30"/></w:rPr></w:style>)");
  const auto first = resolve_style(sheet, "P", std::nullopt);
  EXPECT_EQ(sheet.run_style_cache.size(), 1u);
  // Were the chain walked again, the missing style would change the answer.
  sheet.styles.clear();
  const auto second = resolve_style(sheet, "P", std::nullopt);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second.bold);
  EXPECT_EQ(sheet.run_style_cache.size(), 1u);
  // An empty id is a different key from no id.
  resolve_style(sheet, "", std::nullopt);
  resolve_style(sheet, std::nullopt, "");
  EXPECT_EQ(sheet.run_style_cache.size(), 3u);
}

// Cache keys are pairs: the same id as paragraph style or as character
// style, and two ids swapped, are different entries, and each is found again.
TEST(ResolveStyle, CacheKeepsTheTwoIdsApart) {
  auto sheet = sheet_of(
      R"(<w:style w:type="paragraph" w:styleId="AParagraphStyleWithALongId"><w:rPr><w:b/><w:sz w:val="30"/></w:rPr></w:style>)"
      R"(<w:style w:type="character" w:styleId="Char"><w:rPr><w:b/><w:sz w:val="20"/></w:rPr></w:style>)");
  const std::optional<std::string_view> para = "AParagraphStyleWithALongId";
  const std::optional<std::string_view> chr = "Char";
  // Five distinct pairs from two ids: each id alone in either slot or paired with the other in
  // both orders, leaving out just the character style in the paragraph slot on its own.
  const std::pair<std::optional<std::string_view>, std::optional<std::string_view>> keys[] = {
      {para, std::nullopt}, {std::nullopt, para}, {para, chr}, {chr, para}, {std::nullopt, chr}};
  std::vector<ResolvedRunStyle> first;
  for (const auto& [p, c] : keys) first.push_back(resolve_style(sheet, p, c));
  // Equal to the number of pairs, so no two of them shared an entry; a key that ignored the slot
  // or the order would leave fewer.
  EXPECT_EQ(sheet.run_style_cache.size(), std::size(keys));
  // The character style's chain comes last; bold in both toggles off.
  const std::pair<std::uint32_t, bool> expected[] = {
      {30, true}, {30, true}, {20, false}, {30, false}, {20, true}};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(first[i].sz, expected[i].first) << i;
    EXPECT_EQ(first[i].bold, expected[i].second) << i;
  }
  // Every answer now comes from the cache, whatever the styles say.
  sheet.styles.clear();
  // Asks again in the same order with the map empty; a lookup that missed would resolve without
  // the styles and lose its size and bold.
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(resolve_style(sheet, keys[i].first, keys[i].second), first[i]) << i;
  }
  EXPECT_EQ(sheet.run_style_cache.size(), std::size(keys));
}

TEST(TableStyleCellMargins, DefaultTableStyleThenTheTablesOwn) {
  const auto sheet = sheet_of(
      R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:tblPr><w:tblCellMar><w:left w:w="108" w:type="dxa"/>)"
      R"(<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="Base"><w:tblPr><w:tblCellMar><w:right w:w="150" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
      R"(<w:style w:type="table" w:styleId="Grid"><w:basedOn w:val="Base"/></w:style>)");
  // Grid is not based on TableNormal, yet its left margin of 108 comes from there: the default
  // table style is applied first, then Grid's own chain, where Base replaces the right margin with
  // 150.
  EXPECT_EQ(table_style_cell_margins(sheet, "Grid"), (CellMargins{108.0f, 150.0f}));
  EXPECT_EQ(table_style_cell_margins(sheet, std::nullopt), (CellMargins{108.0f, 108.0f}));
  // With no default table style and an unknown id, the margins keep their initial values.
  EXPECT_EQ(table_style_cell_margins(StyleSheet{}, "Grid"), CellMargins{});
}

}  // namespace
}  // namespace velm_style

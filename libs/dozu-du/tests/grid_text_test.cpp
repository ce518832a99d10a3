#include <gtest/gtest.h>

#include "dozu_du/grid.hpp"
#include "draw_text.hpp"
#include "grid_test_support.hpp"

namespace dozu_du {
namespace {

using testing::MapSource;
using testing::small_sheet;

// With the fixed measure a 12-point character is 8 px wide, a line 19.2 px
// high (ascent 14.4, descent 4.8); the padding is 4 px.
std::vector<std::string> texts(const GridGeometry& g, const MapSource& source) {
  const FixedMeasure measure;
  Frame frame = frame_start(std::nullopt);
  const GridSelection selection{std::nullopt, 100, 100};
  const GridPaintInput input{std::nullopt, source, {},   g,     selection, 30.0f,
                             20.0f,        0.0f,   0.0f, false, false,     false};
  grid_paint(input, frame, {0.0f, 0.0f, 330.0f, 220.0f}, measure);
  std::vector<std::string> out;
  for (const DrawCmd& c : frame.commands) {
    if (const auto* run = std::get_if<cmd::DocText>(&c)) {
      out.push_back(fmt::format("DocText ({:g} {:g}) '{}' {}", run->at.x, run->at.y, run->s,
                                testing::colour_short(run->rgb)));
    }
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(CellText, LeftAlignedTextFlowsOverEmptyNeighbours) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  MapSource source;
  source.put(0, 0, "abcdefghijklmn");  // 112 px
  source.put(3, 0, "x");
  EXPECT_EQ(texts(g, source),
            (Lines{"DocText (34 35.2) 'abcdefghijklmn' none", "DocText (184 35.2) 'x' none"}));
  source.put(1, 0, "y");  // a full neighbour stops the flow: cut inside A1
  EXPECT_EQ(texts(g, source), (Lines{"DocText (34 35.2) 'abcd…' none", "DocText (84 35.2) 'y' none",
                                     "DocText (184 35.2) 'x' none"}));
}

TEST(CellText, AlignmentBandsAndEllipsis) {
  const GridGeometry g = small_sheet(50.0f, 20.0f);
  struct Case {
    HAlign halign;
    std::string text;
    Lines expected;
  };
  const Case cases[] = {
      // A right-aligned number never flows: its leading characters and "…".
      {HAlign::Right, "123456789", {"DocText (36 35.2) '1234…' none"}},
      {HAlign::Right, "12", {"DocText (60 35.2) '12' none"}},
      {HAlign::Center, "abc", {"DocText (43 35.2) 'abc' none"}},
      // A centred line is cut to the cell's band and then fits.
      {HAlign::Center, "abcdefgh", {"DocText (35 35.2) 'abcd…' none"}},
  };
  for (const Case& c : cases) {
    MapSource source;
    source.put(0, 0, c.text, c.halign);
    EXPECT_EQ(texts(g, source), c.expected) << c.text;
  }
  // A one-character text wider than its cell becomes "…".
  GridGeometry narrow = small_sheet(50.0f, 20.0f);
  axis_set_size(narrow.columns, 0, 10.0f);
  MapSource source;
  source.put(0, 0, "W");
  source.put(1, 0, "z");
  EXPECT_EQ(texts(narrow, source), (Lines{"DocText (34 35.2) '…' none", "DocText (44 35.2) 'z' none"}));
}

TEST(CellText, FrozenBoundaryStopsOverflowAndCutEdgesHideText) {
  GridGeometry g = small_sheet(50.0f, 20.0f);
  g.frozen_cols = 1;
  MapSource source;
  source.put(0, 0, "abcdefghijklmn");
  EXPECT_EQ(texts(g, source), (Lines{"DocText (34 35.2) 'abcd…' none"}));
  // Column B scrolled half under the frozen pane: left-aligned and centred
  // texts are hidden, a right-aligned one is shown.
  g.scroll_x = 25.0f;
  for (const HAlign halign : {HAlign::Left, HAlign::Center, HAlign::Right}) {
    MapSource cut;
    cut.put(1, 0, "ab", halign);
    const Lines expected = halign == HAlign::Right ? Lines{"DocText (85 35.2) 'ab' none"} : Lines{};
    EXPECT_EQ(texts(g, cut), expected) << static_cast<int>(halign);
  }
}

TEST(CellText, VerticalPlacementAndLowRows) {
  GridGeometry g = small_sheet(50.0f, 20.0f);
  axis_set_size(g.rows, 0, 12.0f);  // lower than a line: 12 ≥ 0.75 × 16
  axis_set_size(g.rows, 1, 40.0f);  // rows 1 from 32 to 72
  struct Case {
    VAlign valign;
    std::uint32_t row;
    Lines expected;
  };
  const Case cases[] = {
      {VAlign::Bottom, 0, {"DocText (34 27.2) 'a' none"}},  // kept although the row is lower than the line
      {VAlign::Top, 0, {"DocText (34 34.4) 'a' none"}},     // the one line is kept whatever the alignment
      {VAlign::Center, 0, {"DocText (34 30.8) 'a' none"}},
      {VAlign::Top, 1, {"DocText (34 46.4) 'a' none"}},
      {VAlign::Center, 1, {"DocText (34 56.8) 'a' none"}},
      {VAlign::Bottom, 1, {"DocText (34 67.2) 'a' none"}},
  };
  for (const Case& c : cases) {
    MapSource source;
    source.put(0, c.row, "a", HAlign::Left, c.valign);
    EXPECT_EQ(texts(g, source), c.expected) << static_cast<int>(c.valign) << " row " << c.row;
  }
  // A row lower than three quarters of the font's pixel size shows nothing.
  axis_set_size(g.rows, 0, 11.0f);
  MapSource source;
  source.put(0, 0, "a");
  EXPECT_EQ(texts(g, source), Lines{});
}

TEST(CellText, WrappedLinesThatDoNotFitStartAtTheTop) {
  GridGeometry g = small_sheet(50.0f, 40.0f);  // room for 5 characters a line
  MapSource source;
  source.put(0, 0, "aaaa bbbb cccc dddd", HAlign::Left, VAlign::Bottom, true);
  EXPECT_EQ(texts(g, source), (Lines{"DocText (34 34.4) 'aaaa' none", "DocText (34 53.6) 'bbbb' none"}));
}

TEST(CellText, WrapWords) {
  const FixedMeasure m;
  const DocFont font{"Body", 12.0f, false, false, false};
  struct Case {
    std::string text;
    float width;
    Lines expected;
  };
  const Case cases[] = {
      {"a  b", 200.0f, {"a  b"}},  // both spaces kept
      {"  a b", 200.0f, {"a b"}},  // leading spaces vanish
      {"ab cd", 24.0f, {"ab", "cd"}},
      {"", 50.0f, {""}},
      {"a\n", 50.0f, {"a", ""}},
      {"a\n\nb", 50.0f, {"a", "", "b"}},
      {"abcdefghijabcdefghijabcdefghij", 80.0f, {"abcdefghij", "abcdefghij", "abcdefghij"}},
      {"x abcdefghijkl y", 80.0f, {"x", "abcdefghij", "kl y"}},
      {"ab", 5.0f, {"", "a", "b"}},  // a character wider than the width is preceded by an empty line
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width, font, m), c.expected) << c.text;
  std::string many;
  for (int i = 0; i < 600; ++i) many += "p\n";
  const Lines wrapped = wrap_words(many, 50.0f, font, m);
  EXPECT_EQ(wrapped.size(), kMaxWrappedLines);
  EXPECT_EQ(wrapped.back(), "p");
}

TEST(CellText, FitWithEllipsis) {
  const FixedMeasure m;
  const DocFont font{"Body", 12.0f, false, false, false};
  EXPECT_EQ(fit_with_ellipsis("abcdef", 40.0f, font, m), "abcd…");
  EXPECT_EQ(fit_with_ellipsis("abcdef", 39.9f, font, m), "abc…");
  EXPECT_EQ(fit_with_ellipsis("W", 2.0f, font, m), "…");
  EXPECT_EQ(fit_with_ellipsis("ấấấấ", 24.0f, font, m), "ấấ…");  // cut between characters, not bytes
}

}  // namespace
}  // namespace dozu_du

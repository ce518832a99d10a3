// Caret stops and hit tests over line records built by hand, measured with
// an installed face: stop counts, ligatures, soft hyphens, ties, empty
// lines, overlapping lines and pages without lines.

#include <gtest/gtest.h>

#include <string>

#include <velm_base/utf8.hpp>
#include <velm_text/shape.hpp>

#include "layout_fonts_fixture.hpp"
#include "velm_layout/caret.hpp"
#include "velm_layout/hit_test.hpp"

namespace velm_layout {
namespace {

using velm_layout::LineBox;
using velm_layout::RunBox;

struct Faces {
  velm_layout::LayoutFonts fonts = layout_test::system_fonts();
  std::string key;
};

// A face for `family` in the shaping map and its key; empty key when absent.
Faces faces(std::string family) {
  Faces f;
  const auto props = layout_test::request(family);
  if (velm_layout::resolve_font_with_fallback(f.fonts, props) != nullptr)
    f.key = velm_layout::resolved_font_key(f.fonts, props);
  return f;
}

// A run with its text, before it joins a line.
struct TextRun : RunBox {
  std::string text;
};

// A run as line building would measure it in `key`'s face: as wide as
// its shaping (none when the face is unknown).
TextRun run(const Faces& f, const std::string& key, std::string text, float x, std::uint32_t first = 0) {
  TextRun r;
  r.face_key = key;
  r.text = std::move(text);
  r.size_half_pt = 24;
  r.x = x;
  r.first_char = first;
  r.end_char = first + static_cast<std::uint32_t>(velm_base::count_scalars(r.text));
  if (const auto face = f.fonts.shaping_faces.find(key); face != f.fonts.shaping_faces.end())
    r.width = velm_text::shape_run(face->second, r.text, r.size_half_pt, {velm_text::kKernOn}).exact_width;
  return r;
}

LineBox line_of(const std::vector<TextRun>& runs, float top, std::uint64_t page = 0) {
  LineBox line;
  line.page = page;
  line.x0 = 1440;
  line.x1 = 10440;
  line.top = top;
  line.height = 276;
  line.empty_caret_x = 1440;
  if (!runs.empty()) {
    line.first_char = runs.front().first_char;
    line.end_char = runs.back().end_char;
  }
  for (const TextRun& run : runs) line.add_run(run, run.text);
  return line;
}

// The stops of `run` alone on a line.
std::vector<float> caret_stops(const velm_layout::LayoutFonts& fonts, const TextRun& run,
                               CaretShapings* shapings = nullptr) {
  const LineBox line = line_of({run}, 0);
  return velm_layout::caret_stops(fonts, line, line.runs[0], shapings);
}
std::optional<float> caret_stop(const velm_layout::LayoutFonts& fonts, const TextRun& run, std::uint32_t index,
                                CaretShapings* shapings = nullptr) {
  const LineBox line = line_of({run}, 0);
  return velm_layout::caret_stop(fonts, line, line.runs[0], index, shapings);
}

TEST(CaretStops, OneStopPerCaretPositionAndUnknownFacesStayAtTheRunStart) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const auto stops = caret_stops(f.fonts, run(f, f.key, "abc", 100));
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops[0], 100);
  EXPECT_LT(stops[0], stops[1]);
  EXPECT_LT(stops[1], stops[2]);
  EXPECT_LT(stops[2], stops[3]);
  EXPECT_EQ(caret_stops(f.fonts, run(f, f.key, "", 100)), std::vector<float>{100});
  EXPECT_EQ(caret_stops(f.fonts, run(f, "no such face", "abc", 7)), (std::vector<float>{7, 7, 7, 7}));
}

TEST(CaretStops, LigatureCharactersShareTheClusterStart) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const auto& face = f.fonts.shaping_faces.at(f.key);
  const auto shaped = velm_text::shape_run(face, "fi", 24, {});
  if (shaped.glyphs.size() != 1) GTEST_SKIP() << "the installed DejaVu Sans forms no fi ligature";
  const auto stops = caret_stops(f.fonts, run(f, f.key, "fi", 0));
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0], 0);
  EXPECT_EQ(stops[1], 0);
  EXPECT_GT(stops[2], 0);
}

TEST(CaretStops, SoftHyphenMeasuresAsAHyphenAndCountsOnce) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const auto soft = caret_stops(f.fonts, run(f, f.key, "a\u00ADb", 0));
  const auto hard = caret_stops(f.fonts, run(f, f.key, "a-b", 0));
  EXPECT_EQ(soft.size(), 4u);
  EXPECT_EQ(soft, hard);
}

// The shaper hands a right-to-left run back in visual order; every
// character must still get a stop of its own, where the reader sees it
// begin: from the run's right edge leftwards, or a click on the line finds
// the line's first character wherever it lands.
TEST(CaretStops, RightToLeftRunsKeepOneStopPerCharacter) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const auto& face = f.fonts.shaping_faces.at(f.key);
  struct Case {
    const char* text;
    std::size_t chars;
  };
  for (const Case& c : {Case{"\u0642\u0637\u0627\u0639\u0627\u062A.", 7}, Case{"\u05E9\u05DC\u05D5\u05DD", 4},
                        Case{"\u0645\u0646", 2}}) {
    const auto shaped = velm_text::shape_run(face, c.text, 24, {});
    ASSERT_GE(shaped.glyphs.size(), 2u) << c.text;
    ASSERT_GT(shaped.glyphs.front().cluster, shaped.glyphs.back().cluster)
        << c.text << " not shaped right to left";
    LineBox line = line_of({run(f, f.key, c.text, 3000, 474)}, 0);
    const auto stops = velm_layout::caret_stops(f.fonts, line, line.runs[0]);
    ASSERT_EQ(stops.size(), c.chars + 1) << c.text;
    EXPECT_EQ(stops.front(), 3000 + line.runs[0].width) << c.text;
    EXPECT_EQ(stops.back(), 3000) << c.text;
    for (std::size_t i = 1; i < stops.size(); ++i)
      EXPECT_GT(stops[i - 1], stops[i]) << c.text << " stop " << i;
    for (std::uint32_t k = line.first_char; k <= line.end_char; ++k) {
      EXPECT_EQ(char_index_at_x(f.fonts, line, caret_x(f.fonts, line, k)), k) << c.text << " char " << k;
    }
  }
}

// A right-to-left word of three letters between left-to-right words: the
// caret before its first letter stands at that letter's right edge, the
// caret after it at its left edge, and after the last letter at the
// word's left edge; the text around it keeps its stops.
TEST(CaretStops, TheCaretInsideRightToLeftTextStandsAtItsCharactersEdge) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const auto& face = f.fonts.shaping_faces.at(f.key);
  const std::string word = "\u05D0\u05D1\u05D2";  // alef, bet, gimel
  const auto shaped = velm_text::shape_run(face, word, 24, {});
  ASSERT_EQ(shaped.glyphs.size(), 3u);
  ASSERT_GT(shaped.glyphs.front().cluster, shaped.glyphs.back().cluster) << "not shaped right to left";
  // Visual order: gimel, bet, alef from the left.
  const float gimel = static_cast<float>(shaped.glyphs[0].x_advance) * 24 * 10 / face.units_per_em();
  const float bet = static_cast<float>(shaped.glyphs[1].x_advance) * 24 * 10 / face.units_per_em();
  TextRun before = run(f, f.key, "ab ", 1440, 0);
  TextRun hebrew = run(f, f.key, word, before.x + before.width, 3);
  TextRun after = run(f, f.key, " cd", hebrew.x + hebrew.width, 6);
  const LineBox line = line_of({before, hebrew, after}, 0);
  const float left = hebrew.x;
  const float right = hebrew.x + hebrew.width;
  const auto stops = caret_stops(f.fonts, hebrew);
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_NEAR(stops[0], right, 0.5);               // before alef: its right edge
  EXPECT_NEAR(stops[1], left + gimel + bet, 0.5);  // after alef: its left edge
  EXPECT_NEAR(stops[2], left + gimel, 0.5);        // after bet
  EXPECT_NEAR(stops[3], left, 0.5);                // after gimel: the word's left edge
  EXPECT_NEAR(caret_x(f.fonts, line, 4), left + gimel + bet, 0.5);
  EXPECT_EQ(caret_x(f.fonts, line, 1), caret_stops(f.fonts, before)[1]);
  EXPECT_EQ(caret_x(f.fonts, line, 7), caret_stops(f.fonts, after)[1]);
  // A click at the left edge of alef finds the caret after alef.
  EXPECT_EQ(char_index_at_x(f.fonts, line, left + gimel + bet - 1), 4u);
  // A right-to-left run that ends a line: the caret after it at its left edge.
  const LineBox ending = line_of({before, hebrew}, 0);
  EXPECT_NEAR(caret_x(f.fonts, ending, 6), left, 0.5);
}

// A letter followed by a combining mark it has no precomposed form with is one cluster of two glyphs: the
// caret before the letter stays at the run's start, not after the letter.
TEST(CaretStops, ALetterAndItsMarkShareTheClusterStart) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const auto& face = f.fonts.shaping_faces.at(f.key);
  const auto shaped = velm_text::shape_run(face, "x\u0301e", 24, {});
  if (shaped.glyphs.size() != 3) GTEST_SKIP() << "the installed DejaVu Sans composes x and its acute";
  const auto stops = caret_stops(f.fonts, run(f, f.key, "x\u0301e", 500));
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops[0], 500);
  EXPECT_EQ(stops[1], 500);
  EXPECT_GT(stops[2], 500);
  EXPECT_GT(stops[3], stops[2]);
  // Past the run's start too: the mark's stop is its letter's.
  const auto later = caret_stops(f.fonts, run(f, f.key, "ax\u0301e", 500));
  ASSERT_EQ(later.size(), 5u);
  EXPECT_GT(later[1], 500);
  EXPECT_EQ(later[2], later[1]);
  EXPECT_GT(later[3], later[2]);
}

// Runs asked about with a lent `CaretShapings` get the stops a fresh
// shaping gives, whatever the runs asked before: keystrokes into a run,
// the same text at another size, another run between, texts the kept
// shapings share nothing with, ligatures, marks, soft hyphens and a
// right-to-left run.
TEST(CaretStops, LentShapingsGiveTheStopsOfAFreshShaping) {
  struct Ask {
    std::string text;
    std::uint32_t size = 24;
  };
  const std::string line = "The quick brown fox jumps over the lazy dog while the editor keeps";
  std::vector<Ask> asks;
  std::string typed = line;
  for (std::size_t i = 0; i < 12; ++i) {
    typed.insert(10 + i * 3, 1, static_cast<char>('a' + i));  // keystrokes moving along the run
    asks.push_back({typed});
    if (i % 4 == 1) asks.push_back({typed, 32});  // the same text at another size
    if (i % 4 == 2) asks.push_back({"final office fit"});
  }
  typed.erase(5, 4);
  asks.push_back({typed});
  typed.pop_back();  // the run's last character went to the next line
  asks.push_back({typed});
  asks.push_back({typed.substr(0, 20) + "fi" + typed.substr(20)});
  asks.push_back({typed.substr(0, 20) + "x\u0301e" + typed.substr(20)});
  asks.push_back({typed.substr(0, 20) + "a\u00ADb" + typed.substr(20)});
  asks.push_back({"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"});
  asks.push_back({"nothing alike"});
  asks.push_back({typed});
  for (const char* family : {"DejaVu Sans", "Carlito", "Liberation Serif"}) {
    SCOPED_TRACE(family);
    Faces f = faces(family);
    if (f.key.empty()) continue;
    CaretShapings shapings;
    for (std::size_t i = 0; i < asks.size(); ++i) {
      SCOPED_TRACE(i);
      TextRun r = run(f, f.key, asks[i].text, 300);
      r.size_half_pt = asks[i].size;
      EXPECT_EQ(caret_stops(f.fonts, r, &shapings), caret_stops(f.fonts, r));
    }
  }
}

TEST(CaretStops, LentShapingsKeepWhatAKeystrokeLeftAlone) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  CaretShapings shapings;
  std::string text = "The quick brown fox jumps over the lazy dog while the editor keeps every byte";
  TextRun r = run(f, f.key, text, 0);
  caret_stops(f.fonts, r, &shapings);
  EXPECT_EQ(shapings.kept_glyphs(), 0u);
  caret_stops(f.fonts, r, &shapings);  // asked again: nothing shaped
  EXPECT_EQ(shapings.kept_glyphs(), text.size());
  text.insert(40, "x");
  caret_stops(f.fonts, run(f, f.key, text, 0), &shapings);
  EXPECT_GT(shapings.kept_glyphs(), text.size() / 2);
}

// One stop asked alone is the stop all of them give, at every index, for
// runs of one glyph per character, ligatures, marks, soft hyphens, damaged
// bytes, right-to-left text and a face that is not known; past the last
// stop there is none.
TEST(CaretStops, OneStopIsTheOneAllTheStopsGive) {
  const std::vector<std::string> texts = {
      "The quick brown fox",
      "office fit fluffier",
      "x\u0301e a\u0302",
      "co\u00ADop\u00AD",
      "ab\xC3 \xE2\x82z\x80q",
      "\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD",
      "\u0642\u0637\u0627\u0639 \u0627\u062A.",
      "\U0001F600 smile",
      "",
  };
  for (const char* family : {"DejaVu Sans", "Carlito"}) {
    SCOPED_TRACE(family);
    Faces f = faces(family);
    if (f.key.empty()) continue;
    CaretShapings shapings;
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      for (const std::string& key : {f.key, std::string("no such face")}) {
        const TextRun r = run(f, key, text, 1234.5f, 40);
        const std::vector<float> stops = caret_stops(f.fonts, r);
        for (std::uint32_t i = 0; i <= stops.size(); ++i) {
          const std::optional<float> alone = caret_stop(f.fonts, r, i);
          const std::optional<float> lent = caret_stop(f.fonts, r, i, &shapings);
          if (i < stops.size()) {
            EXPECT_EQ(alone, stops[i]) << "stop " << i;
            EXPECT_EQ(lent, stops[i]) << "stop " << i;
          } else {
            EXPECT_FALSE(alone.has_value());
            EXPECT_FALSE(lent.has_value());
          }
        }
      }
    }
  }
}

TEST(CharIndexAtX, NearestStopWithTiesToTheEarlierAndLineEnds) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  const LineBox line = line_of({run(f, f.key, "abcd", 2000, 5)}, 0);
  const auto stops = velm_layout::caret_stops(f.fonts, line, line.runs[0]);
  EXPECT_EQ(char_index_at_x(f.fonts, line, (stops[1] + stops[2]) / 2), 6u);
  EXPECT_EQ(char_index_at_x(f.fonts, line, stops[2] + 0.1f), 7u);
  EXPECT_EQ(char_index_at_x(f.fonts, line, 0), 5u);
  EXPECT_EQ(char_index_at_x(f.fonts, line, 20000), 9u);
  LineBox empty = line_of({}, 0);
  empty.first_char = 12;
  empty.end_char = 12;
  EXPECT_EQ(char_index_at_x(f.fonts, empty, 5000), 12u);
  EXPECT_EQ(caret_x(f.fonts, empty, 12), 1440);
}

TEST(HitTestLines, ContainingLinesRankByCaretThenMiddleThenOrder) {
  Faces f = faces("DejaVu Sans");
  ASSERT_FALSE(f.key.empty()) << "DejaVu Sans is not installed";
  EXPECT_FALSE(hit_test_lines({}, f.fonts, 0, 0, 0).has_value());
  // Two lines over one another: the one with a stop nearer to x wins.
  const LineBox body = line_of({run(f, f.key, "wwww", 1440)}, 1000);
  LineBox box = line_of({run(f, f.key, "iiii", 1440)}, 1000);
  const float x = velm_layout::caret_stops(f.fonts, box, box.runs[0])[2];
  const auto body_key = line_hit_key(f.fonts, x, 1100, body);
  const auto box_key = line_hit_key(f.fonts, x, 1100, box);
  ASSERT_NE(body_key.first, box_key.first);
  const std::size_t nearer = box_key.first < body_key.first ? 1 : 0;
  EXPECT_EQ(hit_test_lines({body, box}, f.fonts, 0, x, 1100), nearer);
  // Same caret distance: the middle nearer to y, then the earlier line.
  LineBox lower = body;
  lower.top = 1100;
  EXPECT_EQ(hit_test_lines({body, lower}, f.fonts, 0, 1440, 1240), 1u);
  EXPECT_EQ(hit_test_lines({body, body}, f.fonts, 0, 1440, 1100), 0u);
}

TEST(HitTestLines, NearestLineOnThePageOrOnTheNearestPage) {
  Faces f = faces("DejaVu Sans");
  const std::vector<LineBox> lines = {line_of({run(f, f.key, "one", 1440)}, 1440, 0),
                                      line_of({run(f, f.key, "two", 1440)}, 1716, 0),
                                      line_of({run(f, f.key, "three", 1440)}, 1440, 2)};
  // Below the last line of page 0, inside the column.
  EXPECT_EQ(hit_test_lines(lines, f.fonts, 0, 3000, 9000), 1u);
  // Page 1 has no lines: pages 0 and 2 are equally far; distances decide, then order.
  EXPECT_EQ(hit_test_lines(lines, f.fonts, 1, 1500, 1500), 0u);
  EXPECT_EQ(hit_test_lines(lines, f.fonts, 5, 1500, 1500), 2u);
  EXPECT_GT(compare_line_distance(1500, 1800, lines[0], lines[1]), 0);
  EXPECT_LT(compare_line_distance(1500, 1450, lines[0], lines[1]), 0);
}

}  // namespace
}  // namespace velm_layout

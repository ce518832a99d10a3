/*
 * Checks how inline items are broken into rows, how floats cut a line into segments, how font
 * metrics become row heights, and how rows are rebuilt after an edit. The row-breaking tests build
 * their frames from widths measured with the same Lines fixture, so an expected break rests on a
 * few twips of slack and not on fixed font advances. They return early through REQUIRE_LINE_FONT
 * when the font is not there, while the band and metric tests work on plain structs and need no
 * font. The edit test at the end compares a resumed building with a fresh one for exact equality,
 * rows and starts alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "line_band.hpp"
#include "line_fixture.hpp"
#include "row_metrics.hpp"
#include "velm_layout/line_reuse.hpp"

namespace {

using namespace velm_layout;
using layout_test::add_text;
using layout_test::frame_of;
using layout_test::Lines;
using layout_test::row_text;
using layout_test::text_items;

// Resolves the face from the same properties and size the fixture uses, which is why callers can
// compare heights exactly. The face pointer is dereferenced unchecked, so call this after
// REQUIRE_LINE_FONT.
float default_line_height(Lines& lines) {
  const auto* face = resolve_font_with_fallback(lines.fonts, layout_test::line_props());
  return font_line_height(*face->face(), layout_test::kLineSize);
}

// A paragraph without items still gets a row: the caret and the paragraph's height need one, and
// its character range is the empty 0 to 0.
TEST(BuildLines, EmptyParagraphGivesOneRowWithTheDefaultMetrics) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const auto rows = lines.build({}, frame_of(5000));
  // ASSERT and not EXPECT, because the lines below index rows[0] and must not run on an empty
  // vector.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].last_row);
  EXPECT_TRUE(rows[0].pieces.empty());
  EXPECT_EQ(rows[0].first_char, 0u);
  EXPECT_EQ(rows[0].end_char, 0u);
  EXPECT_EQ(rows[0].natural_height, default_line_height(lines));
  EXPECT_GT(rows[0].ascent, 0.0f);
  // A row carries a position only when it was moved away from where it would normally follow; no
  // float does that here.
  EXPECT_FALSE(rows[0].position);
}

TEST(BuildLines, WordsWrapAndTrailingSpacesStayOnTheirRow) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float aaa = lines.width_of("aaa");
  const float space = lines.width_of(" ");
  const float bbb = lines.width_of("bbb");
  // Room for "aaa bbb" and half a space: the space after "bbb" runs past.
  const auto rows = lines.build(text_items("aaa bbb ccc"), frame_of(aaa + space + bbb + space / 2));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(row_text(rows[0]), "aaa bbb ");
  EXPECT_TRUE(rows[0].pieces.back().is_space);
  // The trailing space is on the row but not in its content width, so the width ends with "bbb"
  // although the pieces run past the frame.
  EXPECT_FLOAT_EQ(rows[0].content_width, aaa + space + bbb);
  EXPECT_EQ(rows[0].first_char, 0u);
  // Ends are exclusive and count the trailing space: "aaa bbb " is 8 characters, so the next row
  // starts at 8.
  EXPECT_EQ(rows[0].end_char, 8u);
  EXPECT_FALSE(rows[0].last_row);
  EXPECT_EQ(row_text(rows[1]), "ccc");
  EXPECT_EQ(rows[1].first_char, 8u);
  EXPECT_EQ(rows[1].end_char, 11u);
  EXPECT_TRUE(rows[1].last_row);
  // Glyphs sit at their pen positions from the piece start.
  ASSERT_EQ(rows[0].pieces[0].glyphs.size(), 3u);
  EXPECT_EQ(rows[0].pieces[0].glyphs[0].x, 0.0f);
  // Three equal letters put the third at two thirds of the word's width; one twip of tolerance is
  // left for the measured advances.
  EXPECT_NEAR(rows[0].pieces[0].glyphs[2].x, aaa * 2 / 3, 1.0f);
}

TEST(BuildLines, SqueezeAllowanceKeepsAWordOnlyWhenAsked) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float aa = lines.width_of("aa");
  const float space = lines.width_of(" ");
  const float total = 3 * aa + 2 * space;
  // The squeeze allowance is the smaller of a quarter of the two spaces and 0.3455 of one word
  // with its space. With words of 200 and spaces of 100 it is min(50, 103.65) = 50: the total is
  // 800, a frame of 775 needs half the allowance and fits when asked, and a frame of 725 needs one
  // and a half times as much and wraps.
  const float allowance = std::min(0.25f * 2 * space, 0.3455f * (aa + space));
  const auto frame = frame_of(total - allowance / 2);
  EXPECT_EQ(lines.build(text_items("aa aa aa"), frame, true).size(), 1u);
  EXPECT_EQ(lines.build(text_items("aa aa aa"), frame, false).size(), 2u);
  // Past the allowance even a justified paragraph wraps.
  EXPECT_EQ(lines.build(text_items("aa aa aa"), frame_of(total - allowance * 1.5f), true).size(), 2u);
}

TEST(BuildLines, LeadingSpacesStayAloneBeforeAWordThatFitsOnlyAFreshRow) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float wide = lines.width_of("wide");
  // The word alone fits with 10 twips to spare, but three spaces and the word do not. The spaces
  // keep the first row and the word moves on uncut, since a fresh row can hold it whole.
  const auto rows = lines.build(text_items("   wide"), frame_of(wide + 10));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(row_text(rows[0]), "   ");
  // Nothing but trailing space stands on this row, so its content width is zero although it has
  // pieces.
  EXPECT_EQ(rows[0].content_width, 0.0f);
  EXPECT_EQ(row_text(rows[1]), "wide");
  EXPECT_EQ(rows[1].first_char, 3u);
}

TEST(BuildLines, BreaksCloseRowsWithTheirOwnCharacterIndex) {
  REQUIRE_LINE_FONT();
  Lines lines;
  std::vector<InlineItem> items;
  // A break takes one character index of its own: this one is 0, so the text starts at 1 and
  // covers 1 and 2, and the second break is 3.
  items.push_back(InlineLineBreak{0});
  add_text(items, "ab", 1);
  items.push_back(InlineLineBreak{3});
  const auto rows = lines.build(items, frame_of(5000));
  // Two breaks give three rows, as a break at the very end still opens an empty last row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].pieces.empty());
  EXPECT_EQ(rows[0].first_char, 0u);
  // The range stops before the break's own index, and the next row starts after it. Index 0
  // therefore falls between the rows: this one ends at 0 and the next begins at 1.
  EXPECT_EQ(rows[0].end_char, 0u);
  EXPECT_EQ(rows[0].natural_height, default_line_height(lines));
  EXPECT_EQ(rows[1].first_char, 1u);
  EXPECT_EQ(rows[1].end_char, 3u);
  EXPECT_EQ(rows[2].first_char, 4u);
  EXPECT_EQ(rows[2].end_char, 4u);
  EXPECT_TRUE(rows[2].last_row);
  for (const LineRow& row : rows) EXPECT_FALSE(row.page_break_after);
}

TEST(BuildLines, APageBreakMarksOnlyTheRowItEnds) {
  REQUIRE_LINE_FONT();
  Lines lines;
  std::vector<InlineItem> items;
  add_text(items, "ab", 0);
  items.push_back(InlinePageBreak{2});
  const auto rows = lines.build(items, frame_of(5000));
  // Like a line break, a trailing page break leaves an empty row behind it, which becomes the last
  // row and does not carry the mark.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].page_break_after);
  EXPECT_EQ(rows[0].end_char, 2u);
  EXPECT_FALSE(rows[1].page_break_after);
  EXPECT_TRUE(rows[1].pieces.empty());
  EXPECT_TRUE(rows[1].last_row);
}

TEST(BuildLines, AWordMadeOfTwoRunsCanWrapBetweenThem) {
  REQUIRE_LINE_FONT();
  Lines lines;
  std::vector<InlineItem> items;
  std::uint32_t at = add_text(items, "xx foo");
  // The second run follows without a space, so "foobar" reads as one word in two looks. The row
  // may still end at the run boundary, and neither half is cut inside.
  add_text(items, "bar", at, layout_test::line_props(true));
  const float room = lines.width_of("xx") + lines.width_of(" ") + lines.width_of("foo") + 5;
  const auto rows = lines.build(items, frame_of(room));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(row_text(rows[0]), "xx foo");
  EXPECT_EQ(row_text(rows[1]), "bar");
}

TEST(BuildLines, LongWordPiecesFillEachLineWithWholeCharacters) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const std::string word = "abcdefghijklmnopqrstuvwxyz";
  // The two spare twips absorb float rounding and are far too little for a sixth letter.
  const float room = lines.width_of("abcde") + 2;
  const auto rows = lines.build(text_items(word), frame_of(room));
  ASSERT_GE(rows.size(), 5u);
  std::string joined;
  std::uint32_t next = 0;
  for (const LineRow& row : rows) {
    ASSERT_EQ(row.pieces.size(), 1u);
    const RowPiece& piece = row.pieces[0];
    // Each piece must take at least one character, or cutting a word in a very narrow frame would
    // never end.
    EXPECT_GE(piece.end_char, piece.first_char + 1);
    EXPECT_EQ(piece.first_char, next);
    EXPECT_LE(piece.width, room);
    // One glyph for each character holds for this word because none of its neighbouring letters
    // join into a ligature; the test with ligatures and marks further down compares glyphs
    // differently.
    EXPECT_EQ(piece.glyphs.size(), piece.end_char - piece.first_char);
    // Glyph positions restart at zero in each piece, since they are relative to the piece and not
    // to the word.
    EXPECT_EQ(piece.glyphs.front().x, 0.0f);
    next = piece.end_char;
    joined += piece.text;
  }
  EXPECT_EQ(joined, word);
  EXPECT_EQ(rows[0].pieces[0].text, "abcde");
}

TEST(BuildLines, CutCountersCountOnlyWhileTheSwitchIsOn) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float room = lines.width_of("abcde") + 2;
  // The switch and the counters are reached through free functions and not through Lines, so their
  // state outlives a test. The test compares differences from a first reading and leaves the
  // switch off at the end.
  set_cut_counting(false);
  const LongWordCutCounts before = long_word_cut_counts();
  lines.build(text_items("abcdefghijklmnopqrstuvwxyz"), frame_of(room));
  // The word is cut here as well, but with the switch off the counter must stand still.
  EXPECT_EQ(long_word_cut_counts().true_long, before.true_long);
  set_cut_counting(true);
  lines.build(text_items("abcdefghijklmnopqrstuvwxyz"), frame_of(room));
  // A word that moves to a fresh row after leading spaces is not cut.
  lines.build(text_items("  abcd"), frame_of(lines.width_of("abcd") + 2));
  set_cut_counting(false);
  const LongWordCutCounts after = long_word_cut_counts();
  // The environment is read once at start-up, never while layouts run.
  ::setenv("VELM_CUT_DBG", "1", 1);
  lines.build(text_items("abcdefghijklmnopqrstuvwxyz"), frame_of(room));
  ::unsetenv("VELM_CUT_DBG");
  // The build just before this ran with the variable set and the switch off, so an unchanged
  // counter shows that the variable was not read again.
  EXPECT_EQ(long_word_cut_counts().true_long, after.true_long);
  EXPECT_FALSE(cut_counting());
  // The counted build cuts the word into several pieces but adds one: the counter counts cut words
  // and not cuts.
  EXPECT_EQ(after.true_long, before.true_long + 1);
  EXPECT_EQ(after.fits_full_line, before.fits_full_line);
}

TEST(BuildLines, LongWordCutsAfterTheLastDashThatFits) {
  REQUIRE_LINE_FONT();
  Lines lines;
  // Room for eight characters, so a cut by width alone would leave "aa-bb-cc" on the first row.
  // The dash wins and the row ends two characters earlier.
  const float room = lines.width_of("aa-bb-cc") + 2;
  const auto rows = lines.build(text_items("aa-bb-ccccccccc"), frame_of(room));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].pieces[0].text, "aa-bb-");
  // A rest that fits a whole line is not cut again at a dash.
  const auto two = lines.build(text_items("aaaaaa-bb-cc"), frame_of(lines.width_of("aaaaaa-") + 2));
  // After "aaaaaa-" the rest "bb-cc" is five characters and fits the line, so it stays whole
  // although it has a dash inside.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].pieces[0].text, "bb-cc");
}

TEST(BuildLines, LongWordKeepsCombiningMarksWithTheirBase) {
  REQUIRE_LINE_FONT();
  Lines lines;
  RunProps spaced = layout_test::line_props();
  spaced.char_spacing = 60;  // gives the mark a width of its own
  std::vector<InlineItem> items;
  // The mark is two bytes but one character, so four letters and the mark end at character 5. Its
  // 60 twips of spacing fit in the extra 80 of the first frame and not in the extra 20 of the
  // second.
  add_text(items, "qqqq\xCC\x84qqqqqqqq", 0, spaced);
  // Room for the base and its mark's spacing: the mark stays on the line.
  const auto rows = lines.build(items, frame_of(lines.width_of("qqqq", spaced) + 80));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].pieces[0].text, "qqqq\xCC\x84");
  EXPECT_EQ(rows[1].pieces[0].first_char, 5u);
  // Room for the base only: base and mark move on together.
  const auto tight = lines.build(items, frame_of(lines.width_of("qqqq", spaced) + 20));
  ASSERT_GE(tight.size(), 2u);
  // The fourth letter would fit on its own, yet it goes down with its mark: a cut never falls
  // between the two, even when that leaves room unused.
  EXPECT_EQ(tight[0].pieces[0].text, "qqq");
  EXPECT_EQ(tight[1].pieces[0].text.substr(0, 3), "q\xCC\x84");
}

TEST(BuildLines, SoftHyphenIsKeptButIsNoPreferredCut) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float room = lines.width_of("aaaa-bb") + 2;
  // The literal is split because the letters b are hex digits and would otherwise be read as part
  // of the escape before them.
  const auto rows = lines.build(text_items("aaaa\xC2\xAD"
                                           "bbbbbbbbbb"),
                                frame_of(room));
  ASSERT_GE(rows.size(), 2u);
  // The first row is filled up to "bb". Had the soft hyphen counted as a dash, the row would have
  // ended right after it.
  EXPECT_EQ(rows[0].pieces[0].text,
            "aaaa\xC2\xAD"
            "bb");
}

// Long words of several-byte characters, soft hyphens, marks, dashes and
// damaged bytes, with character spacing and scale: the pieces hold the
// word's characters and glyphs in order, each glyph where the whole word
// puts it, and the first piece ends where the room says.
TEST(BuildLines, LongWordPiecesKeepTheWordsGlyphsAndPositions) {
  REQUIRE_LINE_FONT();
  Lines lines;
  // Each case gives a word, the first piece expected from it, and the look it is set in. The room
  // is normally measured from that first piece, so the expectation moves with the font.
  struct Case {
    const char* name;
    std::string word;
    std::string first;  // the first piece: fits the room, with 2 twips to spare
    int spacing = 0;
    int scale = 100;
    const char* room_of = nullptr;  // the room is this text's width and 2 twips when set
  };
  // The ligature case measures its room from "afi-afia", longer than the expected "afi-": the line
  // has room beyond the dash and the cut has to come back to it, with the right glyph count
  // although glyphs and characters do not match one to one.
  const Case cases[] = {
      {"ASCII", "xyzzyxyzzyxyzzyxyzzy", "xyzzyx"},
      {"soft hyphens before wide characters", "x\u00ADy\u00E9\u65E5\u00ADy\u00E9\u65E5x\u65E5\u65E5\u65E5",
       "x\u00ADy\u00E9\u65E5"},
      {"a mark on the last character that fits", "xyzy\u0301xyzxyzxyzxyz", "xyzy\u0301"},
      {"an en dash", "xy\u2013zzzzzzzzzzzzzzzz", "xy\u2013"},
      {"a dash after a ligature", "afi-afiafiafiafiafiafi", "afi-", 0, 100, "afi-afia"},
      {"damaged bytes", "xy\xFFz\x80xyzxyzxyzxyz", "xy\xFFz\x80"},
      {"character spacing", "xyzxyzxyzxyzxyzxyzxyz", "xyzx", 40},
      {"a wider scale", "xyzxyzxyzxyzxyzxyzxyz", "xyzxy", 0, 150},
  };
  for (const Case& c : cases) {
    RunProps props = layout_test::line_props();
    props.char_spacing = c.spacing;
    props.scale = c.scale;
    auto item_of = [&](const std::string& text) {
      std::vector<InlineItem> items;
      // The word goes in as one piece under a single script class, whatever characters it mixes,
      // because the checks below read the whole word from the first piece.
      push_text_piece(props, std::nullopt, items, 0, false, ScriptClass::Other, text);
      return items;
    };
    const float room = lines.width_of(c.room_of != nullptr ? c.room_of : c.first, props) + 2;
    // A frame of ten million twips keeps the word uncut. Its glyphs and positions are the
    // reference for the cut pieces.
    const auto whole = lines.build(item_of(c.word), frame_of(1e7f));
    ASSERT_EQ(whole.size(), 1u) << c.name;
    const RowPiece& all = whole[0].pieces[0];
    const auto rows = lines.build(item_of(c.word), frame_of(room));
    ASSERT_GE(rows.size(), 2u) << c.name;
    EXPECT_EQ(rows[0].pieces[0].text, c.first) << c.name;
    // The first piece holds its own characters' glyphs, not one more.
    const auto first_alone = lines.build(item_of(c.first), frame_of(1e7f));
    EXPECT_EQ(rows[0].pieces[0].glyphs.size(), first_alone[0].pieces[0].glyphs.size()) << c.name;
    std::string joined;
    std::uint32_t next_char = 0;
    // Glyphs are counted apart from characters, since ligatures, marks and damaged bytes can make
    // the two counts differ.
    std::size_t next_glyph = 0;
    float widths = 0;
    for (const LineRow& row : rows) {
      ASSERT_EQ(row.pieces.size(), 1u) << c.name;
      const RowPiece& piece = row.pieces[0];
      EXPECT_EQ(piece.first_char, next_char) << c.name;
      // Stops the case before the loop below can index past the end of the whole word's glyphs.
      ASSERT_LE(next_glyph + piece.glyphs.size(), all.glyphs.size()) << c.name;
      for (std::size_t g = 0; g < piece.glyphs.size(); ++g) {
        const PieceGlyph& in_word = all.glyphs[next_glyph + g];
        EXPECT_EQ(piece.glyphs[g].glyph_id, in_word.glyph_id) << c.name;
        // A glyph's place in its piece plus the widths of the earlier pieces must give its place
        // in the whole word; the tolerance covers the rounding of the float sum.
        EXPECT_NEAR(piece.glyphs[g].x + widths, in_word.x, 0.01f) << c.name;
      }
      joined += piece.text;
      next_char = piece.end_char;
      next_glyph += piece.glyphs.size();
      widths += piece.width;
    }
    EXPECT_EQ(joined, c.word) << c.name;
    // The totals catch a lost tail, which the loop over existing pieces would not notice.
    EXPECT_EQ(next_char, all.end_char) << c.name;
    EXPECT_EQ(next_glyph, all.glyphs.size()) << c.name;
    EXPECT_NEAR(widths, all.width, 0.01f) << c.name;
  }
}

TEST(BuildLines, FirstLongWordPieceFillsWhatIsLeftAfterSpaces) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float room = lines.width_of("abcdefgh") + 2;
  // Two spaces, then a word wider than the whole line.
  const auto rows = lines.build(text_items("  abcdefghijklmnopqrstuvwxyz"), frame_of(room));
  ASSERT_GE(rows.size(), 2u);
  ASSERT_EQ(rows[0].pieces.size(), 2u);
  EXPECT_LE(rows[0].content_width, room);
  // The spaces use up part of the first row, so its piece of the word is shorter than the one on
  // the full row below. The word starts beside the spaces and does not move down, because no row
  // could hold it whole.
  EXPECT_LT(rows[0].pieces[1].text.size(), rows[1].pieces[0].text.size());
}

TEST(BuildLines, FloatMarkerTakesTheStartOfTheLastGlyph) {
  REQUIRE_LINE_FONT();
  Lines lines;
  std::vector<InlineItem> items;
  add_text(items, "abc");
  // The marker takes no character and has no width; it only records where float 4 is anchored.
  items.push_back(InlineFloatMarker{4});
  LineFrame frame = frame_of(5000);
  frame.left = 1000;
  frame.top = 300;
  const auto rows = lines.build(items, frame);
  ASSERT_EQ(lines.anchors.size(), 1u);
  EXPECT_EQ(lines.anchors[0].float_index, 4u);
  EXPECT_EQ(lines.anchors[0].y, 300.0f);
  // The anchor is the frame's left edge plus the start of the third glyph, "c", and not the end of
  // the text. Its y is the frame's top, as this is the first row.
  EXPECT_FLOAT_EQ(lines.anchors[0].x, 1000 + rows[0].pieces[0].glyphs[2].x);
}

TEST(BuildLines, InlineImageWrapsAndRaisesTheRow) {
  REQUIRE_LINE_FONT();
  Lines lines;
  std::vector<InlineItem> items;
  add_text(items, "abc");
  // An image 2000 twips wide and 1500 high at character 3, for drawing 77. With 1000 twips left
  // after "abc" it cannot stay on the first row.
  items.push_back(InlineImage{2000, 1500, 3, 77});
  const auto rows = lines.build(items, frame_of(lines.width_of("abc") + 1000));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].pieces.size(), 1u);
  const RowPiece& image = rows[1].pieces[0];
  ASSERT_TRUE(image.image() != nullptr);
  EXPECT_EQ(image.image()->drawing_id, 77u);
  EXPECT_EQ(image.first_char, 3u);
  // An image takes up no character index, so its range is empty.
  EXPECT_EQ(image.end_char, 3u);
  EXPECT_EQ(rows[1].inline_height, 1500.0f);
  EXPECT_EQ(rows[1].ascent, 1500.0f);
  // The natural height stays that of the text, and the image's height is reported apart as the
  // inline height, so a line rule can treat the two differently.
  EXPECT_EQ(rows[1].natural_height, default_line_height(lines));
  EXPECT_EQ(rows[1].content_width, 2000.0f);
}

// ---- Tabs -------------------------------------------------------------------

TEST(BuildLines, TabsAdvanceToTheirStops) {
  REQUIRE_LINE_FONT();
  Lines lines;
  const float w12 = lines.width_of("12");
  const float w125 = lines.width_of("12.5");
  const float wide = lines.width_of("wide text");
  struct Case {
    const char* name;
    std::vector<TabStop> stops;
    float origin;
    float limit;
    std::string after;  // text after the tab, "" for none, "\n" for a line break
    float expected;     // the tab piece's width
  };
  // Widths are the stop less the pen, less what the stop's kind aligns. On the default grid of 720
  // a pen at 1440 goes to 2160, again 720. A right stop subtracts the whole text and stops at zero
  // when it is too wide. A decimal stop aligns at the comma, so "12,5" subtracts just "12", while
  // "12.5" has no comma and counts whole. A centred text that would pass the limit ends at it:
  // 3100 less its width.
  const std::vector<Case> cases = {
      {"default grid", {}, 0, 100000, "", 720},
      {"pen on a multiple goes to the next", {}, 1440, 100000, "", 720},
      {"stop exactly one twip on is skipped", {{1, TabKind::Left}}, 0, 100000, "", 720},
      {"left stop", {{1000, TabKind::Left}}, 0, 100000, "x", 1000},
      {"bar stop is never a target", {{500, TabKind::Bar}}, 0, 100000, "", 720},
      {"right stop", {{4000, TabKind::Right}}, 0, 100000, "wide text", 4000 - wide},
      {"right stop, text too wide", {{100, TabKind::Right}}, 0, 100000, "wide text", 0},
      {"decimal comma", {{4000, TabKind::Decimal}}, 0, 100000, "12,5", 4000 - w12},
      {"decimal without comma", {{4000, TabKind::Decimal}}, 0, 100000, "12.5", 4000 - w125},
      {"centre", {{3000, TabKind::Center}}, 0, 100000, "wide text", 3000 - wide / 2},
      {"centre pulled in by the limit", {{3000, TabKind::Center}}, 0, 3100, "wide text", 3100 - wide},
      {"line break measures nothing", {{4000, TabKind::Right}}, 0, 100000, "\n", 4000},
      {"origin shifts the stops", {{4000, TabKind::Left}}, 1000, 100000, "x", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InlineItem> items;
    items.push_back(InlineTab{0});
    // The text after the break would make the tab narrower if it were measured. The expected width
    // is the full 4000, since measuring stops at the end of the row.
    if (c.after == "\n") {
      items.push_back(InlineLineBreak{1});
      add_text(items, "wide text", 2);
    } else if (!c.after.empty()) {
      add_text(items, c.after, 1);
    }
    // The frame stays wide in each case, so the limit passed separately is what pulls the centred
    // text in.
    const auto rows = lines.build(items, frame_of(100000), false, c.stops, c.origin, c.limit);
    const RowPiece& tab = rows[0].pieces[0];
    EXPECT_EQ(tab.text, "\t");
    EXPECT_TRUE(tab.is_space);
    EXPECT_EQ(tab.first_char, 0u);
    EXPECT_EQ(tab.end_char, 1u);
    EXPECT_NEAR(tab.width, c.expected, 0.01f);
  }
}

TEST(BuildLines, SecondDefaultTabGoesToTheNextMultiple) {
  REQUIRE_LINE_FONT();
  Lines lines;
  lines.default_tab_stop = 0;  // unset intervals fall back to 720
  const auto rows = lines.build({InlineTab{0}, InlineTab{1}}, frame_of(10000));
  ASSERT_EQ(rows[0].pieces.size(), 2u);
  EXPECT_EQ(rows[0].pieces[0].width, 720.0f);
  // The first tab ends at 720, exactly on a multiple, so the second goes on to 1440 and is not
  // left with zero width.
  EXPECT_EQ(rows[0].pieces[1].width, 720.0f);
  // Tabs count as spaces, so a row of nothing but tabs is all trailing space and has no content
  // width.
  EXPECT_EQ(rows[0].content_width, 0.0f);
}

// ---- Float bands -------------------------------------------------------------

FloatArea square(float x0, float y0, float x1, float y1, WrapSide side, std::uint64_t page = 0) {
  // The wrap and box rectangles are the same, and the gaps and outline keep their defaults unless
  // a test sets them. Page 0 is the page the test frames are on.
  FloatArea area;
  area.wrap_rect = {x0, y0, x1, y1};
  area.box_rect = area.wrap_rect;
  area.side = side;
  area.page = page;
  return area;
}

// Copies the band's segments by index into a vector, so that they can be compared with a list of
// expected ones in one go.
std::vector<Segment> segments_of(const LineBand& band) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < band.segments.size(); ++i) out.push_back(band.segments[i]);
  return out;
}

TEST(FindLineBand, FloatsCutTheBandByWrapSide) {
  struct Case {
    const char* name;
    std::vector<FloatArea> floats;
    std::vector<Segment> expected;
    float expected_y;
  };
  // A segment is an offset and a width. In a line of 6000, a float from 2000 to 3000 leaves {0,
  // 2000} and {3000, 3000}. The band is 300 high, so the float starting at 400 lies below it and
  // cuts nothing, while a top and bottom float ending at 500 moves the whole band to 500.
  const std::vector<Case> cases = {
      {"no floats", {}, {{0, 6000}}, 0},
      {"float on another page", {square(2000, 0, 3000, 500, WrapSide::Both, 1)}, {{0, 6000}}, 0},
      {"wrap none excludes nothing", {square(2000, 0, 3000, 500, WrapSide::None)}, {{0, 6000}}, 0},
      {"both sides", {square(2000, 0, 3000, 500, WrapSide::Both)}, {{0, 2000}, {3000, 3000}}, 0},
      {"text left only", {square(2000, 0, 3000, 500, WrapSide::Left)}, {{0, 2000}}, 0},
      {"text right only", {square(2000, 0, 3000, 500, WrapSide::Right)}, {{3000, 3000}}, 0},
      {"largest side, equal gaps keep the left",
       {square(2500, 0, 3500, 500, WrapSide::Largest)},
       {{0, 2500}},
       0},
      {"largest side, right wider", {square(1000, 0, 2000, 500, WrapSide::Largest)}, {{2000, 4000}}, 0},
      {"top and bottom moves to the bottom",
       {square(2000, 0, 3000, 500, WrapSide::TopAndBottom)},
       {{0, 6000}},
       500},
      {"float below the band", {square(2000, 400, 3000, 500, WrapSide::Both)}, {{0, 6000}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineFrame frame = frame_of(6000);
    frame.left = 1000;
    std::vector<FloatArea> floats = c.floats;
    for (FloatArea& area : floats) {
      // Floats are in page coordinates and segments are relative to the frame. Moving both frame
      // and floats by 1000 must leave the expected segments as they are, which shows that the
      // frame's left edge is subtracted.
      area.wrap_rect.x0 += 1000;
      area.wrap_rect.x1 += 1000;
      area.box_rect = area.wrap_rect;
    }
    frame.floats = &floats;
    LineBand band;
    band.frame = &frame;
    band.height = 300;
    find_line_band(band);
    EXPECT_EQ(segments_of(band), c.expected);
    EXPECT_EQ(band.y, c.expected_y);
    // The position is set just when the band has moved; an unmoved band leaves its row to follow
    // the one before.
    EXPECT_EQ(band.position.has_value(), c.expected_y != 0);
    EXPECT_EQ(band.current, 0u);
  }
}

TEST(FindLineBand, PolygonOutlineDecidesWithinTheBand) {
  LineFrame frame = frame_of(6000);
  // The rectangle spans 1000 to 5000, wider than the outlines below. Segments ending at 1000 or
  // starting at 5000 would mean the outline was ignored.
  std::vector<FloatArea> floats{square(1000, 0, 5000, 3000, WrapSide::Both)};
  frame.floats = &floats;
  LineBand band;
  band.frame = &frame;
  band.height = 200;
  // A slanted edge from (2000, 0) to (4000, 2000): at y 0 to 200 it spans x 2000 to 2200.
  floats[0].polygon = std::vector<FloatPoint>{{2000, 0}, {4000, 2000}};
  floats[0].gap_left = 100;
  floats[0].gap_right = 50;
  find_line_band(band);
  // The gaps are added to the outline's extent: 2000 - 100 = 1900 ends the left segment, 2200 + 50
  // = 2250 starts the right one, and 6000 - 2250 = 3750 is its width.
  EXPECT_EQ(segments_of(band), (std::vector<Segment>{{0, 1900}, {2250, 3750}}));
  // An outline entirely below the band excludes nothing there.
  floats[0].polygon = std::vector<FloatPoint>{{2000, 2500}, {4000, 2800}};
  // The same band is searched again. It never moved, so it still starts at y 0 and its segments
  // are computed anew from the changed outline.
  find_line_band(band);
  EXPECT_EQ(segments_of(band), (std::vector<Segment>{{0, 6000}}));
  // A flat edge inside the band counts both ends.
  floats[0].polygon = std::vector<FloatPoint>{{2000, 100}, {3000, 100}};
  find_line_band(band);
  EXPECT_EQ(segments_of(band), (std::vector<Segment>{{0, 1900}, {3050, 2950}}));
}

TEST(FindLineBand, BlockedBandMovesToTheNextEdgeOrByItsHeight) {
  LineFrame frame = frame_of(6000);
  // The first float blocks 0..1000; the second, beside it, ends at 800
  // but blocks nothing alone.
  std::vector<FloatArea> floats{square(-100, 0, 7000, 1000, WrapSide::Both),
                                square(0, 0, 100, 800, WrapSide::Both)};
  frame.floats = &floats;
  LineBand band;
  band.frame = &frame;
  band.height = 300;
  find_line_band(band);
  // At 800 the first float still covers the whole line, so the band is free only at 1000,
  // whichever edge it tries first.
  EXPECT_EQ(band.y, 1000.0f);
  ASSERT_TRUE(band.position);
  EXPECT_EQ(band.position->y, 1000.0f);
  EXPECT_EQ(segments_of(band), (std::vector<Segment>{{0, 6000}}));
}

TEST(FindLineBand, GivesUpAfterSixtyFourMovesWithTheWholeLine) {
  LineFrame frame = frame_of(6000);
  frame.first_offset = 500;
  frame.first_width = 5500;
  // A stack of floats 10 twips apart, each blocking the whole line: every
  // move reaches only the next edge.
  std::vector<FloatArea> floats;
  // The stack is higher than the allowed moves can pass: 100 floats of 10 twips reach 1000, while
  // 64 moves end at 640, where the line is still blocked.
  for (int i = 0; i < 100; ++i)
    floats.push_back(square(-1000, i * 10.0f, 9000, i * 10.0f + 10, WrapSide::Both));
  frame.floats = &floats;
  LineBand band;
  band.frame = &frame;
  band.height = 5;
  find_line_band(band);
  EXPECT_EQ(band.y, 10.0f * kMaxBandMoves);
  ASSERT_TRUE(band.position);
  // Giving up returns the line as if there were no floats, so text is still placed and the search
  // ends. For the paragraph's first line that is the indented segment of 5500 from 500.
  EXPECT_EQ(segments_of(band), (std::vector<Segment>{{500, 5500}}));
  // With a line counter above zero the first line's offset and width no longer apply, and the
  // fallback is the full 6000.
  band.line_counter = 1;
  find_line_band(band);
  EXPECT_EQ(segments_of(band), (std::vector<Segment>{{0, 6000}}));
  band.ignore_floats = true;
  band.y = 0;
  find_line_band(band);
  // The band would be blocked at y 0, so staying there shows that the floats were not looked at.
  EXPECT_EQ(band.y, 0.0f);
}

TEST(BuildLines, RowsBesideAFloatShareTheirBandMetrics) {
  REQUIRE_LINE_FONT();
  Lines lines;
  LineFrame frame = frame_of(6000);
  std::vector<FloatArea> floats{square(2500, 0, 3500, 400, WrapSide::Both)};
  frame.floats = &floats;
  std::vector<InlineItem> items;
  std::uint32_t at = add_text(items, "one two three four five six seven eight nine ten ");
  RunProps big = layout_test::line_props();
  // Both sizes are set together, so the second run is larger in drawing and in measuring.
  big.render_size = big.nominal_size = 48;
  add_text(items, "eleven twelve thirteen fourteen fifteen sixteen seventeen", at, big);
  const auto rows = lines.build(items, frame);
  ASSERT_GE(rows.size(), 3u);
  // The first two rows are the left and right segments of one band, and the flag ties the first to
  // the second.
  EXPECT_TRUE(rows[0].same_band_next);
  EXPECT_EQ(rows[0].segment, (Segment{0, 2500}));
  EXPECT_FALSE(rows[1].same_band_next);
  EXPECT_EQ(rows[1].segment, (Segment{3500, 2500}));
  // Rows side by side share one height and one baseline, whichever of them holds the tallest text.
  EXPECT_EQ(rows[0].natural_height, rows[1].natural_height);
  EXPECT_EQ(rows[0].ascent, rows[1].ascent);
  // Later bands below the float have the whole line.
  EXPECT_EQ(rows.back().segment, (Segment{0, 6000}));
}

TEST(BuildLines, WordTooWideForANarrowGapMovesToTheNextSegment) {
  REQUIRE_LINE_FONT();
  Lines lines;
  LineFrame frame = frame_of(6000);
  // Leaves a gap of 200 twips on the left, too narrow for the word, and 3000 on the right.
  std::vector<FloatArea> floats{square(200, 0, 3000, 400, WrapSide::Both)};
  frame.floats = &floats;
  const auto rows = lines.build(text_items("unbreakable"), frame);
  // One row and no empty one for the skipped gap. The word is not cut either, as the next segment
  // of the same band can hold it.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].segment, (Segment{3000, 3000}));
  // The row went sideways within its band and not down, so it has no position of its own.
  EXPECT_FALSE(rows[0].position);
}

TEST(BuildLines, AfterAPageBreakLaterRowsIgnoreFloats) {
  REQUIRE_LINE_FONT();
  Lines lines;
  LineFrame frame = frame_of(6000);
  // The float starts at 400 and blocks everything down to 100000, so the first row stands above it
  // and a later one would be pushed far down.
  std::vector<FloatArea> floats{square(0, 400, 6000, 100000, WrapSide::TopAndBottom)};
  frame.floats = &floats;
  std::vector<InlineItem> items;
  add_text(items, "a");
  items.push_back(InlinePageBreak{1});
  add_text(items, "b", 2);
  items.push_back(InlineLineBreak{3});
  add_text(items, "c", 4);
  const auto rows = lines.build(items, frame);
  ASSERT_EQ(rows.size(), 3u);
  // Both rows after the page break are checked, the second of them following a plain line break:
  // ignoring the floats lasts for the rest of the paragraph and not just for one row.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i].position);
    EXPECT_EQ(rows[i].segment, (Segment{0, 6000}));
  }
  // Without the page break the float pushes the next row down.
  items[1] = InlineLineBreak{1};
  const auto pushed = lines.build(items, frame);
  ASSERT_TRUE(pushed[1].position);
  EXPECT_EQ(pushed[1].position->y, 100000.0f);
}

TEST(BuildLines, NonFiniteLineRuleStillBreaksEveryRowWithFiniteCoordinates) {
  REQUIRE_LINE_FONT();
  // Not a number, infinity and a huge negative number fail in different ways: the first makes
  // comparisons false, the second spreads through sums, and the third is finite and passes a check
  // for finiteness alone.
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), -1e30f}) {
    // A new fixture for each value, so that the anchors checked below come from this building
    // alone.
    Lines lines;
    LineFrame frame = frame_of(3000);
    frame.line_rule = [bad](float, float) { return bad; };
    std::vector<FloatArea> floats{square(1000, 500, 2000, 900, WrapSide::TopAndBottom)};
    frame.floats = &floats;
    std::vector<InlineItem> items;
    std::uint32_t at = 0;
    for (int i = 0; i < 5; ++i) {
      at = add_text(items, "word word word word word", at);
      // The break takes the index after the text, and the increment leaves the next text to start
      // behind it.
      items.push_back(InlineLineBreak{at++});
      // A marker after each break makes the rows' coordinates show up in the anchors as well,
      // where a bad height would spread.
      items.push_back(InlineFloatMarker{0});
    }
    const auto rows = lines.build(items, frame);
    // Five breaks give at least six rows, so a bad height must not end the building early.
    EXPECT_GE(rows.size(), 6u);
    for (const LineRow& row : rows) {
      if (row.position) {
        EXPECT_TRUE(std::isfinite(row.position->y));
      }
      EXPECT_TRUE(std::isfinite(row.natural_height));
    }
    for (const FloatAnchorPos& anchor : lines.anchors) {
      EXPECT_TRUE(std::isfinite(anchor.x));
      EXPECT_TRUE(std::isfinite(anchor.y));
    }
  }
}

// ---- Row metrics -------------------------------------------------------------

TEST(RowMetrics, EastAsianFacesTakeTheLargerLineFactor) {
  // The face is filled in by hand with round numbers: (880 + 120) / 1000 at size 24 gives a height
  // of 240.
  fonts::FontFace face;
  face.ascender = 880;
  face.descender = 120;
  face.line_gap = 0;
  face.units_per_em = 1000;
  EXPECT_EQ(font_line_height(face, 24), 240.0f);
  EXPECT_EQ(font_ascent(face, 24), 211.0f);  // 211.2 rounds down
  face.cjk_code_page = true;
  // The East Asian code page raises the factor from 1.0 to 1.3, and 240 becomes 312.
  EXPECT_EQ(font_line_height(face, 24), 312.0f);
  // The flag is cleared first, so that the next result shows the line gap alone: 1100 / 1000 of
  // 240 is 264.
  face.cjk_code_page = false;
  face.line_gap = 100;
  EXPECT_EQ(font_line_height(face, 24), 264.0f);
  face.units_per_em = 0;  // never divides by zero
  EXPECT_EQ(font_line_height(face, 24), 0.0f);
  EXPECT_EQ(font_ascent(face, 24), 0.0f);
}

}  // namespace

namespace {

// Adds "Narrow Face" (key "NarrowFace"): the line font cut down to "a" and "b".
void add_narrow_face(Lines& lines) {
  std::vector<std::uint8_t> dejavu = layout_test::installed_bytes(layout_test::kLineFamily);
  const std::vector<std::uint8_t> narrow = layout_test::with_character_map(std::move(dejavu), {U'a', U'b'});
  // A failed ASSERT here returns from this helper and not from the test, so callers wrap the call
  // in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(fonts::add_embedded_font_named(lines.fonts.font_db, narrow, "Narrow Face", "NarrowFace"));
}

TEST(BuildLines, AWordItsFaceCannotShowIsDrawnInAnInstalledFaceThatCan) {
  REQUIRE_LINE_FONT();
  Lines lines;
  ASSERT_NO_FATAL_FAILURE(add_narrow_face(lines));
  RunProps props = layout_test::line_props();
  props.family = "Narrow Face";
  struct Case {
    const char* text;
    bool own_face;
  };
  // The narrow face covers "a" and "b" and nothing else. One letter outside it, as in "abz", moves
  // the whole word to another face, so the word stays one piece and is not drawn in two faces.
  const Case cases[] = {{"ab", true}, {"abz", false}, {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", false}};
  for (const Case& c : cases) {
    std::vector<InlineItem> items;
    add_text(items, c.text, 0, props);
    const auto rows = lines.build(items, frame_of(5000));
    ASSERT_EQ(rows.size(), 1u) << c.text;
    ASSERT_EQ(rows[0].pieces.size(), 1u) << c.text;
    const RowPiece& piece = rows[0].pieces[0];
    EXPECT_EQ(piece.font_key == "NarrowFace", c.own_face) << c.text;
    EXPECT_FALSE(piece.glyphs.empty()) << c.text;
    // Glyph 0 is a font's missing-glyph box, so a word drawn with it would count as not shown.
    for (const PieceGlyph& glyph : piece.glyphs) EXPECT_NE(glyph.glyph_id, 0u) << c.text;
    EXPECT_GT(piece.width, 0.0f) << c.text;
  }
}

TEST(BuildLines, AWordIsPlacedAlikeInEachOfManyLooksHoweverItWasMeasured) {
  // A word is kept placed in a few looks; in any more it is placed afresh
  // each time. Either way its piece is the one a building that meets the
  // word first in that look makes, and so is the row it ends.
  REQUIRE_LINE_FONT();
  struct Look {
    std::uint32_t scale;
    std::int32_t spacing;
    bool bold;
  };
  // The last look repeats the first after eight different ones, so a look met long before is met
  // again.
  const Look looks[] = {{0, 0, false},  {150, 0, false},  {0, 30, false}, {120, -10, false}, {0, 0, true},
                        {80, 0, false}, {200, 15, false}, {0, 45, true},  {90, 5, false},    {0, 0, false}};
  const auto props_of = [](const Look& look) {
    RunProps props = layout_test::line_props(look.bold);
    props.scale = look.scale;
    props.char_spacing = look.spacing;
    return props;
  };
  const std::string text = "Fjord waltz, ";
  Lines all;
  std::vector<InlineItem> items;
  std::uint32_t position = 0;
  for (const Look& look : looks) position = add_text(items, text, position, props_of(look));
  // The frame is wide enough for all ten looks on one row, which lets the pieces be found by
  // index.
  const auto rows = all.build(items, frame_of(1e7f));
  ASSERT_EQ(rows.size(), 1u);
  // Each text item becomes one piece here, so look k's pieces start at k times this count.
  const std::size_t per_look = text_items(text).size();
  ASSERT_EQ(rows[0].pieces.size(), per_look * std::size(looks));
  float pen = 0;
  for (std::size_t k = 0; k < std::size(looks); ++k) {
    SCOPED_TRACE(testing::Message() << "look " << k);
    // A new fixture for each look, so nothing measured for an earlier look can help or mislead
    // this building.
    Lines alone;
    std::vector<InlineItem> own;
    // The lone text starts at the character index it has in the long paragraph, so that the
    // character ranges match when whole pieces are compared.
    add_text(own, text, static_cast<std::uint32_t>(k * character_count(text)), props_of(looks[k]));
    const auto own_rows = alone.build(own, frame_of(1e7f));
    ASSERT_EQ(own_rows.size(), 1u);
    for (std::size_t i = 0; i < per_look; ++i) {
      ASSERT_EQ(rows[0].pieces[k * per_look + i], own_rows[0].pieces[i]) << i;
      pen += own_rows[0].pieces[i].width;
    }
  }
  // The widths add up to the row's, the last space left out.
  EXPECT_FLOAT_EQ(rows[0].content_width + rows[0].pieces.back().width, pen);
}

// A paragraph of runs in several looks, edited in one run.
struct LookedRun {
  std::string text;
  RunProps props;
};

// Lays the runs end to end: each call returns the index after its text, where the next run starts.
std::vector<InlineItem> items_of_runs(const std::vector<LookedRun>& runs) {
  std::vector<InlineItem> items;
  std::uint32_t position = 0;
  for (const LookedRun& run : runs) position = add_text(items, run.text, position, run.props);
  return items;
}

TEST(BuildLines, WordsAfterAnEditArePlacedAsAFreshBuildingPlacesThem) {
  // The words after an edit are taken over from the earlier building when
  // it placed them whole; whatever row they now land on, in whatever look,
  // the rows are a fresh building's.
  REQUIRE_LINE_FONT();
  Lines lines;
  // Its other words are drawn in a face that covers them.
  ASSERT_NO_FATAL_FAILURE(add_narrow_face(lines));
  RunProps wide = layout_test::line_props();
  wide.scale = 150;
  RunProps spaced = layout_test::line_props();
  spaced.char_spacing = 30;
  RunProps narrow_face = layout_test::line_props();
  narrow_face.family = "Narrow Face";
  const std::vector<LookedRun> base = {
      {"Aa Bb Supercalifragilistic and then ", layout_test::line_props()},
      {"some words in a wider look ", wide},
      {"and spaced words that follow them ", spaced},
      {"in bold with more words ", layout_test::line_props(true)},
      {"ab abz bab zz ", narrow_face},
      {"and plain words again to fill the last rows of the paragraph, with a few more words.",
       layout_test::line_props()},
  };
  // The first row is narrow: the long word fits a later row after another
  // word, and is cut when it comes to stand first on the first one.
  LineFrame frame = frame_of(4000);
  // Just the first row is 600 wide; later rows have the full 4000.
  frame.first_width = 600;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  struct Edit {
    // The offset, count and new text are passed to string replace on one run: a count of zero is
    // an insertion, and an empty text is a deletion.
    const char* name;
    std::size_t run;
    std::size_t at;
    std::size_t count;
    std::string with;
  };
  // The long word starts at offset 6 and has 20 letters, so 26 is its end and 21 removes it with
  // its space. Deleting the first six characters brings it to the narrow first row. The "z" typed
  // into "ab" gives "azb", which the narrow face cannot show, so that word has to change its face.
  const std::vector<Edit> edits = {
      {"the words before the long word deleted", 0, 0, 6, ""},
      {"a letter typed at the start", 0, 0, 0, "x"},
      {"a word typed at the start", 0, 0, 0, "Typed "},
      {"a letter typed at the long word's start", 0, 6, 0, "W"},
      {"a letter typed in the long word", 0, 12, 0, "m"},
      {"a letter typed at the long word's end", 0, 26, 0, "s"},
      {"a space typed in the long word", 0, 16, 0, " "},
      {"the long word deleted", 0, 6, 21, ""},
      {"a letter typed in the wider look", 1, 5, 0, "W"},
      {"a letter deleted from the spaced words", 2, 4, 1, ""},
      {"a word typed before the covered words", 3, 0, 0, "many "},
      {"a covered letter typed", 4, 1, 0, "z"},
      {"a letter typed in the last run", 5, 3, 0, "q"},
  };
  std::vector<FloatAnchorPos> anchors;
  // Builds the old paragraph in full, resumes from it with the new items, and compares the result
  // with a building of the new paragraph that knows nothing of the old one.
  const auto check = [&](const std::vector<LookedRun>& before, const std::vector<LookedRun>& after) {
    const std::vector<InlineItem> old_items = items_of_runs(before);
    const std::vector<InlineItem> new_items = items_of_runs(after);
    LineParagraph old_para;
    old_para.items = old_items;
    old_para.defaults = layout_test::line_props();
    LineParagraph new_para = old_para;
    new_para.items = new_items;
    CachedLines old{LineInputs{}, old_items, build_lines_from(ctx, old_para, frame, anchors)};
    std::optional<LineResume> resume = resume_after_edit(old, new_items);
    // Each edit tried here must allow a resume; without one there would be no reuse to test.
    ASSERT_TRUE(resume.has_value());
    const BuiltLines built = build_lines_from(ctx, new_para, frame, anchors, &*resume);
    const BuiltLines fresh = build_lines_from(ctx, new_para, frame, anchors);
    ASSERT_EQ(built.rows, fresh.rows);
    // The starts are compared too, since a cached building carries them along with its rows.
    ASSERT_EQ(built.starts, fresh.starts);
  };
  {
    // The long word stands second on the second row.
    const auto rows =
        build_lines_from(ctx, LineParagraph{items_of_runs(base), layout_test::line_props()}, frame, anchors)
            .rows;
    // Checks that the fixture still sets up the situation the edits need. "Bb " and the 20 letters
    // are 23 characters, so the long word stands whole on the second row, after another word.
    ASSERT_GT(rows.size(), 4u);
    ASSERT_EQ(row_text(rows[1]).substr(0, 23), "Bb Supercalifragilistic");
  }
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::vector<LookedRun> after = base;
    after[edit.run].text.replace(edit.at, edit.count, edit.with);
    check(base, after);
  }
  // The long word first on the narrow first row, cut there: its first
  // piece begins where the word does, and is not the word.
  std::vector<LookedRun> cut_first = base;
  // Removes "Aa Bb ", so the long word comes first in the paragraph.
  cut_first[0].text.erase(0, 6);
  {
    const auto rows =
        build_lines_from(ctx, LineParagraph{items_of_runs(cut_first), layout_test::line_props()}, frame,
                         anchors)
            .rows;
    ASSERT_GT(rows.size(), 4u);
    ASSERT_EQ(rows[0].pieces.size(), 1u);
    // A piece shorter than the word proves that it was cut. Taking that piece over as if it were
    // the word would lose the rest of its letters.
    ASSERT_LT(rows[0].pieces[0].text.size(), std::string_view("Supercalifragilistic").size());
  }
  // In the shortened text the long word ends at 20 and "and" fills 21 to 23, so offset 24 makes
  // "andq", a change in a word after the cut one.
  const std::vector<Edit> before_cut = {
      {"a word typed before the cut word", 0, 0, 0, "Ab "},
      {"a letter typed after the cut word", 0, 24, 0, "q"},
      {"a space typed before the cut word", 0, 0, 0, " "},
  };
  for (const Edit& edit : before_cut) {
    SCOPED_TRACE(edit.name);
    std::vector<LookedRun> after = cut_first;
    after[edit.run].text.replace(edit.at, edit.count, edit.with);
    check(cut_first, after);
    // Checks the edit in reverse as well, so each insertion is also tested as a deletion, and the
    // long word goes both from cut to moved and back.
    check(after, cut_first);
  }
  // Key by key at the paragraph's start: the words after it move along the
  // rows, a few at each key.
  std::vector<LookedRun> now = base;
  for (int key = 0; key < 40; ++key) {
    SCOPED_TRACE(testing::Message() << "key " << key);
    std::vector<LookedRun> next = now;
    // Types six letters and then a space, over and over, each key right after the last. The
    // unfinished word runs into "Aa" until its space comes.
    next[0].text.insert(static_cast<std::size_t>(key), key % 7 == 6 ? " " : "k");
    // The old paragraph is built afresh at each key and not taken from the last resume, so a
    // failure belongs to the key it is reported for.
    check(now, next);
    now = std::move(next);
  }
  // No run holds a float marker, so none of the buildings, resumed or fresh, may have recorded an
  // anchor.
  EXPECT_TRUE(anchors.empty());
}

}  // namespace

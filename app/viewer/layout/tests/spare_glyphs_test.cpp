// Glyph storage handed from dropped lines to the lines built next: a list
// comes back empty with the room asked for, and rows built on held lists
// are the rows a building without them gives.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "line_fixture.hpp"
#include "viewer/layout/line_reuse.hpp"
#include "viewer/layout/spare_glyphs.hpp"

namespace {

using namespace viewer::layout;

// A row of one piece per glyph count, each list filled to its room.
std::vector<LineRow> rows_holding(const std::vector<std::size_t>& glyph_counts) {
  std::vector<LineRow> rows(1);
  for (const std::size_t count : glyph_counts) {
    RowPiece& piece = rows.front().pieces.emplace_back();
    piece.glyphs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) piece.glyphs.push_back(PieceGlyph{7, 1.5f});
  }
  return rows;
}

TEST(SpareGlyphs, TakesAHeldListWithRoomEnoughAndNotFarMore) {
  struct Case {
    const char* name;
    std::vector<std::size_t> held;  // the room of each list dropped
    std::size_t asked;
    std::size_t room;  // of the list taken; 0 for one with no room
  };
  const std::vector<Case> cases = {
      {"nothing held", {}, 3, 0},
      {"the same room", {3}, 3, 3},
      {"a larger list up to twice the room asked", {6}, 3, 6},
      {"more than twice the room asked stays held", {7}, 3, 0},
      {"a smaller list never serves", {2}, 3, 0},
      {"the closest room of several", {8, 5, 4}, 4, 4},
      {"none asked", {4}, 0, 0},
      {"more than is held of any one list", {SpareGlyphs::kLongestHeld}, SpareGlyphs::kLongestHeld + 1, 0},
      {"the longest held list",
       {SpareGlyphs::kLongestHeld},
       SpareGlyphs::kLongestHeld,
       SpareGlyphs::kLongestHeld},
      {"a list longer than any held is freed", {SpareGlyphs::kLongestHeld + 1}, SpareGlyphs::kLongestHeld, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpareGlyphs spare;
    std::vector<LineRow> rows = rows_holding(c.held);
    spare.keep_from(rows);
    const std::vector<PieceGlyph> taken = spare.take(c.asked);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(taken.capacity(), c.room);
    for (const RowPiece& piece : rows.front().pieces) {
      const bool kept = piece.glyphs.capacity() == 0;
      EXPECT_EQ(kept, piece.glyphs.empty()) << "a kept list leaves its piece empty, any other stays whole";
    }
  }
}

TEST(SpareGlyphs, HoldsNoMoreThanItsBound) {
  SpareGlyphs spare;
  std::vector<LineRow> rows = rows_holding(std::vector<std::size_t>(SpareGlyphs::kMostHeld + 10, 2));
  spare.keep_from(rows);
  EXPECT_EQ(spare.held(), SpareGlyphs::kMostHeld);
  EXPECT_EQ(rows.front().pieces.back().glyphs.size(), 2u) << "past the bound a list stays with its piece";
  for (std::size_t i = 0; i < SpareGlyphs::kMostHeld; ++i) ASSERT_EQ(spare.take(2).capacity(), 2u);
  EXPECT_EQ(spare.held(), 0u);
  EXPECT_EQ(spare.take(2).capacity(), 0u);
}

TEST(SpareGlyphs, RowsBuiltOnDroppedListsAreTheRowsOfAPlainBuilding) {
  REQUIRE_LINE_FONT();
  layout_test::Lines lines;
  const LineContext ctx{lines.fonts, lines.default_tab_stop};
  const LineFrame frame = layout_test::frame_of(4000);
  const auto paragraph_of = [](const std::vector<InlineItem>& items) {
    LineParagraph p;
    p.items = items;
    p.defaults = layout_test::line_props();
    p.tab_limit = 4000;
    return p;
  };
  // Lists of the words of one paragraph hold other glyphs than those of the
  // next: what a list held before must not show through.
  const std::vector<InlineItem> dropped = layout_test::text_items(
      "Wwwww mmmmm xxxx qqqqq zzzzzz yyy kkkkk wwww mmmm Wwwww mmmmm xxxx qqqqq zzzzzz yyy kkkkk wwww mmmm");
  const std::vector<InlineItem> built = layout_test::text_items(
      "The quick brown fox jumps over the lazy dog while the cat watches from a sunny window sill, "
      "and the words go on for a few rows more.");
  struct Case {
    const char* name;
    bool edited;  // the dropped lines were kept for an edit, else for nothing
  };
  for (const Case c : {Case{"lines an earlier edit kept, dropped by the next", true},
                       Case{"lines not kept at all", false}}) {
    SCOPED_TRACE(c.name);
    LineCache cache;
    cache.reuse = true;
    cache.edited_first = c.edited ? 1 : 5;
    cache.edited_end = cache.edited_first + 1;
    std::vector<FloatAnchorPos> anchors;
    ParagraphLines first =
        paragraph_lines(cache, 1, ctx, paragraph_of(dropped), frame, std::nullopt, std::nullopt, anchors);
    keep_paragraph_lines(cache, 1, std::move(first), dropped, false);
    ASSERT_EQ(cache.by_para.size() > 1 && cache.by_para[1].has_value(), c.edited);
    if (c.edited) {
      // The next edit changes another paragraph.
      cache.edited_first = 5;
      cache.edited_end = 6;
      ParagraphLines other =
          paragraph_lines(cache, 5, ctx, paragraph_of(dropped), frame, std::nullopt, std::nullopt, anchors);
      keep_paragraph_lines(cache, 5, std::move(other), dropped, false);
      EXPECT_FALSE(cache.by_para[1].has_value());
    }
    ASSERT_GT(cache.spare_glyphs.held(), 10u);
    const ParagraphLines again =
        paragraph_lines(cache, 9, ctx, paragraph_of(built), frame, std::nullopt, std::nullopt, anchors);
    const BuiltLines plain = build_lines_from(LineContext{lines.fonts, lines.default_tab_stop},
                                              paragraph_of(built), frame, anchors);
    EXPECT_EQ(again.lines.rows, plain.rows);
    EXPECT_EQ(again.lines.starts, plain.starts);
  }
}

}  // namespace

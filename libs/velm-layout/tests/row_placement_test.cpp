#include <gtest/gtest.h>

#include <algorithm>

#include "layout_grid.hpp"
#include "row_placement.hpp"

namespace {

using namespace velm_layout;

RowPiece word(float width, std::string text = "w") {
  RowPiece piece;
  piece.font_key = "Face";
  piece.text = std::move(text);
  piece.glyphs = {{1, 0}, {2, width / 2}};
  piece.width = width;
  piece.render_size = 24;
  piece.nominal_size = 24;
  return piece;
}

RowPiece space(float width) {
  RowPiece piece = word(width, " ");
  piece.glyphs = {{3, 0}};
  piece.is_space = true;
  return piece;
}

// An unticked check box, and an inline picture 300 wide.
RowPiece unticked_box() {
  RowPiece piece = word(200, "\u2612");
  piece.object = RowCheckBox{4, false};
  return piece;
}

RowPiece picture_piece() {
  RowPiece piece;
  piece.object = RowImage{5, 300, 200};
  piece.width = 300;
  piece.inline_height = 200;
  return piece;
}

RowPiece tab(float width) {
  RowPiece piece;
  piece.text = "\t";
  piece.width = width;
  piece.is_space = true;
  return piece;
}

LineRow row_of(std::vector<RowPiece> pieces, bool last = false) {
  LineRow row;
  row.pieces = std::move(pieces);
  std::size_t end = 0;
  for (std::size_t i = 0; i < row.pieces.size(); ++i) {
    if (!row.pieces[i].is_space) end = i + 1;
  }
  for (std::size_t i = 0; i < end; ++i) row.content_width += row.pieces[i].width;
  row.natural_height = 276;
  row.ascent = 220;
  row.last_row = last;
  return row;
}

struct Placed {
  LayoutPage page;
  std::vector<LineBox> lines;
};

// `jc` as a paragraph's `jc` value reads.
Placed place(const LineRow& row, std::string_view jc, float width, bool record = true) {
  Placed out;
  place_row(row, velm_wml::WmlJc(std::string(jc)).value().value_or(velm_style::ParaJustify::Start), out.page,
            LineRecordTarget{7, 3, record ? &out.lines : nullptr},
            RowGeometry{1000, width, 500, 900, 1000 + width});
  return out;
}

// The x of each placed piece, from the run boxes.
std::vector<float> run_xs(const Placed& placed) {
  std::vector<float> xs;
  for (const RunBox& box : placed.lines.at(0).runs) xs.push_back(box.x);
  return xs;
}

TEST(PlaceRow, AlignmentAndJustification) {
  const LineRow row = row_of({word(400), space(100), word(300), space(100), word(200)});  // content 1100
  struct Case {
    const char* name;
    std::string_view jc;
    float width;
    bool last;
    std::vector<float> xs;
  };
  const std::vector<Case> cases = {
      {"left", "left", 1300, false, {1000, 1400, 1500, 1800, 1900}},
      {"unknown keyword", "start", 1300, false, {1000, 1400, 1500, 1800, 1900}},
      {"right", "right", 1300, false, {1200, 1600, 1700, 2000, 2100}},
      {"end", "end", 1300, false, {1200, 1600, 1700, 2000, 2100}},
      {"center", "center", 1300, false, {1100, 1500, 1600, 1900, 2000}},
      {"right overflowing stays", "right", 1000, false, {1000, 1400, 1500, 1800, 1900}},
      // 50 free over 200 of spaces: each space 125.
      {"both stretches spaces", "both", 1150, false, {1000, 1400, 1525, 1825, 1950}},
      {"distribute", "distribute", 1150, false, {1000, 1400, 1525, 1825, 1950}},
      {"last row is not stretched", "both", 1150, true, {1000, 1400, 1500, 1800, 1900}},
      // 20 over: spaces shrink by 10 %, even on the last row.
      {"overflow shrinks spaces", "both", 1080, true, {1000, 1400, 1490, 1790, 1880}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRow r = row;
    r.last_row = c.last;
    const Placed placed = place(r, c.jc, c.width);
    const std::vector<float> xs = run_xs(placed);
    ASSERT_EQ(xs.size(), c.xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 0.01f) << i;
    // Glyphs move with their piece, not inside it.
    EXPECT_NEAR(placed.page.glyphs[1].x - placed.page.glyphs[0].x, 200.0f, 0.01f);
    EXPECT_EQ(placed.page.glyphs[0].y, 720.0f);
  }
}

TEST(PlaceRow, TabsAreNotStretched) {
  const LineRow row = row_of({word(400), tab(300), word(300), space(100), word(200)});
  const Placed placed = place(row, "both", 1350);
  // 50 free over the one space: it becomes 150.
  EXPECT_EQ(run_xs(placed), (std::vector<float>{1000, 1400, 1700, 2000, 2150}));
}

TEST(PlaceRow, TrailingSpacesGetRunBoxesOnly) {
  LineRow row = row_of({word(400), space(100), space(50)});
  row.pieces[1].underline = row.pieces[2].underline = true;
  row.pieces[0].underline = true;
  const Placed placed = place(row, "left", 2000);
  EXPECT_EQ(placed.page.glyphs.size(), 2u);
  ASSERT_EQ(placed.page.rects.size(), 1u);  // the word's underline only
  EXPECT_EQ(placed.page.rects[0].w, 400.0f);
  const LineBox& line = placed.lines.at(0);
  ASSERT_EQ(line.runs.size(), 3u);
  EXPECT_EQ(line.runs[1].x, 1400.0f);
  EXPECT_EQ(line.runs[2].x, 1500.0f);
  EXPECT_EQ(line.runs[2].checkbox, CheckBoxState::NotACheckBox);
  EXPECT_EQ(line.para_key, 7u);
  EXPECT_EQ(line.page, 3u);
  EXPECT_EQ(line.x0, 900.0f);
  EXPECT_EQ(line.x1, 3000.0f);
  EXPECT_EQ(line.top, 500.0f);
  EXPECT_EQ(line.height, 276.0f);
  EXPECT_EQ(line.baseline, 220.0f);
  EXPECT_EQ(line.empty_caret_x, 1000.0f);
}

// Each run box carries every field of its piece, whatever kind the piece
// is, each value where it belongs.
TEST(PlaceRow, RunBoxesCarryTheirPiecesFields) {
  RowPiece styled = word(400, "styled");
  styled.render_size = 30;
  styled.first_char = 11;
  styled.end_char = 17;
  styled.scale = 0.75f;
  styled.spacing = 12;
  styled.shaped_from = 5;
  RowPiece box = word(200, "\u2612");
  box.object = RowCheckBox{9, true};
  box.first_char = 17;
  box.end_char = 18;
  RowPiece trailing = space(50);
  trailing.first_char = 18;
  trailing.end_char = 19;
  trailing.shaped_from = 3;
  const Placed placed = place(row_of({styled, box, trailing}), "left", 2000);
  struct Case {
    const char* name;
    RunBox box;
    std::string_view text;
  };
  const auto box_of = [](std::uint32_t text_from, std::uint32_t text_size, std::uint32_t checkbox_id,
                         CheckBoxState checkbox, std::uint16_t size, std::uint32_t first, std::uint32_t end,
                         float x, float width, float scale, float spacing, std::uint32_t shaped_from) {
    return RunBox{.face_key = "Face",
                  .text_from = text_from,
                  .text_size = text_size,
                  .checkbox_id = checkbox_id,
                  .first_char = first,
                  .end_char = end,
                  .x = x,
                  .width = width,
                  .scale = scale,
                  .spacing = spacing,
                  .shaped_from = shaped_from,
                  .size_half_pt = size,
                  .checkbox = checkbox};
  };
  const std::vector<Case> cases = {
      {"a styled word", box_of(0, 6, 0, CheckBoxState::NotACheckBox, 30, 11, 17, 1000, 400, 0.75f, 12, 5),
       "styled"},
      {"a ticked check box", box_of(6, 3, 9, CheckBoxState::Ticked, 24, 17, 18, 1400, 200, 1, 0, 0),
       "\u2612"},
      {"a trailing space", box_of(9, 1, 0, CheckBoxState::NotACheckBox, 24, 18, 19, 1600, 50, 1, 0, 3), " "},
  };
  const LineBox& line = placed.lines.at(0);
  const std::vector<RunBox>& runs = line.runs;
  ASSERT_EQ(runs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(runs[i], cases[i].box);
    EXPECT_EQ(line.text_of(runs[i]), cases[i].text);
  }
  EXPECT_EQ(line.text, "styled\u2612 ");
}

// A line notes whether one of its runs is a check box, wherever in the row
// the box stands (trailing pieces get run boxes too), and a line box taken
// from the spare storage does not keep an earlier line's note.
TEST(PlaceRow, LinesNoteWhetherTheyHoldACheckBox) {
  const auto check_box = unticked_box;
  struct Case {
    const char* name;
    std::vector<RowPiece> pieces;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"words only", {word(400), space(100), word(300)}, false},
      {"a box first", {check_box(), space(100), word(300)}, true},
      {"a box last", {word(400), space(100), check_box()}, true},
      {"a box as the only piece", {check_box()}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Placed placed = place(row_of(c.pieces), "left", 2000);
    ASSERT_EQ(placed.lines.size(), 1u);
    EXPECT_EQ(static_cast<bool>(placed.lines[0].holds_checkbox), c.holds);
    EXPECT_EQ(line_has_checkbox(placed.lines[0]), c.holds);
  }

  // Storage of a line with a check box serves a line without one.
  const Placed boxed = place(row_of({check_box()}), "left", 2000);
  std::vector<LineBox> storage = {boxed.lines.at(0)};
  std::vector<LineBox> lines;
  LayoutPage page;
  place_row(row_of({word(400)}), velm_style::ParaJustify::Start, page,
            LineRecordTarget{0, 0, &lines, &storage}, RowGeometry{0, 2000, 0, 0, 2000});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(storage.empty());
  EXPECT_FALSE(static_cast<bool>(lines[0].holds_checkbox));
  EXPECT_FALSE(line_has_checkbox(lines[0]));

  // A line moved out of a list leaves no runs behind, so no check box:
  // counting the old list's lines must not count it twice.
  std::vector<LineBox> old_lines = place(row_of({check_box()}), "left", 2000).lines;
  const LineBox moved = std::move(old_lines.at(0));
  EXPECT_TRUE(line_has_checkbox(moved));
  EXPECT_FALSE(line_has_checkbox(old_lines[0]));
  LineBox assigned;
  assigned = place(row_of({check_box()}), "left", 2000).lines.at(0);
  LineBox taken_from = assigned;
  assigned = std::move(taken_from);
  EXPECT_TRUE(line_has_checkbox(assigned));
  EXPECT_FALSE(line_has_checkbox(taken_from));
}

// A row's glyphs go after those the page holds, and its line box is the
// same whether its storage is new or a longer earlier line's: pieces
// without text or glyphs (a picture) and trailing ones take their places.
TEST(PlaceRow, ARowPlacedAfterOthersInSpareStorageIsTheSame) {
  const RowPiece picture = picture_piece();
  const std::vector<std::vector<RowPiece>> rows = {
      {word(400, "alpha"), space(100), picture, word(300, "be"), tab(50), space(20)},
      {word(400, "x")},
      {picture},
      {tab(50), word(250, "\u1ea1nh")},
  };
  LineRow earlier = row_of({word(600, "an earlier, much longer line"), space(100), word(500, "of text"),
                            space(100), word(500, "and more")});
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    const LineRow row = row_of(rows[k]);
    const Placed fresh = place(row, "left", 2000);
    // A page already holding a row, and the storage of an earlier line.
    Placed after = place(earlier, "left", 2000);
    const std::vector<PositionedGlyph> before = after.page.glyphs;
    std::vector<LineBox> storage = {after.lines.at(0)};
    after.lines.clear();
    place_row(row, velm_style::ParaJustify::Start, after.page, LineRecordTarget{7, 3, &after.lines, &storage},
              RowGeometry{1000, 2000, 500, 900, 3000});
    ASSERT_EQ(after.page.glyphs.size(), before.size() + fresh.page.glyphs.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.page.glyphs.begin()));
    EXPECT_TRUE(std::equal(fresh.page.glyphs.begin(), fresh.page.glyphs.end(),
                           after.page.glyphs.begin() + static_cast<std::ptrdiff_t>(before.size())));
    EXPECT_TRUE(storage.empty());
    ASSERT_EQ(after.lines.size(), 1u);
    EXPECT_EQ(after.lines[0], fresh.lines.at(0));
    EXPECT_EQ(fresh.lines[0].runs.size(), row.pieces.size());
    for (std::size_t i = 0; i < row.pieces.size(); ++i) {
      EXPECT_EQ(fresh.lines[0].text_of(fresh.lines[0].runs[i]), row.pieces[i].text) << i;
    }
  }
}

TEST(PlaceRow, WithoutALineListThePageIsTheSame) {
  LineRow row = row_of({word(400), space(100), word(300)});
  row.pieces[0].highlight = 0x00FFFF;
  EXPECT_EQ(place(row, "center", 2000, false).page, place(row, "center", 2000, true).page);
  EXPECT_TRUE(place(row, "center", 2000, false).lines.empty());
}

TEST(PlaceRow, DecorationsMergeAcrossPiecesThatMatch) {
  auto underlined = [](float w, PackedRgb colour, std::uint32_t size = 24, std::int32_t shift = 0) {
    RowPiece p = word(w);
    p.underline = true;
    p.color = colour;
    p.render_size = size;
    p.baseline_shift = shift;
    return p;
  };
  {
    const Placed placed = place(row_of({underlined(400, 0xFF), underlined(300, 0xFF)}), "left", 2000);
    ASSERT_EQ(placed.page.rects.size(), 1u);
    const FillRect& rect = placed.page.rects[0];
    EXPECT_EQ(rect.x, 1000.0f);
    EXPECT_EQ(rect.w, 700.0f);
    EXPECT_FLOAT_EQ(rect.y, 720.0f + 0.109f * 240);
    EXPECT_FLOAT_EQ(rect.h, 0.049f * 240);
    EXPECT_EQ(rect.color, 0xFFu);
    EXPECT_EQ(rect.dark_adapt, 0);
  }
  EXPECT_EQ(place(row_of({underlined(400, 0xFF), underlined(300, 0xFF00)}), "left", 2000).page.rects.size(),
            2u);
  EXPECT_EQ(place(row_of({underlined(400, 0xFF), underlined(300, 0xFF, 16)}), "left", 2000).page.rects.size(),
            2u);
  {
    // A superscript part starts its own line, raised by its shift.
    const Placed placed = place(row_of({underlined(400, 0xFF), underlined(300, 0xFF, 16, 84)}), "left", 2000);
    ASSERT_EQ(placed.page.rects.size(), 2u);
    EXPECT_FLOAT_EQ(placed.page.rects[1].y, 720.0f - 84 + 0.109f * 160);
  }
  {
    RowPiece struck = word(400);
    struck.strike = true;
    const Placed placed = place(row_of({struck}), "left", 2000);
    ASSERT_EQ(placed.page.rects.size(), 1u);
    EXPECT_FLOAT_EQ(placed.page.rects[0].y, 720.0f - 0.225f * 240);
  }
}

TEST(PlaceRow, HighlightsSpanHighlightedSpacesAndSplitOnSize) {
  RowPiece a = word(400);
  RowPiece gap = space(100);
  RowPiece b = word(300);
  a.highlight = gap.highlight = b.highlight = 0x00FFFF;
  {
    const Placed placed = place(row_of({a, gap, b}), "left", 2000);
    ASSERT_EQ(placed.page.rects.size(), 1u);
    EXPECT_EQ(placed.page.rects[0], (FillRect{1, 0x00FFFF, 1000, 500, 800, 276, 1}));
  }
  b.render_size = 32;
  EXPECT_EQ(place(row_of({a, gap, b}), "left", 2000).page.rects.size(), 2u);
  // Highlights come before the glyphs' underlines in the page's rectangles.
  b.render_size = 24;
  b.underline = true;
  const Placed placed = place(row_of({a, gap, b}), "left", 2000);
  ASSERT_EQ(placed.page.rects.size(), 2u);
  EXPECT_EQ(placed.page.rects[0].dark_adapt, 1);
  EXPECT_EQ(placed.page.rects[1].dark_adapt, 0);
}

// Every decoration open over a piece closes at the first piece without it
// and opens again after; the glyphs follow the marks already on the page,
// each with its piece's face, size, colour and pen position.
TEST(PlaceRow, SpansCloseAtUndecoratedPiecesAndGlyphsFollowTheirPieces) {
  auto decorated = [](float w, PackedRgb colour) {
    RowPiece p = word(w);
    p.underline = true;
    p.strike = true;
    p.highlight = 0x00FFFF;
    p.color = colour;
    return p;
  };
  RowPiece plain = word(300);
  plain.font_key = "Other";
  plain.render_size = 32;
  plain.color = 0x00FF00;
  const LineRow row = row_of({decorated(400, 0xFF), plain, decorated(200, 0xFF0000)});
  Placed placed;
  const PositionedGlyph earlier{"Face", 9, 5, 5, 24, 0};
  placed.page.glyphs.push_back(earlier);
  place_row(row, velm_style::ParaJustify::Start, placed.page, LineRecordTarget{7, 3, &placed.lines},
            RowGeometry{1000, 2000, 500, 900, 3000});

  struct Rect {
    const char* what;
    float x;
    float w;
    PackedRgb colour;
    std::uint8_t dark_adapt;
  };
  const Rect rects[] = {
      {"first highlight", 1000, 400, 0x00FFFF, 1},  {"second highlight", 1700, 200, 0x00FFFF, 1},
      {"first underline", 1000, 400, 0xFF, 0},      {"first strike", 1000, 400, 0xFF, 0},
      {"second underline", 1700, 200, 0xFF0000, 0}, {"second strike", 1700, 200, 0xFF0000, 0},
  };
  ASSERT_EQ(placed.page.rects.size(), std::size(rects));
  for (std::size_t i = 0; i < std::size(rects); ++i) {
    SCOPED_TRACE(rects[i].what);
    EXPECT_EQ(placed.page.rects[i].x, rects[i].x);
    EXPECT_EQ(placed.page.rects[i].w, rects[i].w);
    EXPECT_EQ(placed.page.rects[i].color, rects[i].colour);
    EXPECT_EQ(placed.page.rects[i].dark_adapt, rects[i].dark_adapt);
  }

  const std::vector<PositionedGlyph> glyphs{
      earlier,
      {"Face", 1, 1000, 720, 24, 0xFF},
      {"Face", 2, 1200, 720, 24, 0xFF},
      {"Other", 1, 1400, 720, 32, 0x00FF00},
      {"Other", 2, 1550, 720, 32, 0x00FF00},
      {"Face", 1, 1700, 720, 24, 0xFF0000},
      {"Face", 2, 1800, 720, 24, 0xFF0000},
  };
  EXPECT_EQ(placed.page.glyphs, glyphs);
}

TEST(PlaceRow, CheckBoxesAreDrawnAsSquaresWithATick) {
  auto box = [](float side, bool checked) {
    RowPiece p;
    p.object = RowCheckBox{5, checked};
    p.width = side;
    p.color = 0x112233;
    return p;
  };
  {
    const Placed placed = place(row_of({box(300, true)}), "left", 2000);
    ASSERT_EQ(placed.page.rects.size(), 14u);
    EXPECT_EQ(placed.page.rects[0], (FillRect{1, 0x112233, 1000, 420, 300, 25, 0}));
    EXPECT_EQ(placed.page.rects[3], (FillRect{1, 0x112233, 1275, 420, 25, 300, 0}));
    const RunBox& run = placed.lines.at(0).runs.at(0);
    EXPECT_EQ(run.checkbox, CheckBoxState::Ticked);
    EXPECT_EQ(run.checkbox_id, 5u);
  }
  {
    const Placed placed = place(row_of({box(24, false)}), "left", 2000);
    ASSERT_EQ(placed.page.rects.size(), 4u);
    EXPECT_EQ(placed.page.rects[0].h, 12.0f);
    EXPECT_EQ(placed.lines.at(0).runs.at(0).checkbox, CheckBoxState::Unticked);
  }
}

TEST(PlaceRow, InlinePicturesStandOnTheBaseline) {
  RowPiece picture;
  picture.object = RowImage{42, 600, 400};
  picture.width = 600;
  picture.inline_height = 400;
  LineRow row = row_of({word(100), space(100), picture});
  const Placed placed = place(row, "both", 1000);
  ASSERT_EQ(placed.page.images.size(), 1u);
  // The stretched space moves the picture; its own width stays.
  EXPECT_EQ(placed.page.images[0], (PlacedImage{42, 1400, 320, 600, 400}));
}

// A row placed at top 0 with its glyphs sent to a top on the grid gives
// the glyphs that placing it at 0 and then putting each one on the grid
// and moving it down gives, whatever its baseline and the pieces' shifts;
// its other marks and its line box stay where placing at 0 puts them.
TEST(PlaceRow, GlyphsSentToATopEqualThoseMovedThereAfterPlacing) {
  struct Case {
    const char* name;
    float ascent;
    std::vector<std::int32_t> shifts;  // per piece
  };
  const std::vector<Case> cases = {
      {"baseline on the grid", 220, {0, 0, 0}},
      {"baseline off the grid", 220.013f, {0, 0, 0}},
      {"a raised and a lowered piece", 219.991f, {0, 40, -30}},
      {"equal shifts apart", 221.37f, {15, 0, 15}},
  };
  const float top = 1234.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRow row = row_of({word(400), space(100), word(300)});
    row.ascent = c.ascent;
    for (std::size_t i = 0; i < row.pieces.size(); ++i) row.pieces[i].baseline_shift = c.shifts[i];
    row.pieces[2].underline = true;
    Placed moved;
    place_row(row, velm_style::ParaJustify::Start, moved.page, LineRecordTarget{7, 3, &moved.lines},
              RowGeometry{1000, 2000, 0, 900, 3000});
    for (PositionedGlyph& glyph : moved.page.glyphs) glyph.y = top + on_layout_grid(glyph.y);
    Placed sent;
    RowGeometry geometry{1000, 2000, 0, 900, 3000};
    geometry.glyphs_to = top;
    place_row(row, velm_style::ParaJustify::Start, sent.page, LineRecordTarget{7, 3, &sent.lines}, geometry);
    EXPECT_EQ(sent.page, moved.page);
    EXPECT_EQ(sent.lines, moved.lines);
  }
}

}  // namespace

// A row's decorations, check boxes and pictures are drawn wherever among
// its placed pieces they stand, after plain ones too, and never for the
// trailing spaces, whose run boxes alone are made.
TEST(PlaceRow, RareWorkIsDoneWhereverItsPieceStands) {
  struct Case {
    const char* name;
    std::vector<RowPiece> pieces;
    std::size_t touched;  // the piece given the look (below), if any
    void (*look)(RowPiece&);
    std::vector<float> rect_xs;
    std::vector<float> image_xs;
  };
  const auto underline = [](RowPiece& p) { p.underline = true; };
  const auto strike = [](RowPiece& p) { p.strike = true; };
  const auto highlight = [](RowPiece& p) { p.highlight = 0x00FF00; };
  const auto none = [](RowPiece&) {};
  const std::vector<Case> cases = {
      {"an underlined last word", {word(400), space(100), word(300)}, 2, underline, {1500}, {}},
      {"a struck word after plain ones",
       {word(400), space(100), word(300), space(100)},
       2,
       strike,
       {1500},
       {}},
      {"a highlighted last word", {word(400), space(100), word(300)}, 2, highlight, {1500}, {}},
      {"an underlined trailing space", {word(400), space(100), word(300), space(100)}, 3, underline, {}, {}},
      {"a highlighted trailing space", {word(400), space(100), word(300), space(100)}, 3, highlight, {}, {}},
      {"a picture after words", {word(400), space(100), picture_piece()}, 0, none, {}, {1500}},
      {"a check box after words",
       {word(400), space(100), unticked_box()},
       0,
       none,
       {1500, 1500, 1500, 1700 - 200.0f / 12},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRow row = row_of(c.pieces);
    c.look(row.pieces[c.touched]);
    const Placed placed = place(row, "left", 3000);
    std::vector<float> rect_xs;
    for (const FillRect& rect : placed.page.rects) rect_xs.push_back(rect.x);
    std::vector<float> image_xs;
    for (const PlacedImage& image : placed.page.images) image_xs.push_back(image.x);
    EXPECT_EQ(rect_xs, c.rect_xs);
    EXPECT_EQ(image_xs, c.image_xs);
    // Every piece has its run and its text, and the placed ones their glyphs.
    const LineBox& line = placed.lines.at(0);
    ASSERT_EQ(line.runs.size(), row.pieces.size());
    std::size_t glyphs = 0;
    std::size_t trailing = 0;  // glyphs of the spaces after the last word
    for (std::size_t i = 0; i < row.pieces.size(); ++i) {
      EXPECT_EQ(line.text_of(line.runs[i]), row.pieces[i].text) << i;
      glyphs += row.pieces[i].glyphs.size();
      trailing = row.pieces[i].is_space ? trailing + row.pieces[i].glyphs.size() : 0;
    }
    glyphs -= trailing;
    EXPECT_EQ(placed.page.glyphs.size(), glyphs);
  }
}

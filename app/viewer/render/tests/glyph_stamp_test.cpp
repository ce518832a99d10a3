// Glyph stamps: geometry and its refusals, trimming to ink, one stamp per
// colour up to four, whole-pixel placement, and document text with its
// underline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_fixture.hpp"
#include "viewer/render/glyph_stamp.hpp"

namespace viewer::render {
namespace {

using dozu_du::TextStyle;
using dozu_du::ThemeToken;
using testing::alpha;
using testing::fontless_painter;
using testing::frame;
using testing::ink_box;
using testing::InkBox;
using testing::interface_painter;
using testing::paint;
using testing::pixel;
using ui::painter::SpritePixels;
namespace cmd = dozu_du::cmd;

TEST(StampGeometry, PadsAndRefuses) {
  // Style 0 at scale 1: the em is 360 × 0.06666667 = 24.000002 px, so the
  // rounding up gives pads of 15 and 20, a baseline at 44 and a height of
  // 25 + 44; a 1500-twip run is 101 px.
  const auto g = stamp_geometry(1500.0f, 36, ui::painter::pixels_per_twip(1.0f));
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->pad_left, 15u);
  EXPECT_EQ(g->baseline, 44u);
  EXPECT_EQ(g->height, 69u);
  EXPECT_EQ(g->width, 101u + 15u + 20u);
  // 40,000 pixels wide at an em of 10 pixels is over a million pixels.
  EXPECT_FALSE(stamp_geometry(40000.0f * 15.0f, 15, 1.0f / 15.0f).has_value());
  // Each of these three calls spoils one argument: an infinite run width, a scale that is not a
  // number, a size of zero. The refusal comes back as an empty optional, so callers have to test
  // the result before they read any geometry.
  EXPECT_FALSE(stamp_geometry(std::numeric_limits<float>::infinity(), 20, 1.0f / 15.0f).has_value());
  EXPECT_FALSE(stamp_geometry(100.0f, 20, std::numeric_limits<float>::quiet_NaN()).has_value());
  EXPECT_FALSE(stamp_geometry(100.0f, 0, 1.0f / 15.0f).has_value());
  // Within the pixel budget but wider than the rasteriser allows.
  EXPECT_FALSE(stamp_geometry(33000.0f * 150.0f, 1, 1.0f / 150.0f).has_value());
}

TEST(TrimToInk, CropsToTheInkedPixels) {
  // Words are stored row by row, so pixel (x, y) is at index y * 5 + x. The blank image comes
  // first because an image with no ink has no crop at all, rather than a crop of zero size.
  SpritePixels image{5, 4, std::vector<std::uint32_t>(20, 0u)};
  EXPECT_FALSE(trim_to_ink(image).has_value());
  image.words[1 * 5 + 1] = 0x80000000u;
  image.words[2 * 5 + 3] = 0xFF112233u;
  image.words[3 * 5 + 0] = 0x00FFFFFFu;  // colour without alpha is no ink
  const auto crop = trim_to_ink(image);
  ASSERT_TRUE(crop.has_value());
  EXPECT_EQ(crop->x, 1u);
  EXPECT_EQ(crop->y, 1u);
  // Ink at (1, 1) and (3, 2) spans columns 1 to 3 and rows 1 to 2, hence 3 by 2. The transparent
  // word at (0, 3) would have stretched the box to column 0 and row 3 had it counted.
  EXPECT_EQ(crop->pixels.width, 3u);
  EXPECT_EQ(crop->pixels.height, 2u);
  EXPECT_EQ(crop->pixels.words[0], 0x80000000u);
  // The crop has its own row length of 3, so index 5 is column 2 of row 1, which is (3, 2) in the
  // source.
  EXPECT_EQ(crop->pixels.words[5], 0xFF112233u);
}

TEST(UiText, StampsOncePerTokenUpToFour) {
  const auto painter = interface_painter();
  FramePixmap target = frame(200, 60);
  // The same text, style and token twice in one paint must give one run with one stamp, so the
  // second command reuses what the first one made.
  paint(target, painter,
        {cmd::Text{{10.0f, 40.0f}, "Save", ThemeToken::Text, TextStyle::LabelLarge},
         cmd::Text{{10.0f, 40.0f}, "Save", ThemeToken::Text, TextStyle::LabelLarge}});
  {
    // The inner scope ends this borrow before the paints below, which add stamps to the same
    // engine.
    auto engine = painter.engine().borrow();
    ASSERT_EQ(engine->ui_runs.size(), 1u);
    ASSERT_EQ(engine->ui_runs[0].stamps.size(), 1u);
    EXPECT_TRUE(engine->ui_runs[0].stamps[0].pixels);
    EXPECT_TRUE(engine->ui_runs[0].stamps[0].gpu);
  }
  // Text already holds the first stamp, so Accent, TextMuted and Border take the remaining three
  // and FocusRing arrives as the fifth colour.
  const ThemeToken tokens[] = {ThemeToken::Accent, ThemeToken::TextMuted, ThemeToken::Border,
                               ThemeToken::FocusRing};
  for (const ThemeToken token : tokens) {
    paint(target, painter, {cmd::Text{{10.0f, 40.0f}, "Save", token, TextStyle::LabelLarge}});
  }
  auto engine = painter.engine().borrow_mut();
  EXPECT_EQ(engine->ui_runs[0].stamps.size(), 4u);
  // With four stamps taken, a token that has none is refused, while one that has a stamp is still
  // found. The result is an index into the run's stamps: Accent was painted second, so it is 1.
  EXPECT_FALSE(ui_run_stamp(*engine, 0, ThemeToken::FocusRing, {1, 2, 3}, 20, painter.k()).has_value());
  EXPECT_EQ(ui_run_stamp(*engine, 0, ThemeToken::Accent, {1, 2, 3}, 20, painter.k()), 1u);
}

TEST(UiText, FifthColourIsDrawnGlyphByGlyph) {
  const auto painter = interface_painter();
  const ThemeToken tokens[] = {ThemeToken::Accent, ThemeToken::TextMuted, ThemeToken::Border,
                               ThemeToken::Text};
  // The scratch frame only serves to use up the run's four stamps. The fifth colour goes to a
  // frame of its own, so the ink measured there comes from that one paint.
  FramePixmap scratch = frame(120, 40);
  for (const ThemeToken token : tokens) {
    paint(scratch, painter, {cmd::Text{{4.0f, 30.0f}, "Edit", token, TextStyle::TitleSmall}});
  }
  FramePixmap direct = frame(120, 40);
  paint(direct, painter, {cmd::Text{{4.0f, 30.0f}, "Edit", ThemeToken::FocusRing, TextStyle::TitleSmall}});
  const InkBox box = ink_box(direct);
  // Asks for ink more than 20 px wide that ends at most 8 px below the origin's y of 30. This
  // shows that a colour without a stamp is still drawn, and near the right place.
  EXPECT_GT(box.x1, box.x0 + 20);
  EXPECT_LE(box.y1, 38u);
}

TEST(UiText, SpacesGetAnEmptyStampAndDrawNothing) {
  const auto painter = interface_painter();
  FramePixmap target = frame(80, 40);
  paint(target, painter, {cmd::Text{{4.0f, 30.0f}, "   ", ThemeToken::Text, TextStyle::LabelLarge}});
  EXPECT_EQ(ink_box(target), InkBox{});
  auto engine = painter.engine().borrow();
  // The run still records a stamp, one without pixels or GPU image. Code that walks the stamps
  // must therefore test both for null, as the byte count in the memory test does.
  ASSERT_EQ(engine->ui_runs[0].stamps.size(), 1u);
  EXPECT_FALSE(engine->ui_runs[0].stamps[0].pixels);
  EXPECT_FALSE(engine->ui_runs[0].stamps[0].gpu);
}

TEST(UiText, StampsLandOnWholePixels) {
  const auto painter = interface_painter();
  // Each call paints into a new frame, so a box holds the ink of one paint only, while the shared
  // painter lets all positions use the same run.
  const auto box_at = [&](float x, float y) {
    FramePixmap target = frame(120, 60);
    paint(target, painter, {cmd::Text{{x, y}, "Ag", ThemeToken::Text, TextStyle::TitleLarge}});
    return ink_box(target);
  };
  // x 10.4 rounds to 10 and 10.5 to 11. Both edges must move by exactly one pixel, which shows
  // that the stamp is shifted whole and not drawn again at a fraction of a pixel.
  const InkBox low = box_at(10.4f, 40.0f);
  const InkBox high = box_at(10.5f, 40.0f);
  EXPECT_EQ(high.x0, low.x0 + 1);
  EXPECT_EQ(high.x1, low.x1 + 1);
  // Here x 9.6 rounds up to 10, the same column as the low box, so only y differs: 40.5 goes to 41
  // and 40.4 stays at 40.
  EXPECT_EQ(box_at(9.6f, 40.5f).y0, low.y0 + 1);
  EXPECT_EQ(box_at(9.6f, 40.4f), low);
  // Nothing for a non-finite origin or an empty text.
  EXPECT_EQ(box_at(std::numeric_limits<float>::quiet_NaN(), 40.0f), InkBox{});
  FramePixmap empty = frame(20, 20);
  paint(empty, painter, {cmd::Text{{4.0f, 10.0f}, "", ThemeToken::Text, TextStyle::TitleLarge}});
  EXPECT_EQ(ink_box(empty), InkBox{});
}

TEST(UiText, StampMemoryIsBoundedDroppingTheOldest) {
  const auto painter = interface_painter();
  FramePixmap target = frame(300, 60);
  paint(target, painter, {cmd::Text{{4.0f, 40.0f}, "First label", ThemeToken::Text, TextStyle::TitleLarge}});
  std::size_t one = 0;
  {
    auto engine = painter.engine().borrow_mut();
    // Only one stamp exists at this point, so the engine's byte total is the size of that stamp.
    one = engine->stamp_bytes;
    ASSERT_GT(one, 0u);
    // Room for about two stamps of this size.
    engine->stamp_budget = one * 5 / 2;
  }
  // If each stamp took 1000 bytes the budget would be 2500: two fit, and the third would make
  // 3000, so the first label's stamp has to go.
  paint(target, painter,
        {cmd::Text{{4.0f, 40.0f}, "Second label", ThemeToken::Text, TextStyle::TitleLarge},
         cmd::Text{{4.0f, 40.0f}, "Third label", ThemeToken::Text, TextStyle::TitleLarge}});
  {
    auto engine = painter.engine().borrow();
    EXPECT_LE(engine->stamp_bytes, engine->stamp_budget);
    EXPECT_EQ(engine->stamp_order.size(), 2u);
    // Dropping a stamp leaves its run in place with an empty list. Run indices therefore stay
    // valid, and the third label is still run 2.
    EXPECT_TRUE(engine->ui_runs[0].stamps.empty());
    EXPECT_EQ(engine->ui_runs[2].stamps.size(), 1u);
    // Counts the bytes again from the stamps still held. The running total must match, so each
    // drop has to subtract just what was added for that stamp.
    std::size_t total = 0;
    for (const auto& run : engine->ui_runs) {
      for (const auto& stamp : run.stamps) total += stamp.pixels ? stamp.pixels->byte_size() : 0;
    }
    EXPECT_EQ(total, engine->stamp_bytes);
  }
  // Painted again, the first label gets a new stamp and the same pixels.
  FramePixmap again = frame(300, 60);
  paint(again, painter, {cmd::Text{{4.0f, 40.0f}, "First label", ThemeToken::Text, TextStyle::TitleLarge}});
  EXPECT_EQ(painter.engine().borrow()->ui_runs[0].stamps.size(), 1u);
  FramePixmap fresh = frame(300, 60);
  paint(fresh, interface_painter(),
        {cmd::Text{{4.0f, 40.0f}, "First label", ThemeToken::Text, TextStyle::TitleLarge}});
  // The reference comes from a new painter that never dropped anything, so equal words show that
  // dropping and rebuilding a stamp leaves no trace in the picture.
  EXPECT_EQ(again.words(), fresh.words());
}

TEST(DocText, UnderlineLiesOneThicknessBelowTheBaseline) {
  const auto painter = interface_painter();
  FramePixmap target = frame(200, 60);
  const dozu_du::DocFont font{"Inter 18pt", 11.0f};
  paint(target, painter, {cmd::DocText{{10.0f, 30.0f}, "Total", font, dozu_du::Rgba{200, 0, 0}, true}});
  // Thickness 220/15/14 = 1.05 px: the row from y 31 to 32 after snapping.
  const std::uint32_t underline = pixel(target, 12, 31);
  // Words are ARGB with alpha on top: red 200 is 0xC8. The exact value also shows that the
  // underline is fully opaque and takes the text's own colour.
  EXPECT_EQ(underline, 0xFFC80000u);
  const float width = painter.doc_text_width("Total", font);
  // The cast drops the fraction of the end position, so the test looks one pixel before it for ink
  // and two pixels after it for none, leaving room for the snapped edge between.
  EXPECT_EQ(alpha(pixel(target, static_cast<std::uint32_t>(10.0f + width) - 1, 31)), 255u);
  EXPECT_EQ(alpha(pixel(target, static_cast<std::uint32_t>(10.0f + width) + 2, 31)), 0u);
  EXPECT_EQ(alpha(pixel(target, 12, 33)), 0u);
  {
    auto engine = painter.engine().borrow();
    ASSERT_EQ(engine->doc_runs.size(), 1u);
    ASSERT_EQ(engine->doc_runs[0].stamps.size(), 1u);
    // Document text is keyed by its own colour and not by a theme token.
    EXPECT_EQ(engine->doc_runs[0].stamps[0].key, ui::painter::StampKey(dozu_du::Rgba{200, 0, 0}));
  }
  // A font that resolves to nothing draws nothing, underline included.
  const auto fontless = fontless_painter();
  FramePixmap blank = frame(200, 60);
  paint(blank, fontless, {cmd::DocText{{10.0f, 30.0f}, "Total", font, std::nullopt, true}});
  EXPECT_EQ(ink_box(blank), InkBox{});
}

TEST(DocText, UnderlineThicknessScalesWithSizeAndScale) {
  struct Case {
    float size_pt;
    float scale;
    std::uint32_t rows;
  };
  // 28 pt at scale 2: 5.33 px, from y + 5.33 to y + 10.67, snapped 35..41.
  const Case cases[] = {{28.0f, 2.0f, 6}, {6.0f, 1.0f, 1}, {11.0f, 1.0f, 1}};
  for (const Case& c : cases) {
    const auto painter = interface_painter(c.scale);
    FramePixmap target = frame(300, 80);
    paint(target, painter,
          {cmd::DocText{{10.0f, 30.0f}, "_", dozu_du::DocFont{"Inter 18pt", c.size_pt}, std::nullopt, true}});
    std::uint32_t rows = 0;
    // Column 11 lies just inside the start of the text at x 10. Only rows with full alpha count,
    // so a soft glyph edge cannot stand in for a missing underline row.
    for (std::uint32_t y = 31; y < 80; ++y) rows += alpha(pixel(target, 11, y)) == 255u ? 1 : 0;
    // The underscore glyph itself may add rows; the underline is at least
    // its own thickness.
    EXPECT_GE(rows, c.rows) << c.size_pt;
  }
}

}  // namespace
}  // namespace viewer::render

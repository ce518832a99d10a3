// Caret stops against the glyphs layout drew: lines built and placed in a
// face that kerns, whose stops must stand where each character's glyph
// was drawn and end where the run's drawn width ends, kerned pairs,
// character spacing, scaling and a long word cut into pieces included.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <velm_base/utf8.hpp>
#include <velm_text/shape.hpp>

#include "line_fixture.hpp"
#include "row_placement.hpp"
#include "velm_layout/caret.hpp"

namespace velm_layout {
namespace {

constexpr std::uint32_t kSize = 24;

// Faces the tests draw in, kerning "AV" and "To" in every version known.
constexpr const char* kKerningFamilies[] = {"Liberation Sans", "Carlito"};

struct Drawn {
  velm_layout::LayoutFonts fonts = layout_test::system_fonts();
  velm_layout::RunProps props;
  velm_layout::LayoutPage page;
  std::vector<velm_layout::LineBox> lines;
};

velm_layout::RunProps props_of(const std::string& family, std::int32_t spacing = 0, std::int32_t scale = 0) {
  velm_layout::RunProps props = layout_test::request(family);
  props.render_size = kSize;
  props.nominal_size = kSize;
  props.char_spacing = spacing;
  props.scale = scale;
  return props;
}

// `text` built into rows `width` twips wide and placed one below the
// other, left aligned.
void draw(Drawn& d, const std::string& text, float width) {
  std::vector<velm_layout::InlineItem> items;
  layout_test::add_text(items, text, 0, d.props);
  velm_layout::LineParagraph paragraph;
  paragraph.items = items;
  paragraph.defaults = d.props;
  std::vector<velm_layout::FloatAnchorPos> anchors;
  const std::vector<velm_layout::LineRow> rows =
      velm_layout::build_lines({d.fonts, 720}, paragraph, layout_test::frame_of(width), anchors);
  float top = 1440;
  for (const velm_layout::LineRow& row : rows) {
    velm_layout::place_row(row, velm_style::ParaJustify::Start, d.page,
                           velm_layout::LineRecordTarget{0, 0, &d.lines},
                           velm_layout::RowGeometry{1440, width, top, 1440, 1440 + width});
    top += row.natural_height;
  }
}

// Whether `family` kerns `pair`: its width with kerning differs from
// its width without.
bool kerns(const velm_layout::LayoutFonts& fonts, const velm_layout::FaceKey& key, std::string_view pair) {
  const velm_text::ShapingFace& face = fonts.shaping_faces.at(key);
  const velm_text::FeatureSetting off{{'k', 'e', 'r', 'n'}, 0, 0, 0xFFFFFFFFu};
  return velm_text::shape_run(face, pair, kSize, {velm_text::kKernOn}).total_advance !=
         velm_text::shape_run(face, pair, kSize, {off}).total_advance;
}

// Every stop of every run against the glyphs drawn for it, one glyph per
// character: stop i at glyph i's x, the last at the run's right edge, and
// a hit at a stop finding that stop's character. Runs past a row's last
// word draw nothing.
void expect_stops_on_drawn_glyphs(const Drawn& d, CaretShapings* shapings) {
  std::size_t glyph = 0;
  for (const velm_layout::LineBox& line : d.lines) {
    for (std::size_t r = 0; r < line.runs.size(); ++r) {
      const velm_layout::RunBox& run = line.runs[r];
      const std::string_view text = line.text_of(run);
      SCOPED_TRACE(text);
      const std::vector<float> stops = caret_stops(d.fonts, line, run, shapings);
      const std::size_t n = velm_base::count_scalars(text);
      ASSERT_EQ(stops.size(), n + 1);
      const bool drawn =
          text != " " || std::any_of(line.runs.begin() + static_cast<std::ptrdiff_t>(r), line.runs.end(),
                                     [&](const velm_layout::RunBox& b) { return line.text_of(b) != " "; });
      for (std::size_t i = 0; drawn && i < n; ++i, ++glyph) {
        ASSERT_LT(glyph, d.page.glyphs.size());
        EXPECT_EQ(stops[i], d.page.glyphs[glyph].x) << "character " << i;
        EXPECT_EQ(caret_stop(d.fonts, line, run, static_cast<std::uint32_t>(i), shapings), stops[i]);
      }
      EXPECT_EQ(stops[n], run.x + run.width);
      if (r + 1 < line.runs.size()) {
        EXPECT_EQ(stops[n], line.runs[r + 1].x);
      }
      for (std::size_t i = 0; i <= n; ++i) {
        const auto k = run.first_char + static_cast<std::uint32_t>(i);
        EXPECT_EQ(caret_x(d.fonts, line, char_index_at_x(d.fonts, line, stops[i], shapings), shapings),
                  caret_x(d.fonts, line, k, shapings))
            << "character " << i;
      }
    }
  }
  EXPECT_EQ(glyph, d.page.glyphs.size());
}

TEST(CaretOnDrawnGlyphs, AKernedPairsSecondCharacterStandsAtItsDrawnGlyph) {
  std::size_t tried = 0;
  for (const char* family : kKerningFamilies) {
    SCOPED_TRACE(family);
    Drawn d;
    d.props = props_of(family);
    if (velm_layout::resolve_font_with_fallback(d.fonts, d.props) == nullptr) continue;
    const velm_layout::FaceKey key = velm_layout::resolved_font_key(d.fonts, d.props);
    if (d.fonts.shaping_faces.find(key) == d.fonts.shaping_faces.end()) continue;
    ASSERT_TRUE(kerns(d.fonts, key, "AV")) << "the face does not kern AV";
    ASSERT_TRUE(kerns(d.fonts, key, "To")) << "the face does not kern To";
    ++tried;
    draw(d, "AV To Te WAVE", 9000);
    ASSERT_EQ(d.lines.size(), 1u);
    const velm_layout::RunBox& av = d.lines[0].runs[0];
    ASSERT_EQ(d.lines[0].text_of(av), "AV");
    // Where the old stops stood: A's advance unkerned.
    const velm_text::ShapingFace& face = d.fonts.shaping_faces.at(key);
    const velm_text::FeatureSetting off{{'k', 'e', 'r', 'n'}, 0, 0, 0xFFFFFFFFu};
    const auto unkerned = velm_text::shape_run(face, "A", kSize, {off});
    const float unkerned_v = av.x + static_cast<float>(velm_text::font_units_to_twips(
                                        unkerned.glyphs[0].x_advance, kSize, face.units_per_em()));
    const std::vector<float> stops = caret_stops(d.fonts, d.lines[0], av);
    EXPECT_EQ(stops[1], d.page.glyphs[1].x);
    EXPECT_NE(stops[1], unkerned_v);
    EXPECT_EQ(stops[2], av.x + av.width);
    CaretShapings shapings;
    expect_stops_on_drawn_glyphs(d, nullptr);
    expect_stops_on_drawn_glyphs(d, &shapings);
    // Read from layout's own placing: nothing shaped again.
    EXPECT_EQ(shapings.runs_shaped(), 0u);
    // Shaped and placed again when layout's cache no longer holds them:
    // the same stops.
    d.fonts.shaped_texts = velm_layout::ShapedTextCache{};
    expect_stops_on_drawn_glyphs(d, &shapings);
    EXPECT_GT(shapings.runs_shaped(), 0u);
  }
  if (tried == 0) GTEST_SKIP() << "no kerning face is installed";
}

// Character spacing and a horizontal scale move every glyph after the
// first; the stops move with them.
TEST(CaretOnDrawnGlyphs, SpacingAndScaleMoveTheStopsWithTheGlyphs) {
  struct Case {
    std::int32_t spacing;
    std::int32_t scale;
  };
  for (const Case c : {Case{40, 0}, Case{-20, 0}, Case{0, 150}, Case{30, 80}}) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << " scale " << c.scale);
    Drawn d;
    d.props = props_of(kKerningFamilies[0], c.spacing, c.scale);
    if (velm_layout::resolve_font_with_fallback(d.fonts, d.props) == nullptr)
      GTEST_SKIP() << "no Liberation Sans";
    draw(d, "AVATAR Today Tested", 9000);
    CaretShapings shapings;
    expect_stops_on_drawn_glyphs(d, &shapings);
    d.fonts.shaped_texts = velm_layout::ShapedTextCache{};
    expect_stops_on_drawn_glyphs(d, &shapings);
  }
}

// A word longer than the row is cut into pieces shaped as one word: each
// piece's stops are read from that one shaping, where the glyphs were
// drawn, while a keystroke grows the word.
TEST(CaretOnDrawnGlyphs, PiecesOfALongWordStandAtTheirDrawnGlyphs) {
  Drawn d;
  d.props = props_of(kKerningFamilies[0]);
  if (velm_layout::resolve_font_with_fallback(d.fonts, d.props) == nullptr)
    GTEST_SKIP() << "no Liberation Sans";
  std::string word;
  for (int i = 0; i < 40; ++i) word += "AVTo";
  for (const std::string& text : {word, "x" + word, "xy" + word + "\u00ADTe"}) {
    SCOPED_TRACE(text.size());
    d.page = {};
    d.lines.clear();
    draw(d, text, 3000);
    ASSERT_GT(d.lines.size(), 2u);
    ASSERT_NE(d.lines[1].runs.front().shaped_from, 0u);
    CaretShapings shapings;
    expect_stops_on_drawn_glyphs(d, &shapings);
    EXPECT_EQ(shapings.runs_shaped(), 0u);
  }
}

}  // namespace
}  // namespace velm_layout

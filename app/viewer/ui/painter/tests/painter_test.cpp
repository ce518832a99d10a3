// The text engine and the painter's measuring: run caching and its limits,
// document-font keys and fallbacks, the substitution report, and the cells'
// re-entry check.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "painter_fixture.hpp"

namespace viewer::ui::painter {
namespace {

using dozu_du::DocFont;
using dozu_du::TextStyle;
using testing::fontless_painter;
using testing::interface_painter;

// The expected 33.6 is the 504-twip line height at 15 twips per pixel, not the 24 px type size;
// the ascent is 0.72 of it. No font is needed, since these values come from the style table.
TEST(PainterMeasure, LineHeightsAndScaleFollowTheStyleTable) {
  const Painter one = fontless_painter(1.0f);
  EXPECT_FLOAT_EQ(one.ui_font_px(TextStyle::TitleLarge), 33.6f);
  EXPECT_FLOAT_EQ(one.ui_ascent_px(TextStyle::TitleLarge), 24.192f);
  EXPECT_NEAR(one.ui_font_px(TextStyle::LabelLarge), 18.67f, 0.005f);
  EXPECT_NEAR(one.ui_font_px(TextStyle::BodyMedium), 18.67f, 0.005f);
  EXPECT_FLOAT_EQ(one.ui_font_px(TextStyle::LabelSmall), 16.8f);
  EXPECT_FLOAT_EQ(one.ui_font_px(TextStyle::TitleSmall), 22.4f);
  const Painter two = fontless_painter(2.0f);
  EXPECT_FLOAT_EQ(two.scale_px(10.0f), 20.0f);
  EXPECT_FLOAT_EQ(two.ui_font_px(TextStyle::TitleLarge), 67.2f);
}

// LabelLarge and BodyMedium share a size but differ in the medium flag, which is part of the run
// key, so the same text is shaped once for each.
TEST(PainterMeasure, SameTextShapesOnceAndFacesSplitRuns) {
  const Painter painter = interface_painter();
  const float first = painter.ui_text_width("Open file", TextStyle::LabelLarge);
  EXPECT_GT(first, 20.0f);
  EXPECT_EQ(painter.ui_text_width("Open file", TextStyle::LabelLarge), first);
  EXPECT_EQ(painter.engine().borrow()->ui_runs.size(), 1u);
  // Same size, regular face: a second run, and a narrower one.
  const float regular = painter.ui_text_width("Open file", TextStyle::BodyMedium);
  EXPECT_EQ(painter.engine().borrow()->ui_runs.size(), 2u);
  EXPECT_NE(regular, first);
  // Widths are k × twips: scale 2 doubles them.
  const Painter twice = interface_painter(2.0f);
  EXPECT_FLOAT_EQ(twice.ui_text_width("Open file", TextStyle::LabelLarge), 2.0f * first);
}

TEST(PainterMeasure, TheRunListEmptiesWholeAtItsLimit) {
  const Painter painter = interface_painter();
  // The texts are distinct numbers, so each call adds one run and the list ends exactly full.
  for (std::size_t i = 0; i < kMaxUiRuns; ++i)
    painter.ui_text_width(fmt::format("{}", i), TextStyle::LabelSmall);
  EXPECT_EQ(painter.engine().borrow()->ui_runs.size(), kMaxUiRuns);
  // A hit does not empty anything.
  painter.ui_text_width("7", TextStyle::LabelSmall);
  EXPECT_EQ(painter.engine().borrow()->ui_runs.size(), kMaxUiRuns);
  // This miss on a full list clears it before adding the new run, which therefore gets index 0.
  painter.ui_text_width("one more", TextStyle::TitleLarge);
  // The engine is borrowed only after the measuring calls, because they borrow it themselves and
  // would stop the program.
  auto engine = painter.engine().borrow_mut();
  EXPECT_EQ(engine->ui_runs.size(), 1u);
  EXPECT_EQ(shape_ui_run(*engine, "one more", TextStyle::TitleLarge), 0u);
  // The outer index counts font keys, not texts: the LabelSmall entry went with its runs and only
  // the TitleLarge one remains.
  EXPECT_EQ(engine->ui_index.size(), 1u);
}

TEST(PainterMeasure, EmptyTextIsZeroWithoutTouchingTheEngine) {
  const Painter painter = interface_painter();
  // Held to the end of the test, so any call below that borrowed the engine would be fatal. That
  // covers the style lookup in the last line too.
  auto held = painter.engine().borrow_mut();
  // Re-entry would stop the program; an empty text never borrows.
  EXPECT_EQ(painter.ui_text_width("", TextStyle::TitleLarge), 0.0f);
  EXPECT_EQ(painter.doc_text_width("", DocFont{"Calibri", 11.0f}), 0.0f);
  EXPECT_GT(painter.ui_font_px(TextStyle::TitleLarge), 0.0f);
}

// EXPECT_DEATH runs its statement in a child process, so the borrows made there do not carry over
// into this one.
TEST(PainterMeasure, ReentryStopsTheProgram) {
  const Painter painter = interface_painter();
  EXPECT_DEATH(
      {
        auto held = painter.engine().borrow_mut();
        painter.ui_text_width("x", TextStyle::TitleLarge);
      },
      "borrowed again");
  // A shared borrow also excludes a mutable one, and the shadow cell enforces this like the
  // engine's.
  EXPECT_DEATH(
      {
        auto reading = painter.shadows().borrow();
        auto changing = painter.shadows().borrow_mut();
      },
      "borrowed again");
}

TEST(DocFontKeys, SizesAreClampedHalfPoints) {
  struct Case {
    float size_pt;
    std::uint32_t half_points;
  };
  // Sizes are doubled and rounded, then held between 2 and 818: 10.25 gives 20.5 and so 21, while
  // 10.2 gives 20.4 and so 20. Sizes that are not finite become 22, that is 11 pt.
  const Case cases[] = {{11.0f, 22},
                        {0.2f, 2},
                        {500.0f, 818},
                        {std::numeric_limits<float>::quiet_NaN(), 22},
                        {std::numeric_limits<float>::infinity(), 22},
                        {10.25f, 21},
                        {10.2f, 20}};
  for (const Case& c : cases) {
    const DocFontKey key = doc_font_key(DocFont{"Arial", c.size_pt, true, false, true});
    EXPECT_EQ(key.size, c.half_points) << c.size_pt;
    // A half-point is 10 twips, so 22 half-points make 220.
    EXPECT_EQ(doc_font_twips(DocFont{"Arial", c.size_pt}), c.half_points * 10.0f) << c.size_pt;
  }
  // Underline is not part of the key.
  EXPECT_EQ(doc_font_key(DocFont{"Arial", 11.0f, true, false, true}),
            doc_font_key(DocFont{"Arial", 11.0f, true, false, false}));
}

TEST(DocFontMeasure, UnresolvedFontsFallBackToHalfAnEm) {
  const Painter painter = fontless_painter();
  const DocFont font{"Calibri", 11.0f};
  // Three characters at half of a 220-twip em are 330 twips, or 22 px. The line height and ascent
  // below are 1.2 em and 0.9 em, 264 and 198 twips.
  EXPECT_FLOAT_EQ(painter.doc_text_width("abc", font), 22.0f);
  EXPECT_FLOAT_EQ(painter.doc_line_height(font), 17.6f);
  EXPECT_FLOAT_EQ(painter.doc_ascent(font), 13.2f);
  // Characters, not bytes.
  EXPECT_FLOAT_EQ(painter.doc_text_width("\xC4\x91\xC3\xA1", font), 2 * 220 * 0.5f / 15.0f);
  auto engine = painter.engine().borrow_mut();
  // A failed shaping stores neither a run nor metrics, so the fallback leaves nothing behind.
  EXPECT_TRUE(engine->doc_runs.empty());
  EXPECT_TRUE(engine->doc_metrics.empty());
  // UI text that cannot be shaped gives an empty run.
  EXPECT_EQ(engine->ui_runs.size(), 0u);
  // Unlike a document run, a UI run is stored even without glyphs, so callers get a valid index in
  // either case.
  const std::size_t run = shape_ui_run(*engine, "Home", TextStyle::LabelLarge);
  EXPECT_TRUE(engine->ui_runs[run].glyphs.empty());
  EXPECT_EQ(engine->ui_runs[run].width, 0.0f);
}

TEST(DocFontMeasure, ShapedFontsUseTheFaceMetrics) {
  const Painter painter = interface_painter();
  const DocFont font{"Inter 18pt", 11.0f};
  const float line = painter.doc_line_height(font);
  const float ascent = painter.doc_ascent(font);
  // The em is about 14.67 px here, so these bounds are loose limits around the face's own figures
  // rather than exact metrics.
  EXPECT_GT(line, ascent);
  EXPECT_GT(ascent, 10.0f);
  EXPECT_LT(line, 22.0f);
  // The line height and the ascent come from one cached entry for the font key.
  EXPECT_EQ(painter.engine().borrow()->doc_metrics.size(), 1u);
  const float width = painter.doc_text_width("Hello", font);
  EXPECT_GT(width, 20.0f);
  EXPECT_LT(width, 60.0f);
  EXPECT_EQ(painter.doc_text_width("Hello", font), width);
}

TEST(FontSubstitution, ReportsOnlyOtherFaces) {
  EXPECT_EQ(normalised_font_name("Times New Roman"), "timesnewroman");
  // Accented letters and digits stay, while the hyphen and the space are dropped.
  EXPECT_EQ(normalised_font_name("Đà-Nẵng 2"), "đànẵng2");
  const DocFontKey calibri{"Calibri", 22, true, false};
  EXPECT_EQ(
      font_substitution_line(calibri, "Inter18pt-Regular"),
      "[sheet-font] family Calibri (bold=true italic=false) not on this machine \u2014 drawing with face "
      "Inter18pt-Regular\n");
  // Only the start of the face name has to match: "arialboldmt" begins with "arial". A bold face
  // standing in for a regular one is therefore not reported.
  EXPECT_EQ(font_substitution_line({"Arial", 22, false, false}, "Arial-BoldMT"), std::nullopt);
  EXPECT_EQ(font_substitution_line({"Liberation Sans", 22, false, false}, "LiberationSans-Bold"),
            std::nullopt);
  // A family without letters or digits normalises to nothing and cannot be compared, so there is
  // no report.
  EXPECT_EQ(font_substitution_line({"- -", 22, false, false}, "Inter18pt-Regular"), std::nullopt);
}

TEST(FontSubstitution, IsWrittenOncePerFontKey) {
  const Painter painter = interface_painter();
  ::testing::internal::CaptureStderr();
  // The second text reuses the 11 pt key and stays silent; 12 pt is a new key and reports again,
  // which makes two lines.
  painter.doc_text_width("abc", DocFont{"Calibri", 11.0f});
  painter.doc_text_width("other", DocFont{"Calibri", 11.0f});
  painter.doc_text_width("abc", DocFont{"Calibri", 12.0f});
  const std::string out = ::testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = out.find("[sheet-font] family Calibri"); at != std::string::npos;
       at = out.find("[sheet-font] family Calibri", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << out;
}

TEST(DocRuns, TheListEmptiesWholeAtItsLimitKeepingMetrics) {
  const Painter painter = interface_painter();
  const DocFont font{"Inter 18pt", 10.0f};
  // Caches the metrics, and the "M" run shaped for them takes the first slot in the run list.
  painter.doc_line_height(font);
  auto engine = painter.engine().borrow_mut();
  // The current size is part of the text, so each text is new. A repeated one would be a cache
  // hit, the list would not grow and the loop would not end.
  while (engine->doc_runs.size() < kMaxDocRuns) {
    ASSERT_TRUE(shape_doc_run(*engine, fmt::format("r{}", engine->doc_runs.size()), font).has_value());
  }
  EXPECT_EQ(shape_doc_run(*engine, "fresh", font), 0u);
  EXPECT_EQ(engine->doc_runs.size(), 1u);
  // Metrics are stored by value under the font key and do not refer to runs, so clearing the runs
  // need not touch them.
  EXPECT_EQ(engine->doc_metrics.size(), 1u);
}

}  // namespace
}  // namespace viewer::ui::painter

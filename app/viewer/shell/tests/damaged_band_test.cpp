// Typing repaints the damaged band: after the first frame, a frame keeps
// the previous frame's pixels and repaints the boxes an edit changed (the
// edited lines, the caret's old and new places, the status bar's texts).
// The check paints every frame whole as well, pages rasterised afresh, into
// a cleared frame: the two must not differ in any pixel, over typing,
// Enter and Backspace in a paragraph and typing into a table's cell. A frame
// with nothing changed paints nothing.

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::shell {
namespace {

using ::viewer::shell::shell_tests::kData;
const Instant kBandNow = Instant{} + std::chrono::seconds(90);

struct TypingStep {
  const char* name;
  std::optional<KeyPressed> key;
  std::string text;
};

class DamagedBand : public shell_tests::ShellTest {
 protected:
  DamagedBand() : ShellTest(kBandNow, 1000, 800) {}
  void SetUp() override {
    ShellTest::SetUp();
    app.timers.recent_refreshed_at = kBandNow;
    app.frame.redraw_cache = std::make_unique<RedrawCache>();
    app.frame.redraw_cache->check.emplace();
  }
  const DamageCheck& check() const { return *app.frame.redraw_cache->check; }
  void redraw() { on_window_event(app, RedrawRequested{}, kBandNow); }
  void run(const TypingStep& step) {
    if (step.key) run_key(app, *step.key, kBandNow);
    if (!step.text.empty()) run_text(app, step.text, kBandNow);
    redraw();
  }
  // Runs the steps, each followed by a frame, and checks each frame against
  // the whole one; true when every frame after the first was painted in part.
  void run_script(const std::vector<TypingStep>& steps) {
    redraw();
    ASSERT_EQ(check().frames, 1u);
    EXPECT_EQ(check().damaged_frames, 0u) << "the first frame is painted whole";
    for (const TypingStep& step : steps) {
      const std::uint64_t damaged = check().damaged_frames;
      const std::uint64_t differing = check().differing_pixels;
      run(step);
      EXPECT_EQ(check().differing_pixels, differing) << step.name << ": the frame differs from a whole one";
      EXPECT_EQ(check().damaged_frames, damaged + 1) << step.name << ": the frame was painted whole";
    }
  }
};

const std::vector<TypingStep> kTypingSteps{
    {"a letter", std::nullopt, "a"},
    {"a word", std::nullopt, "bcd "},
    {"a word that wraps", std::nullopt, "wrapping words enough to push the line over its end "},
    {"Backspace", KeyPressed{Key::Backspace, 0}, ""},
    {"Enter", KeyPressed{Key::Enter, 0}, ""},
    {"a letter on the new line", std::nullopt, "x"},
    {"the caret moves", KeyPressed{Key::ArrowLeft, 0}, ""},
    {"Delete", KeyPressed{Key::Delete, 0}, ""},
};

TEST_F(DamagedBand, TypingInAParagraphRepaintsTheBandAndEqualsAWholeFrame) {
  open_document_tab(app, kData + "/small.docx", kBandNow);
  ASSERT_TRUE(app.session.doc);
  run_script(kTypingSteps);
  EXPECT_EQ(check().differing_frames, 0u);
  // A letter changes a line, the caret and the status bar, not the window.
  EXPECT_LT(check().repainted_pixels, check().window_pixels / 4);
}

TEST_F(DamagedBand, TypingIntoATableCellRepaintsTheBandAndEqualsAWholeFrame) {
  open_document_tab(app, kData + "/table_first.docx", kBandNow);
  ASSERT_TRUE(app.session.doc);
  ASSERT_FALSE(app.session.doc->layout.cell_boxes.empty()) << "the fixture starts with a table";
  run_script(kTypingSteps);
  EXPECT_EQ(check().differing_frames, 0u);
}

TEST_F(DamagedBand, AFrameWithNothingChangedPaintsNothing) {
  open_document_tab(app, kData + "/small.docx", kBandNow);
  ASSERT_TRUE(app.session.doc);
  redraw();
  run({"a letter", std::nullopt, "a"});
  const std::uint64_t repainted = check().repainted_pixels;
  redraw();
  EXPECT_EQ(check().damaged_frames, 2u);
  EXPECT_EQ(check().repainted_pixels, repainted) << "nothing changed, yet pixels were painted";
  EXPECT_EQ(check().differing_pixels, 0u);
}

// The frame the boxes are painted in is made in the idle turn after the
// first frame (which makes only what it shows), not by the first keystroke's
// frame, which paints its boxes in that one and still equals a whole frame;
// a resized window's idle turn makes it again at the new size.
TEST_F(DamagedBand, TheFrameForTheBoxesIsMadeAheadInTheIdleTurn) {
  open_document_tab(app, kData + "/small.docx", kBandNow);
  ASSERT_TRUE(app.session.doc);
  on_about_to_wait(app, kBandNow);
  RedrawCache& cache = *app.frame.redraw_cache;
  EXPECT_FALSE(cache.scratch) << "made before any frame was presented";
  redraw();
  ASSERT_TRUE(cache.frame);
  EXPECT_FALSE(cache.scratch) << "the first frame made more than it shows";
  on_about_to_wait(app, kBandNow);
  ASSERT_TRUE(cache.scratch) << "not made in the idle turn";
  EXPECT_EQ(cache.scratch->width(), cache.frame->width());
  EXPECT_EQ(cache.scratch->height(), cache.frame->height());
  const cairo_surface_t* ahead = cache.scratch->surface();
  run({"a letter", std::nullopt, "a"});
  EXPECT_EQ(check().damaged_frames, 1u);
  EXPECT_EQ(check().differing_pixels, 0u);
  ASSERT_TRUE(cache.scratch);
  EXPECT_EQ(cache.scratch->surface(), ahead) << "the keystroke's frame made its own";

  window->set_size(700, 500);
  redraw();
  on_about_to_wait(app, kBandNow);
  ASSERT_TRUE(cache.scratch);
  EXPECT_EQ(cache.scratch->width(), 700u);
  EXPECT_EQ(cache.scratch->height(), 500u);
}

// A wheel step moves the view's pixels with the pages and repaints what came
// into view and what else changed (scroll bar, rulers, page number): down,
// far enough for new pages to come in, back up, by pixels and by lines.
TEST_F(DamagedBand, ScrollStepsMoveTheViewAndEqualAWholeFrame) {
  open_document_tab(app, kData + "/pages.docx", kBandNow);
  ASSERT_TRUE(app.session.doc);
  ASSERT_GT(app.session.doc->layout.pages.size(), 2u) << "the fixture has pages to scroll through";
  redraw();
  struct Step {
    const char* name;
    MouseWheel wheel;
  };
  std::vector<Step> steps;
  for (int i = 0; i < 30; ++i) steps.push_back({"a line down", {0.0f, -1.0f, false}});
  steps.push_back({"three lines down", {0.0f, -3.0f, false}});
  steps.push_back({"37 pixels down", {0.0f, -37.0f, true}});
  for (int i = 0; i < 12; ++i) steps.push_back({"a line up", {0.0f, 1.0f, false}});
  for (const Step& step : steps) {
    const std::uint64_t damaged = check().damaged_frames;
    const std::uint64_t differing = check().differing_pixels;
    const std::uint64_t repainted = check().repainted_pixels;
    on_mouse_wheel(app, step.wheel, kBandNow);
    redraw();
    EXPECT_EQ(check().differing_pixels, differing) << step.name << ": the frame differs from a whole one";
    EXPECT_EQ(check().damaged_frames, damaged + 1) << step.name << ": the frame was painted whole";
    EXPECT_LT(check().repainted_pixels - repainted, std::uint64_t{1000} * 800 / 2)
        << step.name << ": a step repainted half the window";
  }
  EXPECT_EQ(check().differing_frames, 0u);
}

TEST_F(DamagedBand, AFrameAfterTheWindowWasUncoveredIsPaintedWhole) {
  open_document_tab(app, kData + "/small.docx", kBandNow);
  ASSERT_TRUE(app.session.doc);
  redraw();
  forget_frame_pixels(app.frame);
  redraw();
  EXPECT_EQ(check().damaged_frames, 0u);
  EXPECT_EQ(check().differing_pixels, 0u);
}

}  // namespace
}  // namespace viewer::shell

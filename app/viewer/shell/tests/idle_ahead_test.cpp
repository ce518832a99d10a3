// Work the idle turns do ahead of need. A document shown before it is laid
// out to its end: the window paints its first pages, the idle turns bring
// the rest a few pages at a time (each turn asks for a frame and for no
// sleep), the result is the whole layout field for field, and input first
// ends what is pending. The page next to the shown ones is rasterised ahead,
// and the frame it scrolls into copies that image.

#include <chrono>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::shell {
namespace {

using ::viewer::shell::shell_tests::kData;
const Instant kIdleNow = Instant{} + std::chrono::seconds(90);

class LayoutRest : public shell_tests::ShellTest {
 protected:
  LayoutRest() : ShellTest(kIdleNow) {}
  void SetUp() override {
    ShellTest::SetUp();
    app.timers.recent_refreshed_at = kIdleNow;
  }
  // The layout of the fixture laid out at once.
  velm_layout::DocLayout whole_layout() {
    AppState other;
    open_document_tab(other, kData + "/pages.docx", kIdleNow);
    EXPECT_TRUE(other.session.doc && !other.session.doc->pending_layout);
    return other.session.doc ? other.session.doc->layout : velm_layout::DocLayout{};
  }
};

TEST_F(LayoutRest, TheFirstPagesArePaintedAndTheRestFollowsThroughIdleTurns) {
  const velm_layout::DocLayout whole = whole_layout();
  ASSERT_GE(whole.pages.size(), 3u) << "the fixture must be longer than the first screen asked for";

  app.session.first_layout_pages = 1;
  open_document_tab(app, kData + "/pages.docx", kIdleNow);
  ASSERT_TRUE(app.session.doc);
  ASSERT_TRUE(app.session.doc->pending_layout);
  const velm_layout::DocLayout& shown = app.session.doc->layout;
  ASSERT_GE(shown.pages.size(), 1u);
  ASSERT_LT(shown.pages.size(), whole.pages.size());
  for (std::size_t p = 0; p < shown.pages.size(); ++p) EXPECT_EQ(shown.pages[p], whole.pages[p]) << p;

  // The window paints what is there, before the rest is laid out.
  on_window_event(app, RedrawRequested{}, kIdleNow);
  ASSERT_TRUE(app.frame.redraw_cache && app.frame.redraw_cache->frame);
  EXPECT_TRUE(app.session.doc->pending_layout);
  EXPECT_NE(window->title.find(fmt::format("/{}", shown.pages.size())), std::string::npos) << window->title;
  const std::optional<Deadline> due = next_deadline(app, kIdleNow);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->kind, TimerKind::LayoutRest);
  EXPECT_EQ(due->at, kIdleNow) << "the loop must not sleep while pages are still to come";

  // Idle turns, each after a painted frame, with a clock that never moves
  // on its own.
  std::size_t turns = 0;
  std::size_t pages_before = shown.pages.size();
  while (app.session.doc->pending_layout && turns < whole.pages.size()) {
    const int redraws = window->redraws;
    const Instant now = kIdleNow + std::chrono::milliseconds(turns);
    const WakeUp wake = on_about_to_wait(app, now);
    ++turns;
    EXPECT_GT(window->redraws, redraws) << "a turn that brought pages asks for a frame";
    EXPECT_GE(app.session.doc->layout.pages.size(), pages_before);
    pages_before = app.session.doc->layout.pages.size();
    if (app.session.doc->pending_layout) {
      ASSERT_TRUE(wake.until);
      EXPECT_EQ(*wake.until, now);
    }
    on_window_event(app, RedrawRequested{}, now);
  }
  EXPECT_FALSE(app.session.doc->pending_layout) << "the rest never arrived";
  EXPECT_TRUE(app.session.doc->layout == whole) << "the layout made in turns differs from the whole one";
  EXPECT_EQ(app.session.doc->layout.blocks, whole.blocks);
  EXPECT_NE(window->title.find("/" + std::to_string(whole.pages.size())), std::string::npos) << window->title;
  const std::optional<Deadline> after = next_deadline(app, kIdleNow + std::chrono::seconds(1));
  EXPECT_TRUE(!after || after->kind != TimerKind::LayoutRest);
}

TEST_F(LayoutRest, InputEndsThePendingLayoutBeforeItIsHandled) {
  const velm_layout::DocLayout whole = whole_layout();
  struct InputCase {
    const char* name;
    WindowEvent event;
  };
  const InputCase cases[] = {
      {"key", KeyPressed{Key::ArrowDown, 0}},
      {"text", TextCommitted{"x"}},
  };
  for (const InputCase& c : cases) {
    // The same input on a document laid out whole at open: an edit changes
    // the layout, so both must have met the same input.
    AppState whole_app;
    open_document_tab(whole_app, kData + "/pages.docx", kIdleNow);
    ASSERT_TRUE(whole_app.session.doc && !whole_app.session.doc->pending_layout) << c.name;
    on_window_event(whole_app, c.event, kIdleNow);
    relayout_and_refresh(whole_app);

    app.session.first_layout_pages = 1;
    open_document_tab(app, kData + "/pages.docx", kIdleNow);
    ASSERT_TRUE(app.session.doc && app.session.doc->pending_layout) << c.name;
    ASSERT_LT(app.session.doc->layout.pages.size(), whole.pages.size()) << c.name;
    on_window_event(app, c.event, kIdleNow);
    EXPECT_FALSE(app.session.doc->pending_layout) << c.name;
    relayout_and_refresh(app);
    EXPECT_EQ(app.session.doc->layout.pages, whole_app.session.doc->layout.pages) << c.name;
    EXPECT_EQ(app.session.doc->layout.blocks.size(), whole_app.session.doc->layout.blocks.size()) << c.name;
  }
}

TEST_F(LayoutRest, ARelayoutReachedWithoutInputStillGivesTheWholeLayout) {
  // Without an edit the pending pass is finished; after an edit made under
  // it (its blocks are stale then) the document is laid out afresh.
  for (const bool edited : {false, true}) {
    AppState whole_app;
    open_document_tab(whole_app, kData + "/pages.docx", kIdleNow);
    ASSERT_TRUE(whole_app.session.doc);
    if (edited) {
      ASSERT_TRUE(doc_state::type_text(*whole_app.session.doc, "Typed "));
    }
    relayout_and_refresh(whole_app);

    app.session.first_layout_pages = 1;
    open_document_tab(app, kData + "/pages.docx", kIdleNow);
    ASSERT_TRUE(app.session.doc && app.session.doc->pending_layout);
    if (edited) {
      ASSERT_TRUE(doc_state::type_text(*app.session.doc, "Typed "));
    }
    relayout_and_refresh(app);
    EXPECT_FALSE(app.session.doc->pending_layout) << edited;
    EXPECT_EQ(app.session.doc->layout.pages, whole_app.session.doc->layout.pages) << edited;
    EXPECT_EQ(app.session.doc->layout.lines, whole_app.session.doc->layout.lines) << edited;
    EXPECT_EQ(app.session.doc->layout.blocks, whole_app.session.doc->layout.blocks) << edited;
  }
}

TEST_F(LayoutRest, ThePageBelowIsRasterisedAheadAndCopiedWhenItScrollsIn) {
  open_document_tab(app, kData + "/pages.docx", kIdleNow);
  ASSERT_TRUE(app.session.doc && !app.session.doc->pending_layout);
  const std::size_t page_count = app.session.doc->layout.pages.size();
  on_window_event(app, RedrawRequested{}, kIdleNow);
  ASSERT_TRUE(app.frame.redraw_cache && app.frame.redraw_cache->shown);
  RedrawCache& cache = *app.frame.redraw_cache;
  const auto [first, last] = *cache.shown;
  EXPECT_EQ(first, 0u);
  ASSERT_LT(last + 1, page_count);
  EXPECT_FALSE(cache.pages.contains(last + 1));
  EXPECT_EQ(neighbour_page_due(app), last + 1);
  const std::optional<Deadline> due = next_deadline(app, kIdleNow);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->kind, TimerKind::NeighbourRaster);
  EXPECT_EQ(due->at, kIdleNow);

  // Making the page ahead changes nothing shown, so it asks for no frame
  // (the idle turn may ask for one for its own reasons, e.g. the caret).
  const int redraws = window->redraws;
  EXPECT_TRUE(raster_neighbour_page(app));
  ASSERT_TRUE(cache.pages.contains(last + 1));
  EXPECT_EQ(window->redraws, redraws) << "nothing shown changed";
  on_about_to_wait(app, kIdleNow);
  EXPECT_EQ(neighbour_page_due(app), std::nullopt) << "no page above the first";
  const cairo_surface_t* ahead = cache.pages.at(last + 1).image.surface();

  // Scrolled to the page below: its image is the one made ahead, and the
  // page above the shown ones is now the one due.
  app.frame.scroll_y = static_cast<float>(app.session.doc->layout.page_height) * cache.px_per_twip *
                       static_cast<float>(last + 1);
  on_window_event(app, RedrawRequested{}, kIdleNow);
  ASSERT_TRUE(cache.shown);
  ASSERT_LE(cache.shown->first, last + 1);
  ASSERT_GE(cache.shown->second, last + 1);
  EXPECT_EQ(cache.pages.at(last + 1).image.surface(), ahead);
  if (cache.shown->first > 0) {
    EXPECT_TRUE(cache.pages.contains(cache.shown->first - 1)) << "kept for a scroll back";
  }

  // A changed layout makes the images ahead stale: none is made for it.
  ++app.session.doc->layout_counter;
  EXPECT_EQ(neighbour_page_due(app), std::nullopt);
}

}  // namespace
}  // namespace viewer::shell

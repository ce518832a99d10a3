// An edit near the top of a long document is laid out only as far as the
// pages on screen and the next one; the pages after it show an earlier
// layout until something reads them or the idle turns reach them. A jump to
// the end, a frame scrolled down and the idle turns each see what a full
// layout of the edited document gives.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <velm_test_support/temp_home.hpp>

#include "fake_window.hpp"
#include "open_body.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/open_built.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::shell {
namespace {

const Instant kStaleNow = Instant{} + std::chrono::seconds(90);

std::string long_body() {
  std::string body;
  for (int i = 0; i < 200; ++i) {
    body += doc_state_test::para(fmt::format(
        "Paragraph {} with words enough to wrap onto a second line of the page, more or less so.", i));
  }
  return body;
}

class StaleLayout : public velm_test_support::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    i18n::set_current_lang(i18n::Lang::En);
    open_and_edit(app);
    ASSERT_TRUE(doc_state::first_stale_page(*app.session.doc)) << "the edit laid out the whole document";
    full = whole_layout();
    ASSERT_GT(full.pages.size(), 8u);
    EXPECT_GE(*doc_state::first_stale_page(*app.session.doc),
              last_page_on_screen(app.frame, app.session) + 1 + kPagesPastScreen);
    expect_settled("after the edit");
  }
  // The long document in a window that painted it once, with lines gained
  // in its second paragraph: they move every page break after it.
  void open_and_edit(AppState& a) {
    a.timers.started_at = kStaleNow;
    a.timers.recent_refreshed_at = kStaleNow;
    a.frame.window = window;
    ASSERT_TRUE(testing::put_body(a, long_body()));
    a.frame.first_frame_presented = true;
    on_window_event(a, RedrawRequested{}, kStaleNow);
    a.session.doc->caret = velm_doc::TextPos{1, 0};
    for (int i = 0; i < 40; ++i) run_text(a, "gained words ", kStaleNow);
  }
  velm_layout::DocLayout whole_layout() {
    DocState& doc = *app.session.doc;
    return velm_layout::layout_document(doc.ctx, *doc.doc, doc.layout_parts(), doc.footnotes);
  }
  // The pages before the first stale one are those of a full layout.
  void expect_settled(const std::string& when) {
    const velm_layout::DocLayout& now = app.session.doc->layout;
    const std::uint64_t settled = doc_state::first_stale_page(*app.session.doc).value_or(now.pages.size());
    for (std::uint64_t p = 0; p < settled && p < full.pages.size(); ++p) {
      EXPECT_TRUE(p < now.pages.size() && now.pages[p] == full.pages[p]) << when << ": page " << p;
    }
  }
  // Every page the last frame showed, or kept ready beside it, is settled.
  void expect_images_settled(const std::string& when) {
    ASSERT_TRUE(app.frame.redraw_cache && app.frame.redraw_cache->shown) << when;
    const std::uint64_t settled =
        doc_state::first_stale_page(*app.session.doc).value_or(app.session.doc->layout.pages.size());
    EXPECT_GT(settled, app.frame.redraw_cache->shown->second) << when << ": a page on screen is stale";
    for (const auto& [index, image] : app.frame.redraw_cache->pages) {
      EXPECT_LT(index, settled) << when << ": an image of a stale page is kept";
    }
  }

  AppState app;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(800, 600, 1.0f);
  velm_layout::DocLayout full;
};

TEST_F(StaleLayout, CtrlEndPutsTheCaretWhereTheFullLayoutHasIt) {
  app.frame.modifiers = kModCtrl;
  run_key(app, KeyPressed{Key::End, 0}, kStaleNow);
  app.frame.modifiers = 0;
  const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(*app.session.doc);
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->page, full.pages.size() - 1);
  expect_settled("after Ctrl+End");
  EXPECT_FALSE(doc_state::first_stale_page(*app.session.doc))
      << "the end was reached: nothing after it is stale";
  EXPECT_TRUE(app.session.doc->layout == full);
  on_window_event(app, RedrawRequested{}, kStaleNow);
  expect_images_settled("the frame at the end");
  EXPECT_NE(window->title.find(fmt::format("/{}", full.pages.size())), std::string::npos) << window->title;
}

// Down arrows from the top walk the caret line by line past the pages the
// edit laid out: each step lands where it lands over a full layout.
TEST_F(StaleLayout, DownArrowsWalkPastTheSettledPagesAsOverAFullLayout) {
  AppState whole;
  open_and_edit(whole);
  doc_state::complete_layout(*whole.session.doc);
  ASSERT_TRUE(whole.session.doc->layout == full);
  const std::uint64_t stale_page = *doc_state::first_stale_page(*app.session.doc);
  for (AppState* a : {&app, &whole}) a->session.doc->caret = velm_doc::TextPos{1, 0};
  bool passed = false;
  for (int step = 0; step < 400 && !passed; ++step) {
    for (AppState* a : {&app, &whole}) on_window_event(*a, KeyPressed{Key::ArrowDown, 0}, kStaleNow);
    ASSERT_EQ(app.session.doc->caret, whole.session.doc->caret) << "step " << step;
    const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(*app.session.doc);
    ASSERT_TRUE(caret);
    const std::optional<doc_state::CaretRect> expected = doc_state::caret_rect(*whole.session.doc);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(caret->page == expected->page && caret->top == expected->top && caret->x == expected->x)
        << "step " << step << ": page " << caret->page << " top " << caret->top << ", a full layout has page "
        << expected->page << " top " << expected->top;
    passed = caret->page > stale_page;
  }
  EXPECT_TRUE(passed) << "the caret never reached the pages the edit left stale";
  expect_settled("after the down arrows");
}

// The find panel groups its hits by page: a hit on the last page is listed
// under the page a full layout puts it on.
TEST_F(StaleLayout, FindListsAHitOnALatePageUnderItsSettledPage) {
  AppState whole;
  open_and_edit(whole);
  doc_state::complete_layout(*whole.session.doc);
  std::vector<std::uint64_t> pages[2];
  int which = 0;
  for (AppState* a : {&app, &whole}) {
    refresh_find_hits(a->session, a->chrome);
    find_panel(a->chrome).view.query.needle = "Paragraph 199 ";
    run_find_now(*a);
    await_find_search(*a);
    ASSERT_TRUE(find_panel(a->chrome).view.groups);
    for (const ui::FindResultGroup& group : *find_panel(a->chrome).view.groups)
      pages[which].push_back(group.page);
    ++which;
  }
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_FALSE(doc_state::first_stale_page(*app.session.doc)) << "the search listed pages it had not settled";
}

TEST_F(StaleLayout, AFrameScrolledDownPaintsOnlySettledPages) {
  // Down by a few screens, not to the end: the pages painted are settled,
  // what lies further on may stay stale.
  for (int screen = 1; screen <= 4; ++screen) {
    app.frame.scroll_y += 600.0f * static_cast<float>(screen);
    on_window_event(app, RedrawRequested{}, kStaleNow);
    expect_images_settled(fmt::format("scrolled {} screens", screen));
    expect_settled(fmt::format("scrolled {} screens", screen));
  }
}

TEST_F(StaleLayout, IdleTurnsFinishTheLayoutKeepingTheImagesOfSettledPages) {
  const std::optional<Deadline> due = next_deadline(app, kStaleNow);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->kind, TimerKind::LayoutRest);
  EXPECT_EQ(due->at, kStaleNow) << "the loop must not sleep while pages are stale";
  on_window_event(app, RedrawRequested{}, kStaleNow);
  std::size_t turns = 0;
  std::size_t kept = 0;
  while (doc_state::first_stale_page(*app.session.doc) && turns < 2 * full.pages.size()) {
    ASSERT_TRUE(app.frame.redraw_cache && app.frame.redraw_cache->pages.contains(0));
    const cairo_surface_t* first_page = app.frame.redraw_cache->pages.at(0).image.surface();
    const std::size_t pages_before = app.session.doc->layout.pages.size();
    const int redraws = window->redraws;
    const std::optional<std::uint64_t> stale_before = doc_state::first_stale_page(*app.session.doc);
    const Instant now = kStaleNow + std::chrono::milliseconds(turns);
    on_about_to_wait(app, now);
    ++turns;
    expect_settled(fmt::format("turn {}", turns));
    // A turn may rasterise the page ahead instead; one that laid out pages
    // asks for a frame.
    if (doc_state::first_stale_page(*app.session.doc) != stale_before) {
      EXPECT_GT(window->redraws, redraws) << "turn " << turns;
    }
    on_window_event(app, RedrawRequested{}, now);
    expect_images_settled(fmt::format("turn {}", turns));
    // A header may print the page count: only while it stays are the
    // images of the settled pages kept.
    if (app.session.doc->layout.pages.size() == pages_before) {
      EXPECT_EQ(app.frame.redraw_cache->pages.at(0).image.surface(), first_page)
          << "turn " << turns << ": the first page, settled before it, was painted again";
      ++kept;
    }
  }
  EXPECT_GT(turns, 1u) << "the rest came in one turn: the turns do not share the work";
  EXPECT_GT(kept, 0u);
  EXPECT_FALSE(doc_state::first_stale_page(*app.session.doc)) << "the stale pages were never laid out";
  EXPECT_TRUE(app.session.doc->layout == full) << "the layout finished in turns differs from a full one";
  const std::optional<Deadline> after = next_deadline(app, kStaleNow + std::chrono::seconds(1));
  EXPECT_TRUE(!after || after->kind != TimerKind::LayoutRest);
}

}  // namespace
}  // namespace viewer::shell

/*
 * Checks the arithmetic that turns a window size, a page size in twips and a zoom into what is on
 * screen: the fitted zoom, the scroll limits, the column's position, the page number and the
 * title. Each test fills an AppState by hand with a fake document and, where one is needed, a fake
 * window, then calls one function on it. Sizes convert at 15 twips per pixel, so the usual 12240 ×
 * 15840 page is 816 × 1056 px at zoom 1 and scale 1. Setting manual_zoom puts the stored zoom in
 * force; otherwise the page is fitted to the view.
 */
#include "viewer/shell/viewport.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fake_window.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/open_document.hpp"

namespace viewer::shell {
namespace {

// A document of `pages` pages of one size; nothing else of it is read.
std::unique_ptr<DocState> fake_document(std::int32_t page_width, std::int32_t page_height,
                                        std::size_t pages) {
  auto doc = std::make_unique<DocState>();
  // Page sizes are in twips, while the views and scroll offsets in these tests are in pixels.
  doc->layout.page_width = page_width;
  doc->layout.page_height = page_height;
  // The pages are default-constructed, since only their number counts here; zero pages is a valid
  // input and is tested.
  doc->layout.pages.resize(pages);
  doc->name = "report.docx";
  return doc;
}

struct FitCase {
  const char* name;
  float view_width;
  std::int32_t page_width;
  float scale;
  float expected;
};

// The fit takes 32 px off the view, keeps at least 64 px, converts to twips and divides by page
// width and scale, with 1 as the ceiling. For 600 px that is 568 × 15 / 12240 = 0.70; for 900 px
// it is 868 × 15 / 12240 = 1.06, cut to 1. A page width of 0 is replaced by 1 before the division,
// and the huge result is cut to 1 too.
TEST(FitZoom, PageAsWideAsTheViewNeverBeyondOne) {
  const std::vector<FitCase> cases = {
      {"900 px view is capped at 1", 900, 12240, 1, 1.0f},
      {"600 px view", 600, 12240, 1, 568.0f * 15 / 12240},
      {"scale 2 in 900 px", 900, 12240, 2, 868.0f * 15 / 12240 / 2},
      {"narrow view takes the 64 px floor", 50, 12240, 1, 64.0f * 15 / 12240},
      {"NaN width counts as 0", std::nanf(""), 12240, 1, 64.0f * 15 / 12240},
      {"negative width counts as 0", -300, 12240, 1, 64.0f * 15 / 12240},
      {"zero page width counts as 1", 600, 0, 1, 1.0f},
  };
  for (const FitCase& c : cases)
    EXPECT_NEAR(fit_zoom(c.view_width, c.page_width, c.scale), c.expected, 1e-5) << c.name;
}

TEST(EffectiveZoom, ScaleBelowHalfCountsAsHalf) {
  AppState app;
  app.session.doc = fake_document(12240, 15840, 3);
  app.frame.window = std::make_shared<FakeWindow>(600, 800, 0.25f);
  EXPECT_FLOAT_EQ(effective_scale(app.frame), 0.5f);
  app.frame.last_frame = LastFrame{{0, 0, 600, 800}, {0, 0, 600, 800}};
  // 568 / 12240 / (0.5 / 15) is about 1.39, so the ceiling decides and the expected zoom is 1.
  EXPECT_NEAR(effective_zoom(app.frame, app.session), std::min(1.0f, 568.0f / 12240 / (0.5f / 15)), 1e-5);
  app.session.doc.reset();
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 1.0f) << "no document: neutral zoom";
  // A manual zoom wins even with no document, and may exceed the ceiling of 1 that holds for the
  // fit.
  app.frame.manual_zoom = true;
  app.frame.zoom = 1.5f;
  EXPECT_FLOAT_EQ(effective_zoom(app.frame, app.session), 1.5f);
}

// The stored zoom stays within 0.25 to 3: a request for 5 is kept as 3 and one for 0.1 as 0.25.
TEST(SetZoom, ClampsAndSetsTheManualFlag) {
  for (const auto& [asked, stored] :
       std::vector<std::pair<float, float>>{{5.0f, 3.0f}, {0.1f, 0.25f}, {1.25f, 1.25f}}) {
    AppState app;
    auto window = std::make_shared<FakeWindow>(800, 600, 1.0f);
    app.frame.window = window;
    set_zoom(app.frame, app.session, asked);
    EXPECT_TRUE(app.frame.manual_zoom);
    EXPECT_FLOAT_EQ(app.frame.zoom, stored) << asked;
    EXPECT_EQ(window->redraws, 1) << "a redraw is asked for even without a document";
  }
}

TEST(SetZoom, KeepsTheMiddleOfTheViewInPlace) {
  AppState app;
  app.session.doc = fake_document(12240, 15840, 10);
  app.frame.window = std::make_shared<FakeWindow>(800, 600, 1.0f);
  app.frame.last_frame = LastFrame{{0, 0, 800, 600}, {0, 0, 800, 600}};
  app.frame.manual_zoom = true;
  app.frame.zoom = 1.0f;
  app.frame.scroll_x = 0;
  app.frame.scroll_y = 1000;
  set_zoom(app.frame, app.session, 2.0f);
  // The point in the middle of the view stays put. Across, it is 0 + 400, doubled to 800, less
  // half the view = 400. Down, it is 1000 + 300, doubled to 2600, less 300 = 2300. Ten pages leave
  // enough room that the scroll limits do not cut either value.
  EXPECT_FLOAT_EQ(app.frame.scroll_x, 400.0f);
  EXPECT_FLOAT_EQ(app.frame.scroll_y, 2300.0f);
}

TEST(DocViewport, ColumnCentredOnTheWindowWhileItFits) {
  struct ShiftCase {
    const char* name;
    std::int32_t page_width_twips;
    float expected_shift;
  };
  // A 1000 px window whose view runs from 200 to 1000, at zoom 1 and scale 1.
  for (const ShiftCase& c : std::vector<ShiftCase>{{"600 px page", 600 * 15, -100},
                                                   {"700 px page", 700 * 15, -50},
                                                   {"page wider than the view", 900 * 15, 0}}) {
    AppState app;
    app.session.doc = fake_document(c.page_width_twips, 15840, 1);
    app.frame.manual_zoom = true;
    app.frame.zoom = 1.0f;
    const DocViewport viewport = doc_viewport(app.frame, app.session, 200, 1000, 0, 1000);
    // The shift is measured from the column centred in the view. A 600 px page would start at 300
    // there and at 200 when centred on the window, hence -100. A 700 px page would need to go from
    // 250 to 150, but stops at the view's left edge, 200, hence -50.
    EXPECT_FLOAT_EQ(viewport.column_shift, c.expected_shift) << c.name;
    EXPECT_FLOAT_EQ(viewport.px_per_twip, 1.0f / 15) << c.name;
  }
}

// The page is found from scroll plus half the view height: 1000 + 400 = 1400 px lies past one
// pitch of 1072, so page 2. The result is held between 1 and the page count, and an empty document
// still gives 1.
TEST(PageShown, MiddleOfTheViewNamesThePage) {
  struct PageCase {
    float scroll_y;
    std::size_t pages;
    std::uint64_t expected;
  };
  // A page 15840 twips high at zoom 1, scale 1: pitch 1072 px; view 800 px high.
  for (const PageCase& c :
       std::vector<PageCase>{{0, 5, 1}, {1000, 5, 2}, {100000, 5, 5}, {1000, 1, 1}, {0, 0, 1}}) {
    AppState app;
    app.session.doc = fake_document(12240, 15840, c.pages);
    app.frame.manual_zoom = true;
    app.frame.zoom = 1.0f;
    app.frame.scroll_y = c.scroll_y;
    EXPECT_EQ(page_shown(app.frame, app.session, 800), c.expected)
        << "scroll " << c.scroll_y << " pages " << c.pages;
  }
}

TEST(WindowTitle, NameMarkPageAndZoom) {
  // The language is shared state outside AppState, so it is set before comparing English text.
  i18n::set_current_lang(i18n::Lang::En);
  AppState app;
  EXPECT_EQ(window_title(app.frame, app.session, 1), "Velm Zovuze — drop a .docx file onto this window");
  app.session.doc = fake_document(12240, 15840, 5);
  app.frame.manual_zoom = true;
  app.frame.zoom = 1.25f;
  EXPECT_EQ(window_title(app.frame, app.session, 2), "Velm Zovuze — report.docx · page 2/5 · 125%");
  // The mark needs an edited document with a file path; a read-only one never has it.
  app.session.doc->file_path = "/tmp/report.docx";
  EXPECT_EQ(window_title(app.frame, app.session, 2), "Velm Zovuze — report.docx · page 2/5 · 125%");
}

TEST(ClampScroll, KeepsTheScrollInsideTheContent) {
  AppState app;
  app.session.doc = fake_document(12240, 15840, 2);  // 816 × 1056 px at zoom 1
  app.frame.scroll_x = -20;
  app.frame.scroll_y = 1e9f;
  clamp_scroll(app.frame, app.session, {0, 0, 600, 800}, 1.0f);
  EXPECT_FLOAT_EQ(app.frame.scroll_x, 0.0f);
  // Vertically the content includes a 16 px gap above, between and below the pages: 48 + 2112 -
  // 800 = 1360. Horizontally the page width alone counts, giving 216 below.
  EXPECT_FLOAT_EQ(app.frame.scroll_y, 3 * 16 + 2 * 1056.0f - 800);
  app.frame.scroll_x = 1e9f;
  clamp_scroll(app.frame, app.session, {0, 0, 600, 800}, 1.0f);
  EXPECT_FLOAT_EQ(app.frame.scroll_x, 816.0f - 600);
}

}  // namespace
}  // namespace viewer::shell

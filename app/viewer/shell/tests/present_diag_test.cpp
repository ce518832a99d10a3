/*
 * Checks the drawing diagnostics by taking a fake window through redraws, resizes and idle turns
 * at fixed times and reading diag.log back. During a burst of resizes, frames are stretched from
 * the page images in the redraw cache; once an idle turn finds the burst over, the next redraw
 * renders the pages anew, and the log tells the two kinds apart. VELM_DIAG takes effect when the
 * log is opened, so a test that changes it opens the log again.
 */
#include "viewer/shell/present_diag.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_window.hpp"
#include "shell_fixture.hpp"
#include "shell_test_constants.hpp"
#include "velm_test_support/files.hpp"
#include "velm_test_support/temp_home.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/window_events.hpp"

namespace viewer::shell {
namespace {

using std::chrono::milliseconds;
using ::viewer::shell::shell_tests::kData;
const Instant kDiagStart = Instant{} + std::chrono::seconds(70);

class PresentDiagRun : public shell_tests::ShellTest {
 protected:
  PresentDiagRun() : ShellTest(kDiagStart) {}
  void SetUp() override {
    ShellTest::SetUp();
    ::setenv("VELM_DIAG", "1", 1);
    app.timers.recent_refreshed_at = kDiagStart;
  }
  // The environment belongs to the whole process; left set, the variable would reach tests run
  // later.
  void TearDown() override {
    ::unsetenv("VELM_DIAG");
    TempHomeTest::TearDown();
  }
  std::string diag_log() const { return velm_test_support::read_file(state() / "diag.log"); }
  // The last column of the middle row that is as white as a page.
  std::uint32_t page_right_edge() {
    const render::Pixmap& frame = *app.frame.redraw_cache->frame;
    // Cairo may hold drawing back, so it is flushed before the pixels are read straight from
    // memory.
    cairo_surface_flush(frame.surface());
    const std::uint32_t y = frame.height() / 2;
    // x is unsigned: it is compared before the decrement, so the body sees width - 1 down to 0 and
    // then the loop ends.
    for (std::uint32_t x = frame.width(); x-- > 0;) {
      if ((frame.row(y)[x] & 0xFFFFFF) == 0xFFFFFF) return x;
    }
    return 0;
  }
};

TEST_F(PresentDiagRun, StartupLineAndResizeFramesScaledThenSettled) {
  open_document_tab(app, kData + "/pages.docx", kDiagStart);
  ASSERT_TRUE(app.session.doc);
  // This text comes back as the kind in the start-up line.
  app.frame.presenter_line = "cpu-present";
  open_present_diag(app.frame, kDiagStart);
  ASSERT_TRUE(app.frame.present_diag && app.frame.present_diag->writer)
      << "VELM_DIAG=1 with a state folder opens diag.log";

  // The first frame fills the cache; the scale and page count noted from it are what the stretched
  // frame must leave unchanged.
  on_window_event(app, RedrawRequested{}, kDiagStart);
  const float sharp_scale = app.frame.redraw_cache->px_per_twip;
  ASSERT_GT(sharp_scale, 0.0f);
  const std::size_t cached_pages = app.frame.redraw_cache->pages.size();
  const std::uint32_t wide_right = page_right_edge();

  // A narrower window mid-burst: the fitted zoom shrinks, the pages are
  // stretched from the cache, which keeps its sharp images.
  window->set_size(600, 600);
  on_window_event(app, Resized{600, 600}, kDiagStart + milliseconds(10));
  on_window_event(app, RedrawRequested{}, kDiagStart + milliseconds(10));
  EXPECT_EQ(app.frame.redraw_cache->px_per_twip, sharp_scale);
  EXPECT_EQ(app.frame.redraw_cache->pages.size(), cached_pages);
  const std::uint32_t scaled_right = page_right_edge();
  EXPECT_LT(scaled_right + 100, wide_right) << "the page narrows with the window";

  // The burst settles: the next frame renders the pages anew at the new scale.
  on_about_to_wait(app, kDiagStart + milliseconds(500));
  // This idle turn, 490 ms after the resize, marks the burst as over. The redraw that follows uses
  // up the mark and replaces the cached images.
  ASSERT_TRUE(app.timers.resize_settled);
  on_window_event(app, RedrawRequested{}, kDiagStart + milliseconds(500));
  EXPECT_FALSE(app.timers.resize_settled);
  EXPECT_LT(app.frame.redraw_cache->px_per_twip, sharp_scale);
  EXPECT_NEAR(static_cast<double>(page_right_edge()), static_cast<double>(scaled_right), 2.0)
      << "the stretched frame put the page where the sharp one does";

  const std::vector<std::string> lines = velm_test_support::lines_of(diag_log());
  // The first redraw came before any resize and adds no resize_frame line, which leaves one
  // start-up, one scaled and one settled line.
  ASSERT_EQ(lines.size(), 3u) << diag_log();
  EXPECT_TRUE(lines[0].starts_with("startup kind=\"cpu-present\" version=0.1.7 first_frame_ms=")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("resize_frame kind=scaled raster_ms=")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" upload_mb=0.00")) << "the CPU presenter uploads nothing";
  EXPECT_TRUE(lines[2].starts_with("resize_frame kind=settled raster_ms=")) << lines[2];
  EXPECT_EQ(velm_test_support::mode_of(state() / "diag.log"), 0600u);
}

TEST_F(PresentDiagRun, NoDocumentNoResizeLineAndSwitchedOffNothingAtAll) {
  open_present_diag(app.frame, kDiagStart);
  window->set_size(500, 400);
  on_window_event(app, Resized{500, 400}, kDiagStart);
  on_window_event(app, RedrawRequested{}, kDiagStart);
  EXPECT_EQ(velm_test_support::lines_of(diag_log()).size(), 1u) << "only the start-up line: " << diag_log();

  // Removed first, so that a file found at the end would have to be a new one.
  std::filesystem::remove(state() / "diag.log");
  ::setenv("VELM_DIAG", "true", 1);
  open_present_diag(app.frame, kDiagStart);
  // "true" does not switch the log on as "1" did; present_diag is still there, but without a
  // writer.
  EXPECT_FALSE(app.frame.present_diag->writer.has_value());
  on_window_event(app, RedrawRequested{}, kDiagStart + milliseconds(5));
  EXPECT_FALSE(std::filesystem::exists(state() / "diag.log"));
}

}  // namespace
}  // namespace viewer::shell

// Files another program made that this one refuses, named on the command
// line of a real window: the window shows one notice for the refusal, sized
// for its lines, and the journal keeps the cause.
#include <velm_test_support/corpus.hpp>

#include "fake_window.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/open_document.hpp"
#include "xvfb_window.hpp"

namespace viewer::shell {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::output_of;
using testing::spawn;
using testing::WindowedRun;

class RefusedFile : public WindowedRun {
 protected:
  // The notices' boxes the program paints in a window of this size after the
  // same refusal.
  std::vector<dozu_du::Rect> notice_boxes(AppState& probe, const fs::path& file, std::uint32_t w,
                                          std::uint32_t h) {
    probe.frame.window = std::make_shared<FakeWindow>(w, h, 1.0f);
    open_document_tab(probe, file.string(), Instant{});
    layout_window_chrome(probe, {0, 0, static_cast<float>(w), static_cast<float>(h)}, Instant{});
    std::vector<dozu_du::Rect> boxes;
    for (const dozu_du::HitRegion& r : chrome_session(probe.chrome, probe.prefs).frame.regions) {
      if (r.id.kind() == dozu_du::WidgetKind::Toast) boxes.push_back(r.rect);
    }
    return boxes;
  }
};

TEST_F(RefusedFile, AnEncryptedWorkbookShowsOneNoticeThatSaysSo) {
  const auto found = velm_test_support::corpus_file("hostile", "poi_poifs_protect.xlsx");
  if (!found) {
    if (found.error().folder_absent) GTEST_SKIP() << found.error().text;
    FAIL() << found.error().text;
  }
  i18n::set_current_lang(i18n::Lang::En);
  // A refused file names no document: the window is found by the product name.
  const std::string window = launch_on(*found, "Velm");
  ASSERT_FALSE(window.empty()) << "no window";

  // The journal says why.
  const fs::path events = state() / "events.jsonl";
  ASSERT_TRUE(eventually([&] {
    return velm_test_support::read_file(events).find(R"("ok":false)") != std::string::npos;
  })) << "no refused opening in the journal";
  const std::string journal = velm_test_support::read_file(events);
  EXPECT_NE(journal.find("encrypted (password-protected) document"), std::string::npos) << journal;

  // One box, two lines high: the refusal with its cause, then the hint.
  const auto [w, h] = size_of(window);
  AppState probe;
  const std::vector<dozu_du::Rect> boxes = notice_boxes(probe, *found, w, h);
  const i18n::Strings& en = i18n::strings_for(i18n::Lang::En);
  EXPECT_EQ(probe.chrome.notices, (std::vector<std::string>{en.file.open_failed + " " + en.err.encrypted +
                                                            "\n" + en.file.open_failed_hint_sheet}));
  ASSERT_EQ(boxes.size(), 1u);
  const dozu_du::Rect box = boxes.front();
  EXPECT_GT(box.height(), 2.0f * 14.0f) << "the notice has room for one line only";
  const int inside_x = static_cast<int>(box.x0) + 4;
  const int inside_y = static_cast<int>((box.y0 + box.y1) / 2);
  const int below_y = static_cast<int>(box.y1) + 14;
  std::string inside;
  std::string outside;
  ASSERT_TRUE(eventually([&] {
    inside = pixel(window, inside_x, inside_y);
    outside = pixel(window, static_cast<int>(box.x0) - 8, inside_y);
    return !inside.empty() && inside != outside;
  })) << "no notice painted at "
      << inside_x << "," << inside_y << " (" << inside << " beside " << outside << ")";
  EXPECT_EQ(pixel(window, inside_x, below_y), pixel(window, static_cast<int>(box.x0) - 8, below_y))
      << "a second notice under the first";
}

}  // namespace
}  // namespace viewer::shell

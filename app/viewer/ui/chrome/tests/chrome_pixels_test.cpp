// The chrome painted on the CPU raster: a point inside a region, clear of
// its text and icons, has the colour of the token that fills it, in the
// light and the dark theme.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "fonts/font_db.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::ui {
namespace {

using dozu_du::ThemeToken;
using dozu_du::ToolId;
using dozu_du::WidgetId;
using dozu_du::WidgetKind;

// Scale 1 keeps one layout unit equal to one pixel, which the probes depend on. The font list is
// empty, so the test must look at fills and never at glyphs.
painter::Painter make_painter(const dozu_du::Theme& theme) {
  velm_layout::LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files({});
  return painter::Painter(theme, 1.0f, std::move(fonts));
}

// One pixel to sample and the token whose colour is expected there. The name appears only in
// failure messages.
struct Probe {
  const char* what;
  float x;
  float y;
  ThemeToken token;
};

std::optional<Rect> region(const Frame& f, const WidgetId& id) {
  for (const dozu_du::HitRegion& r : f.regions) {
    if (r.id == id) return r.rect;
  }
  return std::nullopt;
}

// Returns nothing because the fatal check inside needs a void function. Such a failure leaves only
// this call, so the other theme is still tested.
void check_probes(const dozu_du::Theme& theme, const char* theme_name) {
  SCOPED_TRACE(theme_name);
  const painter::Painter painter = make_painter(theme);
  UiState s;
  s.document_open = true;
  s.chrome.home_screen = false;
  s.lang = i18n::Lang::Vi;
  s.facts.document = DocumentState::Editable;
  s.zoom_percent = 100;
  s.page = PageInfo{2, 5};
  ToolbarState t;
  t.marks = {0, 1, 1, 1, 1, 1};
  s.toolbar = t;
  s.chrome.menu.open = MenuPath{1, {1, 0, 0, 0}};  // Edit
  s.chrome.notices = {{"Không lưu được", true}};
  const Rect window{0, 0, 1200, 800};
  // The same painter measures the layout here and draws it below, so regions and pixels agree
  // about text sizes.
  const Frame f = paint_chrome(s, window, painter);
  auto pixmap = render::FramePixmap::make(1200, 800);
  ASSERT_TRUE(pixmap.has_value());
  // Opaque black first, so a place that painting skips shows up as black rather than as leftover
  // memory.
  pixmap->clear(0xFF000000u);
  render::paint_frame_cpu(f.commands, *pixmap, painter);
  const std::vector<std::uint32_t>& words = pixmap->words();

  const float f2 = 280.0f / 15.0f;
  const float menu_mid = (8.0f + f2) * 0.5f;
  // The toolbar starts under the menu bar at 26.6667, and half its height of 44.6667 puts the
  // middle at about 49.
  const float toolbar_mid = 8.0f + f2 + (26.0f + f2) * 0.5f;
  const Rect bold = *region(f, WidgetId::tool(ToolId::Bold));
  const Rect menu = f.panels.at(0);
  const Rect cut = *region(f, WidgetId::menu_item(MenuPath{2, {1, 3, 0, 0}}));
  const Rect toast = *region(f, WidgetId::indexed(WidgetKind::Toast, 0));
  // The bars are sampled near their ends, and the button, menu and toast a few pixels inside an
  // edge, where no text or icon lies. Moving a label or changing the padding may require moving
  // the point.
  const Probe probes[] = {
      {"menu bar", 1195, menu_mid, ThemeToken::MenuBarBackground},
      {"toolbar", 1195, toolbar_mid, ThemeToken::ToolbarBackground},
      {"status bar", 6, 800 - 4, ThemeToken::StatusBarBackground},
      {"bold on", bold.x0 + 3, (bold.y0 + bold.y1) * 0.5f, ThemeToken::ElementActive},
      {"menu panel", menu.x1 - 8, (cut.y0 + cut.y1) * 0.5f, ThemeToken::MenuBackground},
      {"error toast", toast.x0 + 6, (toast.y0 + toast.y1) * 0.5f, ThemeToken::Error},
      {"window", 600, 400, ThemeToken::WindowBackground},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    // Pixels are stored row by row, 1200 to a row, and the coordinates are cut to whole numbers.
    // The menu bar point (1195, 13.33) becomes 13 * 1200 + 1195 = 16795.
    const std::uint32_t word = words.at(static_cast<std::size_t>(p.y) * 1200 + static_cast<std::size_t>(p.x));
    const dozu_du::Rgba want = theme.color(p.token);
    // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest eight. The cast to int
    // comes before the subtraction, since an unsigned difference would wrap around. A deviation of
    // 2 per channel is accepted.
    EXPECT_LE(std::abs(static_cast<int>((word >> 16) & 0xFF) - want.r), 2);
    EXPECT_LE(std::abs(static_cast<int>((word >> 8) & 0xFF) - want.g), 2);
    EXPECT_LE(std::abs(static_cast<int>(word & 0xFF) - want.b), 2);
  }
}

TEST(ChromePixels, RegionsHaveTheirTokensColour) {
  check_probes(dozu_du::defaults().light, "light");
  check_probes(dozu_du::defaults().dark, "dark");
}

}  // namespace
}  // namespace viewer::ui

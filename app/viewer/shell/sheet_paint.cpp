/*
 * Paints the open workbook's window and leaves behind what input handling reads. The screen is
 * first recorded as drawing commands, which are then painted into a pixmap kept between calls and
 * copied to the caller's cairo context. The kept pixels go with the grid viewport and scroll
 * offsets they were painted at, so the next call can tell whether the grid merely scrolled. Last,
 * the frame's regions go to the sheet and the frame itself to the chrome.
 */
#include <cairo.h>

#include "viewer/i18n/strings.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/render/frame_pixmap.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/screen.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/ui/painter/painter.hpp"

// Kept apart from the page painting: the frame pixmap and the page pixmap
// headers each name their own size limits.
namespace viewer::shell {

// Defined where the painter's full type is included, which destroying the window's painter needs.
SheetWindow::SheetWindow() = default;
SheetWindow::~SheetWindow() = default;

void paint_sheet_window(AppState& app, _cairo* cr, std::uint32_t width, std::uint32_t height, Instant now) {
  if (!workbook_open(app.session)) return;
  sheet::SheetApp* sheet = &app.session.sheet_window->sheet;
  SheetWindow& window = *app.session.sheet_window;
  const float scale = app.frame.ui_scale;
  // A new scale or paper setting makes the kept pixels wrong everywhere, so they are dropped along
  // with the painter.
  if (!window.painter || window.painter_scale != scale || window.painter_dark != app.prefs.dark_paper) {
    window.painter = std::make_unique<ui::painter::Painter>(active_theme(app.frame, app.prefs), scale);
    window.painter_scale = scale;
    window.painter_dark = app.prefs.dark_paper;
    window.pixels.reset();
  }
  sheet::sync_sheet_scale(*sheet->session, scale);
  ChromeSession& chrome = chrome_session(app.chrome, app.prefs);
  const ui::UiState ui_state = build_ui_state(app, 0.0f, now);
  dozu_du::Frame frame = dozu_du::frame_start(std::nullopt);
  const sheet::SheetScreenInput input{*sheet->session->grid,
                                      chrome.hovered,
                                      std::nullopt,
                                      i18n::current_lang() == i18n::Lang::En,
                                      app.timers.caret_blink.visible,
                                      app.prefs.scroller_style == dozu_du::ScrollerStyle::Legacy,
                                      app.timers.scroll_recent,
                                      &ui_state};
  const dozu_du::Rect window_rect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  const sheet::SheetScreenResult result =
      sheet::paint_sheet_screen(frame, input, window_rect, *window.painter);
  const float scroll_x = sheet->session->view.scroll_x;
  const float scroll_y = sheet->session->view.scroll_y;
  std::optional<render::ScrolledArea> scrolled;
  // Earlier pixels can be shifted only if the grid still fills the same rectangle; otherwise
  // `scrolled` stays empty.
  if (window.pixels_grid && result.grid_viewport && *window.pixels_grid == *result.grid_viewport) {
    scrolled = render::scrolled_area(*result.grid_viewport, window.pixels_scroll_x, window.pixels_scroll_y,
                                     scroll_x, scroll_y);
  }
  render::FramePixmap* target = window.pixels.paint(frame.commands, width, height, *window.painter, scrolled);
  window.pixels_grid = result.grid_viewport;
  window.pixels_scroll_x = scroll_x;
  window.pixels_scroll_y = scroll_y;
  // Leaves the sheet's and the chrome's previous frame in place, as nothing new reached the
  // window.
  if (target == nullptr) return;
  cairo_surface_t* surface = cairo_get_target(target->cairo());
  // Finishes pending drawing before the surface is read as a source.
  cairo_surface_flush(surface);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  // Copied, because the chrome takes the whole frame by move below; after_sheet_frame comes last,
  // once both hold the new frame.
  sheet->last_frame.regions = frame.regions;
  sheet->last_frame.grid_viewport = result.grid_viewport;
  // The chrome's presses and hover read the frame on screen: the menu bar,
  // its menus and the toolbar are the spreadsheet's while a workbook is open.
  frame.content_area = result.grid_viewport.value_or(dozu_du::Rect{});
  chrome.frame = std::move(frame);
  after_sheet_frame(app);
}

}  // namespace viewer::shell

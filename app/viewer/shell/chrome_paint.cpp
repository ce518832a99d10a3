/*
 * Lays out the window chrome as a stored list of drawing commands and later paints that list in
 * two layers. layout_window_chrome has to run before paint_window_chrome, which draws whatever
 * frame the session holds, and pointer handling looks up widgets in the same frame. Layout and
 * painting share a painter cached in the session.
 */
#include "viewer/shell/chrome_paint.hpp"
#include "fonts/font_db.hpp"
#include "viewer/render/frame_paint.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/ui_state.hpp"
#include "viewer/ui/chrome/chrome.hpp"
#include "viewer/ui/painter/painter.hpp"

namespace viewer::shell {

namespace {

dozu_du::Rect to_ui(const Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

const ui::painter::Painter& painter_of(WindowFrame& frame, Prefs& prefs, ChromeSession& session) {
  const dozu_du::Theme& theme = active_theme(frame, prefs);
  // The theme is compared by address, so switching between the light and dark theme rebuilds the
  // painter, as does a new scale. A rebuild destroys the old painter, so callers must not keep the
  // reference across frames.
  if (!session.painter || session.painter_theme != &theme || session.painter_scale != frame.ui_scale) {
    // The interface faces are embedded; the installed fonts are not needed
    // for the chrome's labels.
    velm_layout::LayoutFonts fonts;
    fonts.font_db = fonts::load_font_files({});
    session.painter = std::make_unique<ui::painter::Painter>(theme, frame.ui_scale, std::move(fonts));
    session.painter_theme = &theme;
    session.painter_scale = frame.ui_scale;
  }
  return *session.painter;
}

}  // namespace

Rect layout_window_chrome(AppState& app, const Rect& window, Instant now) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const ui::painter::Painter& painter = painter_of(app.frame, app.prefs, session);
  // The view height comes from the last painted frame, as this one is not laid out yet; before the
  // first it is 0.
  ui::UiState state =
      build_ui_state(app, app.frame.last_frame ? app.frame.last_frame->view_rect.height() : 0.0f, now);
  // The rulers measure the pages where this frame puts them.
  if (state.document_open && state.ruler_visible) {
    // The viewport depends on the rest of the state, so the ruler is filled in after the state is
    // built and before the chrome is painted from it.
    state.ruler = ruler_geometry(app, from_ui(ui::document_viewport_rect(state, to_ui(window), painter)));
  }
  session.tooltip_painted = state.tooltip_target.has_value();
  session.frame = ui::paint_chrome(state, to_ui(window), painter);
  return from_ui(session.frame.content_area);
}

const ui::painter::Painter& chrome_painter(AppState& app) {
  return painter_of(app.frame, app.prefs, chrome_session(app.chrome, app.prefs));
}

void paint_window_chrome(AppState& app, _cairo* cr, ChromeLayer layer) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const ui::painter::Painter& painter = painter_of(app.frame, app.prefs, session);
  render::paint_frame_cpu(layer == ChromeLayer::Under ? dozu_du::frame_base_commands(session.frame)
                                                      : dozu_du::frame_overlay_commands(session.frame),
                          cr, painter);
}

}  // namespace viewer::shell

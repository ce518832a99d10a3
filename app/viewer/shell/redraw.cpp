#include "viewer/shell/redraw.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "viewer/render/page_raster.hpp"
#include "viewer/render/pixmap.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

render::RgbaF to_rgba_f(dozu_du::Rgba c) {
  return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
          static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f};
}

RedrawCache& cache_of(AppState& app) {
  if (!app.redraw_cache) app.redraw_cache = std::make_unique<RedrawCache>();
  return *app.redraw_cache;
}

void drop_expired_toasts(AppState& app, Instant now) {
  if (app.info_toast && now >= app.info_toast->shown && now - app.info_toast->shown >= kInfoToastLife) {
    app.info_toast.reset();
  }
  if (app.error_toast && now >= app.error_toast->shown && now - app.error_toast->shown >= kErrorToastLife) {
    app.error_toast.reset();
  }
}

const render::Pixmap* page_image(RedrawCache& cache, const DocState& doc, std::size_t index, float p) {
  if (cache.document_number != doc.document_number || cache.layout_generation != doc.layout_generation ||
      cache.px_per_twip != p) {
    cache.pages.clear();
    cache.document_number = doc.document_number;
    cache.layout_generation = doc.layout_generation;
    cache.px_per_twip = p;
  }
  if (const auto found = cache.pages.find(index); found != cache.pages.end()) return &found->second;
  const std::span<const layout::PlacedHfBox> header_footer =
      index < doc.header_footers.size() ? std::span<const layout::PlacedHfBox>(doc.header_footers[index])
                                        : std::span<const layout::PlacedHfBox>();
  auto pixmap = render::render_page_pixmap(doc.layout, index, doc.faces, doc.drawings,
                                           render::RgbaF{1, 1, 1, 1}, dozu_du::DarkPaper{}, p, header_footer);
  if (!pixmap) return nullptr;
  return &cache.pages.emplace(index, std::move(*pixmap)).first->second;
}

// The pages of the open document and the caret, painted into the frame.
void paint_document(AppState& app, cairo_t* cr, const Rect& view, const dozu_du::Theme& theme) {
  DocState& doc = *app.doc;
  const DocViewport viewport = doc_viewport(app, view.x0, view.x1, view.x0, view.x1);
  const float p = viewport.px_per_twip;
  const float page_w = static_cast<float>(doc.page_width()) * p;
  const float page_h = static_cast<float>(doc.page_height()) * p;
  const float column_left =
      view.width() >= page_w ? (view.width() - page_w) * 0.5f + viewport.column_shift : -viewport.scroll_x;
  RedrawCache& cache = cache_of(app);
  std::map<std::size_t, render::Pixmap> kept;
  for (std::size_t i = 0; i < doc.page_count(); ++i) {
    const float top = static_cast<float>(i) * (page_h + kPageGap) + kPageGap - viewport.scroll_y;
    if (top + page_h < 0) continue;
    if (top > view.height()) break;
    const render::Pixmap* image = page_image(cache, doc, i, p);
    if (image == nullptr) continue;
    const double x = std::round(view.x0 + column_left);
    const double y = std::round(view.y0 + top);
    cairo_set_source_surface(cr, image->surface(), x, y);
    cairo_paint(cr);
    render::set_source(cr, to_rgba_f(theme.color(dozu_du::ThemeToken::DocumentPageBorder)));
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, x - 0.5, y - 0.5, image->width() + 1.0, image->height() + 1.0);
    cairo_stroke(cr);
    kept.emplace(i, std::move(cache.pages.extract(i).mapped()));
  }
  // Pages that left the screen give their memory back.
  cache.pages = std::move(kept);

  if (!doc.editable()) return;
  if (const std::optional<CaretRect> caret = caret_rect(doc)) {
    const double x = view.x0 + column_left + caret->x * p;
    const double y = view.y0 + caret->y * p + (page_h + kPageGap) * static_cast<float>(caret->page) +
                     kPageGap - viewport.scroll_y;
    render::set_source(cr, to_rgba_f(theme.color(dozu_du::ThemeToken::DocumentCaret)));
    cairo_rectangle(cr, std::round(x), std::round(y), 2.0,
                    std::max(2.0, static_cast<double>(caret->height * p)));
    cairo_fill(cr);
  }
}

// Notices and toasts: a plain band of text lines at the top of the view,
// until the chrome paints them in its own style.
void paint_messages(const AppState& app, cairo_t* cr, const Rect& view, float scale) {
  std::vector<std::string> lines = app.notices;
  if (app.error_toast) lines.push_back(app.error_toast->text);
  if (app.info_toast) lines.push_back(app.info_toast->text);
  if (lines.empty()) return;
  const double size = 15.0 * scale;
  const double line_height = size * 1.5;
  const double height = line_height * static_cast<double>(lines.size()) + size;
  cairo_set_source_rgba(cr, 1, 1, 0.85, 0.95);
  cairo_rectangle(cr, view.x0, view.y0, view.width(), height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(cr, view.x0 + size,
                  view.y0 + size * 0.5 + line_height * static_cast<double>(i + 1) - size * 0.4);
    cairo_show_text(cr, lines[i].c_str());
  }
}

}  // namespace

void redraw_window(AppState& app, Instant now) {
  if (!app.window) return;
  if (app.presenter) app.presenter_line = present::presenter_line(*app.presenter);
  const auto [raw_w, raw_h] = app.window->inner_size();
  const std::uint32_t w = std::clamp<std::uint32_t>(raw_w, 1, render::kMaxPixmapSide);
  const std::uint32_t h = std::clamp<std::uint32_t>(raw_h, 1, render::kMaxPixmapSide);
  if (!app.scroller_fixed) {
    app.scroller_style = dozu_du::ScrollerStyle::Legacy;
    app.scroller_fixed = true;
  }
  drop_expired_toasts(app, now);
  app.ui_scale = effective_scale(app);

  const Rect area{0, 0, static_cast<float>(w), static_cast<float>(h)};
  const Rect view = area;
  app.last_frame = LastFrame{view, area};
  clamp_scroll(app, view, effective_zoom(app));
  const std::uint64_t page_number = page_shown(app, view.height());

  RedrawCache& cache = cache_of(app);
  if (!cache.frame || cache.frame->width() != w || cache.frame->height() != h) {
    auto frame = render::Pixmap::create(w, h);
    if (!frame) return;
    cache.frame = std::move(*frame);
  }
  const dozu_du::Theme& theme = active_theme(app);
  {
    const render::CairoContext cr = cache.frame->context();
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    render::set_source(cr.get(), to_rgba_f(theme.color(dozu_du::ThemeToken::DocumentCanvas)));
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    if (workbook_open(app)) {
      paint_sheet_window(app, cr.get(), w, h);
    } else if (app.doc) {
      paint_document(app, cr.get(), view, theme);
    }
    paint_messages(app, cr.get(), view, app.ui_scale);
  }
  cairo_surface_flush(cache.frame->surface());
  app.window->set_title(sheet_window_title(app).value_or(window_title(app, page_number)));
  if (app.presenter) {
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(cache.frame->surface())) / 4;
    present::present(*app.presenter, {cache.frame->row(0), w, h, stride});
  }
  app.first_frame_presented = true;
  app.relayout_ms.reset();
  mark_commands_painted(app);
}

}  // namespace viewer::shell

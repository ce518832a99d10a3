#include "viewer/shell/redraw.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <velm_base/saturating.hpp>

#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/present/fast_scale.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/pixmap.hpp"
#include "viewer/render/selection_highlight.hpp"
#include "viewer/shell/chrome_frame.hpp"
#include "viewer/shell/find_highlight.hpp"
#include "viewer/shell/idle_turn.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/present_diag.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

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

// The image of page `index` at `p` pixels per twip. During a resize burst a
// cached page at another scale is stretched instead of rasterised again (the
// cache keeps the sharp one for when the burst settles); `scaled` then holds
// the frame's own copy.
const render::Pixmap* page_image(RedrawCache& cache, const DocState& doc, const DocView& view,
                                 std::size_t index, float p, bool resizing,
                                 std::optional<render::Pixmap>& scaled) {
  const bool same_document =
      cache.document_number == view.document_number && cache.layout_generation == doc.layout_counter;
  const auto render_page = [&](float scale) {
    const std::span<const layout::PlacedHfBox> header_footer =
        index < view.header_footers.size() ? std::span<const layout::PlacedHfBox>(view.header_footers[index])
                                           : std::span<const layout::PlacedHfBox>();
    return render::render_page_pixmap(doc.layout, index, view.faces, view.drawings, render::RgbaF{1, 1, 1, 1},
                                      dozu_du::DarkPaper{}, scale, header_footer);
  };
  if (resizing && same_document && cache.px_per_twip > 0 && cache.px_per_twip != p) {
    const auto found = cache.pages.find(index);
    if (found == cache.pages.end()) {
      auto pixmap = render_page(p);
      if (!pixmap) return nullptr;
      return &scaled.emplace(std::move(*pixmap));
    }
    const render::Pixmap& cached = found->second;
    const float ratio = p / cache.px_per_twip;
    if (std::abs(ratio - 1.0f) < 0.000001f) return &cached;
    const auto side = [ratio](std::uint32_t length) {
      const float target = std::round(static_cast<float>(length) * ratio);
      return static_cast<std::uint32_t>(std::clamp(target, 1.0f, static_cast<float>(render::kMaxPixmapSide)));
    };
    auto stretched = present::scale_pixmap_nearest(cached, side(cached.width()), side(cached.height()));
    if (!stretched) return nullptr;
    return &scaled.emplace(std::move(*stretched));
  }
  if (!same_document || cache.px_per_twip != p) {
    cache.pages.clear();
    cache.document_number = view.document_number;
    cache.layout_generation = doc.layout_counter;
    cache.px_per_twip = p;
  }
  if (const auto found = cache.pages.find(index); found != cache.pages.end()) return &found->second;
  auto pixmap = render_page(p);
  if (!pixmap) return nullptr;
  return &cache.pages.emplace(index, std::move(*pixmap)).first->second;
}

// The selected text or block of cells, tinted over the pages it lies on.
void paint_text_selection(cairo_t* cr, const DocState& doc, const Rect& view, float column_left,
                          float scroll_y, float p, float page_h) {
  const auto range = doc_state::text_range(doc);
  const auto* block = std::get_if<doc_state::CellBlock>(&doc.selection);
  if ((!range && block == nullptr) || doc.layout.pages.empty()) return;
  render::SelectionState selection;
  if (range) {
    selection.anchor = render::TextPosition{range->first.para, range->first.offset};
    selection.caret = render::TextPosition{range->second.para, range->second.offset};
  }
  selection.page_count = doc.layout.pages.size();
  selection.page_width = doc.layout.page_width;
  selection.page_height = doc.layout.page_height;
  selection.lines = doc.layout.lines;
  selection.fonts = &doc.ctx.fonts;
  const auto first = static_cast<std::uint64_t>(std::max(0.0f, std::floor(scroll_y / (page_h + kPageGap))));
  const std::uint64_t last = std::min<std::uint64_t>(
      doc.layout.pages.size() - 1,
      first + static_cast<std::uint64_t>(std::ceil(view.height() / std::max(page_h + kPageGap, 1.0f))) + 1);
  if (first > last) return;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  cairo_set_source_rgb(cr, 0.70, 0.83, 1.0);
  std::vector<render::SelectionRect> rects;
  if (block != nullptr) {
    for (const doc_state::PageRect& cell :
         doc_state::cell_block_rects(doc.layout.cell_boxes, *block, first, last))
      rects.push_back({cell.page, cell.x, cell.y, cell.width, cell.height});
  } else {
    rects = render::text_selection_rects(selection, first, last);
  }
  for (const render::SelectionRect& rect : rects) {
    const double x = view.x0 + column_left + rect.x * p;
    const double y =
        view.y0 + static_cast<float>(rect.page) * (page_h + kPageGap) + kPageGap - scroll_y + rect.y * p;
    cairo_rectangle(cr, x, y, rect.width * p, rect.height * p);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

// The pages of the open document and the caret, painted into the frame; the
// mark gets the time and bytes of the page images this frame made.
void paint_document(AppState& app, cairo_t* cr, const Rect& view, const dozu_du::Theme& theme,
                    present::ResizeFrameMark& mark) {
  // Pages an edit left stale are laid out before they show: the ones on
  // screen and the next, which the idle turn rasterises ahead.
  settle_document_layout(
      app, velm_base::saturating_add<std::uint64_t>(last_page_in(app, view.height()), kPagesPastScreen));
  DocState& doc = *app.doc;
  const DocViewport viewport = doc_viewport(app, view.x0, view.x1, view.x0, view.x1);
  const float p = viewport.px_per_twip;
  const float page_w = static_cast<float>(doc.layout.page_width) * p;
  const float page_h = static_cast<float>(doc.layout.page_height) * p;
  const float column_left =
      view.width() >= page_w ? (view.width() - page_w) * 0.5f + viewport.column_shift : -viewport.scroll_x;
  RedrawCache& cache = cache_of(app);
  const bool resizing = app.resize_burst.has_value();
  std::map<std::size_t, render::Pixmap> kept;
  std::optional<std::pair<std::size_t, std::size_t>> shown;
  for (std::size_t i = 0; i < doc.layout.pages.size(); ++i) {
    const float top = static_cast<float>(i) * (page_h + kPageGap) + kPageGap - viewport.scroll_y;
    if (top + page_h < 0) continue;
    if (top > view.height()) break;
    shown = std::pair{shown ? shown->first : i, i};
    std::optional<render::Pixmap> scaled;
    const auto raster_start = std::chrono::steady_clock::now();
    const render::Pixmap* image = page_image(cache, doc, *app.doc_view, i, p, resizing, scaled);
    mark.raster_ms +=
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - raster_start).count();
    if (image == nullptr) continue;
    mark.image_bytes += image->byte_size();
    const double x = std::round(view.x0 + column_left);
    const double y = std::round(view.y0 + top);
    cairo_set_source_surface(cr, image->surface(), x, y);
    // Pages are opaque: copied, not blended pixel by pixel.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, image->width(), image->height());
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    render::set_source(cr, velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentPageBorder)));
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, x - 0.5, y - 0.5, image->width() + 1.0, image->height() + 1.0);
    cairo_stroke(cr);
    if (!resizing) kept.emplace(i, std::move(cache.pages.extract(i).mapped()));
  }
  // Pages that left the screen give their memory back (not while a resize
  // burst stretches them), except the next one either way.
  if (!resizing) {
    const auto keep = [&](std::size_t index) {
      if (auto node = cache.pages.extract(index)) kept.insert(std::move(node));
    };
    if (shown && shown->first > 0) keep(shown->first - 1);
    if (shown) keep(shown->second + 1);
    cache.pages = std::move(kept);
  }
  cache.shown = resizing ? std::nullopt : shown;

  paint_find_highlights(app, cr, {view, column_left, viewport.scroll_y, p, page_h});
  paint_text_selection(cr, doc, view, column_left, viewport.scroll_y, p, page_h);
  if (!doc.editable()) return;
  if (const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(doc)) {
    const double x = view.x0 + column_left + caret->x * p;
    const double y = view.y0 + caret->top * p + (page_h + kPageGap) * static_cast<float>(caret->page) +
                     kPageGap - viewport.scroll_y;
    render::set_source(cr, velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentCaret)));
    cairo_rectangle(cr, std::round(x), std::round(y), 2.0,
                    std::max(2.0, static_cast<double>(caret->height * p)));
    cairo_fill(cr);
  }
}

}  // namespace

std::optional<std::size_t> neighbour_page_due(const AppState& app) {
  if (!app.redraw_cache || !app.doc || !app.doc_view || app.resize_burst || workbook_open(app)) {
    return std::nullopt;
  }
  const RedrawCache& cache = *app.redraw_cache;
  if (!cache.shown || !(cache.px_per_twip > 0) || cache.document_number != app.doc_view->document_number ||
      cache.layout_generation != app.doc->layout_counter) {
    return std::nullopt;
  }
  const auto [first, last] = *cache.shown;
  const std::size_t count = app.doc->layout.pages.size();
  if (last + 1 < count && !cache.pages.contains(last + 1)) return last + 1;
  if (first > 0 && first - 1 < count && !cache.pages.contains(first - 1)) return first - 1;
  return std::nullopt;
}

bool raster_neighbour_page(AppState& app) {
  const std::optional<std::size_t> index = neighbour_page_due(app);
  if (!index) return false;
  RedrawCache& cache = *app.redraw_cache;
  std::optional<render::Pixmap> scaled;
  if (page_image(cache, *app.doc, *app.doc_view, *index, cache.px_per_twip, false, scaled) == nullptr) {
    cache.shown.reset();  // not again every turn
    return false;
  }
  return true;
}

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

  // Frames of a resize burst show stretched pages; the first after it, sharp ones.
  const bool settled = std::exchange(app.resize_settled, false);
  const std::optional<std::string_view> frame_kind =
      app.resize_burst ? std::optional<std::string_view>("scaled")
                       : (settled ? std::optional<std::string_view>("settled") : std::nullopt);
  present::ResizeFrameMark mark;

  const Rect area{0, 0, static_cast<float>(w), static_cast<float>(h)};
  // The chrome takes its bands; the pages go in what is left.
  const std::optional<float> previous_width =
      app.last_frame ? std::optional<float>(app.last_frame->view_rect.width()) : std::nullopt;
  const Rect view = layout_window_chrome(app, area, now);
  app.last_frame = LastFrame{view, area};
  // The chrome read the fit-width zoom from the previous frame's view; when
  // the view's width changed (a sidebar opened or closed), one more frame
  // brings the zoom readout, rulers and scroll bars up to date.
  if (!app.manual_zoom && app.doc && !workbook_open(app) && previous_width != view.width()) {
    request_redraw(app);
  }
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
    paint_window_chrome(app, cr.get(), ChromeLayer::Under);
    cairo_save(cr.get());
    cairo_rectangle(cr.get(), view.x0, view.y0, view.width(), view.height());
    cairo_clip(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    render::set_source(cr.get(), velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentCanvas)));
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    if (!workbook_open(app) && app.doc && app.doc_view) {
      mark.kind = frame_kind;
      paint_document(app, cr.get(), view, theme, mark);
    }
    cairo_restore(cr.get());
    // The spreadsheet screen is painted whole over the window.
    if (workbook_open(app)) {
      paint_sheet_window(app, cr.get(), w, h, now);
    } else {
      paint_window_chrome(app, cr.get(), ChromeLayer::Over);
    }
  }
  cairo_surface_flush(cache.frame->surface());
  app.window->set_title(sheet_window_title(app).value_or(window_title(app, page_number)));
  present::Presented presented;
  if (app.presenter) {
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(cache.frame->surface())) / 4;
    presented = present::present(*app.presenter, {cache.frame->row(0), w, h, stride});
    // Once per run: what is new in this version; the automatic update
    // checks count from the first presented frame.
    update::check_whats_new(app.update, update_host(app));
    sync_update_flags(app);
  }
  diag_resize_frame(mark, presented);
  app.first_frame_presented = true;
  app.relayout_ms.reset();
  mark_commands_painted(app);
}

}  // namespace viewer::shell

#include "viewer/shell/redraw.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <velm_base/saturating.hpp>

#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/present/fast_scale.hpp"
#include "viewer/render/page_raster.hpp"
#include "viewer/render/page_repaint.hpp"
#include "viewer/render/pixmap.hpp"
#include "viewer/render/scroll_reuse.hpp"
#include "viewer/render/selection_highlight.hpp"
#include "viewer/shell/chrome_paint.hpp"
#include "viewer/shell/chrome_posts.hpp"
#include "viewer/shell/doc_layout_turn.hpp"
#include "viewer/shell/find_highlight.hpp"
#include "viewer/shell/present_diag.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

// Pages are painted on white paper in the window.
constexpr render::RgbaF kPaper{1, 1, 1, 1};

RedrawCache& cache_of(WindowFrame& frame) {
  if (!frame.redraw_cache) frame.redraw_cache = std::make_unique<RedrawCache>();
  return *frame.redraw_cache;
}

void drop_expired_toasts(Chrome& chrome, Instant now) {
  if (chrome.info_toast && now >= chrome.info_toast->shown &&
      now - chrome.info_toast->shown >= kInfoToastLife) {
    chrome.info_toast.reset();
  }
  if (chrome.error_toast && now >= chrome.error_toast->shown &&
      now - chrome.error_toast->shown >= kErrorToastLife) {
    chrome.error_toast.reset();
  }
}

// The image of page `index` at `p` pixels per twip. During a resize burst a
// cached page at another scale is stretched instead of rasterised again (the
// cache keeps the sharp one for when the burst settles); `scaled` then holds
// the frame's own copy. An image the layout changed under is repainted where
// its marks changed when it can be; the boxes painted go to `page_damage`.
const render::Pixmap* page_image(RedrawCache& cache, const DocState& doc, const DocView& view,
                                 std::size_t index, float p, bool resizing,
                                 std::deque<render::Pixmap>& scaled) {
  const bool same_document =
      cache.document_number == view.document_number && cache.layout_generation == doc.layout_counter;
  const std::span<const velm_layout::PlacedHfBox> header_footer =
      index < view.header_footers.size()
          ? std::span<const velm_layout::PlacedHfBox>(view.header_footers[index])
          : std::span<const velm_layout::PlacedHfBox>();
  const auto render_page = [&](float scale) {
    return render::render_page_pixmap(doc.layout, index, view.faces, view.drawings, kPaper,
                                      dozu_du::DarkPaper{}, scale, header_footer);
  };
  if (resizing && same_document && cache.px_per_twip > 0 && cache.px_per_twip != p) {
    const auto found = cache.pages.find(index);
    if (found == cache.pages.end()) {
      auto pixmap = render_page(p);
      if (!pixmap) return nullptr;
      return &scaled.emplace_back(std::move(*pixmap));
    }
    const render::Pixmap& cached = found->second.image;
    const float ratio = p / cache.px_per_twip;
    if (std::abs(ratio - 1.0f) < 0.000001f) return &cached;
    const auto side = [ratio](std::uint32_t length) {
      const float target = std::round(static_cast<float>(length) * ratio);
      return static_cast<std::uint32_t>(std::clamp(target, 1.0f, static_cast<float>(render::kMaxPixmapSide)));
    };
    auto stretched = present::scale_pixmap_nearest(cached, side(cached.width()), side(cached.height()));
    if (!stretched) return nullptr;
    return &scaled.emplace_back(std::move(*stretched));
  }
  if (!same_document || cache.px_per_twip != p) {
    if (cache.document_number == view.document_number && cache.px_per_twip == p) {
      // The layout changed: the images wait to be repainted where it did.
      for (auto& [at, page] : cache.pages) cache.stale.insert_or_assign(at, std::move(page));
    } else {
      cache.stale.clear();
    }
    cache.pages.clear();
    cache.document_number = view.document_number;
    cache.layout_generation = doc.layout_counter;
    cache.px_per_twip = p;
  }
  if (const auto found = cache.pages.find(index); found != cache.pages.end()) return &found->second.image;
  const velm_layout::LayoutPage& page = doc.layout.pages[index];
  if (auto node = cache.stale.extract(index)) {
    CachedPage& kept = node.mapped();
    const bool same_size = kept.image.width() == render::page_side_pixels(doc.layout.page_width, p) &&
                           kept.image.height() == render::page_side_pixels(doc.layout.page_height, p);
    const std::optional<std::vector<render::PixelBox>> changed =
        same_size
            ? render::page_changed_boxes(kept.marks, page, header_footer, view.faces, dozu_du::DarkPaper{}, p)
            : std::nullopt;
    if (changed) {
      render::repaint_page_boxes(kept.image, *changed, page, view.faces, view.drawings, kPaper,
                                 dozu_du::DarkPaper{}, p, header_footer);
      kept.marks = render::PageMarks{page, {header_footer.begin(), header_footer.end()}};
      // A page already painted whole since the last frame stays so.
      std::optional<std::vector<render::PixelBox>>& damage =
          cache.page_damage.try_emplace(index, std::vector<render::PixelBox>{}).first->second;
      if (damage) damage->insert(damage->end(), changed->begin(), changed->end());
      return &cache.pages.insert(std::move(node)).position->second.image;
    }
  }
  auto pixmap = render_page(p);
  if (!pixmap) return nullptr;
  cache.page_damage.insert_or_assign(index, std::nullopt);
  return &cache.pages
              .insert_or_assign(
                  index, CachedPage{std::move(*pixmap),
                                    render::PageMarks{page, {header_footer.begin(), header_footer.end()}}})
              .first->second.image;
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

// Where this frame shows the pages, their images, and the caret.
struct DocumentPlacement {
  float column_left = 0;
  float scroll_y = 0;
  float px_per_twip = 0;
  float page_height = 0;
  std::vector<ShownPage> pages;
  std::vector<const render::Pixmap*> images;  // one per shown page
  std::deque<render::Pixmap> scaled;          // the frame's own stretched or unkept images
  std::optional<render::PixelBox> caret;
};

// The caret's pixels: a bar two pixels wide at whole-pixel left and top.
struct CaretBar {
  double x = 0;
  double y = 0;
  double height = 0;
};

std::optional<CaretBar> caret_bar(const DocState& doc, const Rect& view, const DocumentPlacement& placed) {
  if (!doc.editable()) return std::nullopt;
  const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(doc);
  if (!caret) return std::nullopt;
  const float p = placed.px_per_twip;
  const double x = view.x0 + placed.column_left + caret->x * p;
  const double y = view.y0 + caret->top * p +
                   (placed.page_height + kPageGap) * static_cast<float>(caret->page) + kPageGap -
                   placed.scroll_y;
  return CaretBar{std::round(x), std::round(y), std::max(2.0, static_cast<double>(caret->height * p))};
}

std::optional<render::PixelBox> caret_box(const std::optional<CaretBar>& bar) {
  if (!bar || !std::isfinite(bar->x) || !std::isfinite(bar->y) || !std::isfinite(bar->height))
    return std::nullopt;
  const auto whole = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
  return render::PixelBox{whole(std::floor(bar->x)), whole(std::floor(bar->y)),
                          whole(std::ceil(bar->x + 2.0)), whole(std::ceil(bar->y + bar->height))};
}

// Lays out the pages an edit left stale that show, finds the page images
// (the mark gets the time and bytes of those this frame made) and where
// they and the caret go.
DocumentPlacement place_document(AppState& app, const Rect& view, present::ResizeFrameMark& mark,
                                 bool fresh) {
  // Pages an edit left stale are laid out before they show: the ones on
  // screen and the next, which the idle turn rasterises ahead.
  settle_document_layout(app.session, app.frame,
                         velm_base::saturating_add<std::uint64_t>(
                             last_page_in(app.frame, app.session, view.height()), kPagesPastScreen));
  DocState& doc = *app.session.doc;
  const DocViewport viewport = doc_viewport(app.frame, app.session, view.x0, view.x1, view.x0, view.x1);
  DocumentPlacement placed;
  const float p = placed.px_per_twip = viewport.px_per_twip;
  const float page_w = static_cast<float>(doc.layout.page_width) * p;
  const float page_h = placed.page_height = static_cast<float>(doc.layout.page_height) * p;
  placed.scroll_y = viewport.scroll_y;
  placed.column_left =
      view.width() >= page_w ? (view.width() - page_w) * 0.5f + viewport.column_shift : -viewport.scroll_x;
  RedrawCache& cache = cache_of(app.frame);
  const bool resizing = app.timers.resize_burst.has_value();
  std::map<std::size_t, CachedPage> kept;
  std::optional<std::pair<std::size_t, std::size_t>> shown;
  for (std::size_t i = 0; i < doc.layout.pages.size(); ++i) {
    const float top = static_cast<float>(i) * (page_h + kPageGap) + kPageGap - viewport.scroll_y;
    if (top + page_h < 0) continue;
    if (top > view.height()) break;
    shown = std::pair{shown ? shown->first : i, i};
    const auto raster_start = std::chrono::steady_clock::now();
    const render::Pixmap* image = nullptr;
    if (fresh) {
      // The check's whole frame: every page rasterised again.
      const std::span<const velm_layout::PlacedHfBox> header_footer =
          i < app.session.doc_view->header_footers.size()
              ? std::span<const velm_layout::PlacedHfBox>(app.session.doc_view->header_footers[i])
              : std::span<const velm_layout::PlacedHfBox>();
      auto pixmap = render::render_page_pixmap(doc.layout, i, app.session.doc_view->faces,
                                               app.session.doc_view->drawings, kPaper, dozu_du::DarkPaper{},
                                               p, header_footer);
      if (pixmap) image = &placed.scaled.emplace_back(std::move(*pixmap));
    } else {
      image = page_image(cache, doc, *app.session.doc_view, i, p, resizing, placed.scaled);
    }
    mark.raster_ms +=
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - raster_start).count();
    if (image == nullptr) continue;
    mark.image_bytes += image->byte_size();
    placed.pages.push_back({i, static_cast<std::int32_t>(std::round(view.x0 + placed.column_left)),
                            static_cast<std::int32_t>(std::round(view.y0 + top)), image->width(),
                            image->height()});
    placed.images.push_back(image);
    if (!resizing && !fresh) {
      if (auto node = cache.pages.extract(i)) kept.insert(std::move(node));
    }
  }
  placed.caret = caret_box(caret_bar(doc, view, placed));
  if (fresh) return placed;
  // Pages that left the screen give their memory back (not while a resize
  // burst stretches them), except the next one either way.
  if (!resizing) {
    const auto keep = [&](std::size_t index) {
      if (auto node = cache.pages.extract(index)) kept.insert(std::move(node));
    };
    if (shown && shown->first > 0) keep(shown->first - 1);
    if (shown) keep(shown->second + 1);
    cache.pages = std::move(kept);
    // Stale images are kept for the pages in view and beside them.
    std::erase_if(cache.stale, [&](const auto& page) {
      return !shown || page.first + 1 < shown->first || page.first > shown->second + 1;
    });
  }
  cache.shown = resizing ? std::nullopt : shown;
  return placed;
}

// The pages, their frames, the tints and the caret over the canvas.
void paint_document(DocSession& session, Chrome& chrome, cairo_t* cr, const Rect& view,
                    const dozu_du::Theme& theme, const DocumentPlacement& placed) {
  DocState& doc = *session.doc;
  for (std::size_t k = 0; k < placed.pages.size(); ++k) {
    const ShownPage& page = placed.pages[k];
    const render::Pixmap& image = *placed.images[k];
    const auto x = static_cast<double>(page.x);
    const auto y = static_cast<double>(page.y);
    cairo_set_source_surface(cr, image.surface(), x, y);
    // Pages are opaque: copied, not blended pixel by pixel.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, image.width(), image.height());
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    render::set_source(cr, velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentPageBorder)));
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, x - 0.5, y - 0.5, image.width() + 1.0, image.height() + 1.0);
    cairo_stroke(cr);
  }
  const float p = placed.px_per_twip;
  paint_find_highlights(session, chrome, cr,
                        {view, placed.column_left, placed.scroll_y, p, placed.page_height});
  paint_text_selection(cr, doc, view, placed.column_left, placed.scroll_y, p, placed.page_height);
}

// The caret over the pages.
void paint_caret(const DocState& doc, cairo_t* cr, const Rect& view, const dozu_du::Theme& theme,
                 const DocumentPlacement& placed) {
  if (const std::optional<CaretBar> bar = caret_bar(doc, view, placed)) {
    render::set_source(cr, velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentCaret)));
    cairo_rectangle(cr, bar->x, bar->y, 2.0, bar->height);
    cairo_fill(cr);
  }
}

// The canvas behind the pages and the document over it, clipped to the view
// and, when given, the canvas and the pages to the boxes too (whole pixels
// copied and filled come out the same under a clip); the caret, whose
// bottom edge is antialiased, is painted unclipped by them.
void paint_document_area(AppState& app, cairo_t* cr, const Rect& view, const dozu_du::Theme& theme,
                         const DocumentPlacement* placed, std::span<const render::PixelBox> boxes = {}) {
  cairo_save(cr);
  cairo_rectangle(cr, view.x0, view.y0, view.width(), view.height());
  cairo_clip(cr);
  cairo_save(cr);
  if (!boxes.empty()) {
    for (const render::PixelBox& d : boxes) cairo_rectangle(cr, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    cairo_clip(cr);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  render::set_source(cr, velm_base::to_float(theme.color(dozu_du::ThemeToken::DocumentCanvas)));
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (placed != nullptr) paint_document(app.session, app.chrome, cr, view, theme, *placed);
  cairo_restore(cr);
  if (placed != nullptr) paint_caret(*app.session.doc, cr, view, theme, *placed);
  cairo_restore(cr);
}

// Whether nothing but the chrome, the pages' own pixels and the caret can
// differ from the last frame, so that the frame repaints what they changed.
bool scene_reusable(const AppState& app, bool document_shown, bool resize_frame) {
  if (!document_shown || resize_frame || app.timers.resize_burst) return false;
  const DocState& doc = *app.session.doc;
  if (doc_state::text_range(doc) || std::holds_alternative<doc_state::CellBlock>(doc.selection)) return false;
  return !app.chrome.ui.find_tab_shown;
}

// The chrome's commands below and over the pages, with the pixels each
// can reach.
struct ChromeLists {
  std::span<const dozu_du::DrawCmd> under;
  std::span<const dozu_du::DrawCmd> over;
  std::vector<render::PixelBox> under_reach;
  std::vector<render::PixelBox> over_reach;
};

ChromeLists chrome_lists(std::span<const dozu_du::DrawCmd> under, std::span<const dozu_du::DrawCmd> over,
                         const ui::painter::Painter& painter) {
  ChromeLists lists{under, over, {}, {}};
  lists.under_reach.reserve(under.size());
  for (const dozu_du::DrawCmd& c : under) lists.under_reach.push_back(render::command_reach(c, painter));
  lists.over_reach.reserve(over.size());
  for (const dozu_du::DrawCmd& c : over) lists.over_reach.push_back(render::command_reach(c, painter));
  return lists;
}

// The boxes of the chrome's commands, below and over the pages, that
// changed since the last frame.
std::vector<render::PixelBox> changed_chrome_boxes(const ChromeLists& now, const ChromeLists& before,
                                                   std::uint32_t w, std::uint32_t h) {
  std::vector<render::PixelBox> boxes =
      render::changed_command_boxes(now.under, now.under_reach, before.under, before.under_reach, w, h);
  const std::vector<render::PixelBox> over_boxes =
      render::changed_command_boxes(now.over, now.over_reach, before.over, before.over_reach, w, h);
  boxes.insert(boxes.end(), over_boxes.begin(), over_boxes.end());
  return boxes;
}

// The boxes of the window this frame changes: the chrome's changed
// commands, the pages' repainted boxes in view and the caret's old and new
// places, laid on a grid so that they do not overlap.
std::vector<render::PixelBox> damaged_boxes(const RedrawCache& cache, const DocumentPlacement& placed,
                                            const Rect& view, const ChromeLists& now,
                                            const ChromeLists& before, std::uint32_t w, std::uint32_t h) {
  std::vector<render::PixelBox> boxes = changed_chrome_boxes(now, before, w, h);
  const render::PixelBox view_box{
      static_cast<std::int32_t>(std::floor(view.x0)), static_cast<std::int32_t>(std::floor(view.y0)),
      static_cast<std::int32_t>(std::ceil(view.x1)), static_cast<std::int32_t>(std::ceil(view.y1))};
  const auto add_in_view = [&](render::PixelBox box) {
    box = {std::max(box.x0, view_box.x0), std::max(box.y0, view_box.y0), std::min(box.x1, view_box.x1),
           std::min(box.y1, view_box.y1)};
    if (!box.empty()) boxes.push_back(box);
  };
  for (const ShownPage& page : placed.pages) {
    const auto found = cache.page_damage.find(page.index);
    if (found == cache.page_damage.end()) continue;
    if (!found->second) {
      add_in_view({page.x, page.y, page.x + static_cast<std::int32_t>(page.width),
                   page.y + static_cast<std::int32_t>(page.height)});
      continue;
    }
    for (const render::PixelBox& b : *found->second)
      add_in_view({b.x0 + page.x, b.y0 + page.y, b.x1 + page.x, b.y1 + page.y});
  }
  if (placed.caret != cache.caret) {
    if (placed.caret) add_in_view(*placed.caret);
    if (cache.caret) add_in_view(*cache.caret);
  }
  // Cells of 32 × 8 pixels: a changed glyph or the caret costs a little more
  // than its own pixels, and the boxes come out few and apart.
  return render::disjoint_cover(boxes, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 32, 8);
}

// A frame whose pages only moved up or down by the same whole number of
// pixels since the last one, everything else as it was: the view's pixels
// move with them (what the last frame showed at y + dy is at y now).
std::optional<render::ScrolledArea> page_scroll(const WindowScene& before, const WindowScene& now) {
  if (!before.reusable || !now.reusable || before.pages.empty() || now.pages.empty()) return std::nullopt;
  const auto without_pages = [](const WindowScene& scene) {
    return std::tie(scene.width, scene.height, scene.view.x0, scene.view.y0, scene.view.x1, scene.view.y1,
                    scene.theme, scene.chrome_painter, scene.ui_scale, scene.document_number,
                    scene.px_per_twip);
  };
  if (without_pages(before) != without_pages(now)) return std::nullopt;
  std::optional<std::int32_t> dy;
  for (const ShownPage& page : now.pages) {
    const auto was = std::ranges::find(before.pages, page.index, &ShownPage::index);
    if (was == before.pages.end()) continue;
    if (was->x != page.x || was->width != page.width || was->height != page.height) return std::nullopt;
    if (dy && *dy != was->y - page.y) return std::nullopt;
    dy = was->y - page.y;
  }
  if (!dy || *dy == 0) return std::nullopt;
  const render::ScrolledArea area{static_cast<std::int32_t>(std::ceil(now.view.x0)),
                                  static_cast<std::int32_t>(std::ceil(now.view.y0)),
                                  static_cast<std::int32_t>(std::floor(now.view.x1)),
                                  static_cast<std::int32_t>(std::floor(now.view.y1)),
                                  0,
                                  *dy};
  // The view's whole pixels move (those it shares with the chrome at a
  // fractional edge are repainted), by a step shorter than it.
  if (area.x0 >= area.x1 || std::abs(*dy) >= area.y1 - area.y0) return std::nullopt;
  return area;
}

// The boxes a scroll step repaints once the view's pixels moved: what came
// into view, the pages that were not shown before, the chrome's changed
// commands, every chrome command painted over the view (where it is and
// where its old pixels went), the pages' repainted boxes and the caret's
// old place (moved) and new one.
std::vector<render::PixelBox> scrolled_boxes(const RedrawCache& cache, const WindowScene& before,
                                             const DocumentPlacement& placed,
                                             const render::ScrolledArea& area, const ChromeLists& now,
                                             const ChromeLists& was, std::uint32_t w, std::uint32_t h) {
  std::vector<render::PixelBox> boxes = changed_chrome_boxes(now, was, w, h);
  const auto add_in_view = [&](render::PixelBox box) {
    box = {std::max(box.x0, area.x0), std::max(box.y0, area.y0), std::min(box.x1, area.x1),
           std::min(box.y1, area.y1)};
    if (!box.empty()) boxes.push_back(box);
  };
  if (area.dy > 0) {
    add_in_view({area.x0, area.y1 - area.dy, area.x1, area.y1});
  } else {
    add_in_view({area.x0, area.y0, area.x1, area.y0 - area.dy});
  }
  // The view's partly covered edge pixels, outside the area that moved.
  const Rect& view = before.view;
  const std::int32_t vx0 = static_cast<std::int32_t>(std::floor(view.x0));
  const std::int32_t vy0 = static_cast<std::int32_t>(std::floor(view.y0));
  const std::int32_t vx1 = static_cast<std::int32_t>(std::ceil(view.x1));
  const std::int32_t vy1 = static_cast<std::int32_t>(std::ceil(view.y1));
  for (const render::PixelBox& edge :
       {render::PixelBox{vx0, vy0, vx1, area.y0}, render::PixelBox{vx0, area.y1, vx1, vy1},
        render::PixelBox{vx0, area.y0, area.x0, area.y1}, render::PixelBox{area.x1, area.y0, vx1, area.y1}}) {
    if (!edge.empty()) boxes.push_back(edge);
  }
  const auto moved = [&](const render::PixelBox& b) {
    return render::PixelBox{b.x0, b.y0 - area.dy, b.x1, b.y1 - area.dy};
  };
  // The commands under the pages are covered there by the canvas.
  for (const render::PixelBox& b : now.over_reach) add_in_view(b);
  for (const render::PixelBox& b : was.over_reach) add_in_view(moved(b));
  for (const ShownPage& page : placed.pages) {
    const render::PixelBox whole{page.x, page.y, page.x + static_cast<std::int32_t>(page.width),
                                 page.y + static_cast<std::int32_t>(page.height)};
    if (std::ranges::find(before.pages, page.index, &ShownPage::index) == before.pages.end()) {
      add_in_view(whole);
      continue;
    }
    const auto found = cache.page_damage.find(page.index);
    if (found == cache.page_damage.end()) continue;
    if (!found->second) {
      add_in_view(whole);
      continue;
    }
    for (const render::PixelBox& b : *found->second)
      add_in_view({b.x0 + page.x, b.y0 + page.y, b.x1 + page.x, b.y1 + page.y});
  }
  if (cache.caret) add_in_view(moved(*cache.caret));
  if (placed.caret) add_in_view(*placed.caret);
  return render::disjoint_cover(boxes, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 32, 8);
}

// The damaged-band check: the frame painted whole from scratch (pages
// rasterised afresh, into a cleared frame) beside the frame shown.
void check_frame(AppState& app, RedrawCache& cache, const Rect& view, const dozu_du::Theme& theme,
                 const std::optional<std::vector<render::PixelBox>>& damage, std::uint32_t w,
                 std::uint32_t h) {
  DamageCheck& check = *cache.check;
  ++check.frames;
  if (damage) {
    ++check.damaged_frames;
    check.repainted_pixels += render::box_pixels(*damage);
    check.window_pixels += std::uint64_t{w} * h;
  }
  cache.check_whole.reset();
  // The spreadsheet screen keeps its own pixels between frames: not painted twice.
  if (workbook_open(app.session)) return;
  auto whole = render::Pixmap::create(w, h);
  if (!whole) return;
  std::optional<DocumentPlacement> placed;
  present::ResizeFrameMark unused;
  if (app.session.doc && app.session.doc_view) placed = place_document(app, view, unused, true);
  {
    const render::CairoContext cr = whole->context();
    paint_window_chrome(app, cr.get(), ChromeLayer::Under);
    paint_document_area(app, cr.get(), view, theme, placed ? &*placed : nullptr);
    paint_window_chrome(app, cr.get(), ChromeLayer::Over);
  }
  cairo_surface_flush(whole->surface());
  std::uint64_t differing = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint32_t* shown = cache.frame->row(y);
    const std::uint32_t* expected = whole->row(y);
    for (std::uint32_t x = 0; x < w; ++x) differing += shown[x] != expected[x] ? 1 : 0;
  }
  check.differing_pixels += differing;
  check.differing_frames += differing > 0 ? 1 : 0;
  cache.check_whole = std::move(*whole);
}

// The same whole frame beside what the presenter holds after the frame.
void check_presented(WindowFrame& frame, RedrawCache& cache) {
  if (!cache.check_whole || !frame.presenter) return;
  const std::optional<present::ShownPixels> shown = present::shown_pixels(*frame.presenter);
  if (!shown) return;
  DamageCheck& check = *cache.check;
  ++check.presented_frames;
  const render::Pixmap& whole = *cache.check_whole;
  const std::uint32_t w = std::min(whole.width(), shown->width);
  const std::uint32_t h = std::min(whole.height(), shown->height);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint32_t* expected = whole.row(y);
    const std::uint32_t* got = shown->words.data() + std::size_t{y} * shown->width;
    for (std::uint32_t x = 0; x < w; ++x)
      check.presented_differing_pixels += ((expected[x] ^ got[x]) & 0x00FFFFFFu) != 0 ? 1 : 0;
  }
}

}  // namespace

std::optional<std::size_t> neighbour_page_due(const AppState& app) {
  if (!app.frame.redraw_cache || !app.session.doc || !app.session.doc_view || app.timers.resize_burst ||
      workbook_open(app.session)) {
    return std::nullopt;
  }
  const RedrawCache& cache = *app.frame.redraw_cache;
  if (!cache.shown || !(cache.px_per_twip > 0) ||
      cache.document_number != app.session.doc_view->document_number ||
      cache.layout_generation != app.session.doc->layout_counter) {
    return std::nullopt;
  }
  const auto [first, last] = *cache.shown;
  const std::size_t count = app.session.doc->layout.pages.size();
  if (last + 1 < count && !cache.pages.contains(last + 1)) return last + 1;
  if (first > 0 && first - 1 < count && !cache.pages.contains(first - 1)) return first - 1;
  return std::nullopt;
}

bool raster_neighbour_page(AppState& app) {
  const std::optional<std::size_t> index = neighbour_page_due(app);
  if (!index) return false;
  RedrawCache& cache = *app.frame.redraw_cache;
  std::deque<render::Pixmap> scaled;
  if (page_image(cache, *app.session.doc, *app.session.doc_view, *index, cache.px_per_twip, false, scaled) ==
      nullptr) {
    cache.shown.reset();  // not again every turn
    return false;
  }
  return true;
}

bool make_scratch_frame(AppState& app) {
  if (!app.frame.first_frame_presented || !app.frame.redraw_cache || app.timers.resize_burst ||
      !app.session.doc || !app.session.doc_view || workbook_open(app.session))
    return false;
  RedrawCache& cache = *app.frame.redraw_cache;
  if (!cache.frame || (cache.scratch && cache.scratch->width() == cache.frame->width() &&
                       cache.scratch->height() == cache.frame->height()))
    return false;
  auto scratch = render::Pixmap::create(cache.frame->width(), cache.frame->height());
  if (!scratch) return false;
  cache.scratch = std::move(*scratch);
  return true;
}

void forget_frame_pixels(WindowFrame& frame) {
  if (frame.redraw_cache) frame.redraw_cache->scene.reset();
}

void redraw_window(AppState& app, Instant now) {
  if (!app.frame.window) return;
  if (app.frame.presenter) app.frame.presenter_line = present::presenter_line(*app.frame.presenter);
  const auto [raw_w, raw_h] = app.frame.window->inner_size();
  const std::uint32_t w = std::clamp<std::uint32_t>(raw_w, 1, render::kMaxPixmapSide);
  const std::uint32_t h = std::clamp<std::uint32_t>(raw_h, 1, render::kMaxPixmapSide);
  if (!app.prefs.scroller_fixed) {
    app.prefs.scroller_style = dozu_du::ScrollerStyle::Legacy;
    app.prefs.scroller_fixed = true;
  }
  drop_expired_toasts(app.chrome, now);
  app.frame.ui_scale = effective_scale(app.frame);

  // Frames of a resize burst show stretched pages; the first after it, sharp ones.
  const bool settled = std::exchange(app.timers.resize_settled, false);
  const std::optional<std::string_view> frame_kind =
      app.timers.resize_burst ? std::optional<std::string_view>("scaled")
                              : (settled ? std::optional<std::string_view>("settled") : std::nullopt);
  present::ResizeFrameMark mark;

  const Rect area{0, 0, static_cast<float>(w), static_cast<float>(h)};
  // The chrome takes its bands; the pages go in what is left.
  // -1 before the first frame: no view is that wide, so the first frame
  // counts as a change.
  const float previous_width = app.frame.last_frame ? app.frame.last_frame->view_rect.width() : -1.0f;
  const Rect view = layout_window_chrome(app, area, now);
  app.frame.last_frame = LastFrame{view, area};
  // The chrome read the fit-width zoom from the previous frame's view; when
  // the view's width changed (a sidebar opened or closed), one more frame
  // brings the zoom readout, rulers and scroll bars up to date.
  if (!app.frame.manual_zoom && app.session.doc && !workbook_open(app.session) &&
      previous_width != view.width()) {
    request_redraw(app.frame);
  }
  clamp_scroll(app.frame, app.session, view, effective_zoom(app.frame, app.session));
  const std::uint64_t page_number = page_shown(app.frame, app.session, view.height());

  RedrawCache& cache = cache_of(app.frame);
  if (!cache.frame || cache.frame->width() != w || cache.frame->height() != h) {
    auto frame = render::Pixmap::create(w, h);
    if (!frame) return;
    cache.frame = std::move(*frame);
    cache.scene.reset();
  }
  const dozu_du::Theme& theme = active_theme(app.frame, app.prefs);
  const bool document_shown = !workbook_open(app.session) && app.session.doc && app.session.doc_view;
  std::optional<DocumentPlacement> placed;
  if (document_shown) {
    mark.kind = frame_kind;
    placed = place_document(app, view, mark, false);
  }
  WindowScene scene{w,
                    h,
                    view,
                    &theme,
                    &chrome_painter(app),
                    app.frame.ui_scale,
                    0,
                    0.0f,
                    {},
                    scene_reusable(app, document_shown, frame_kind.has_value())};
  if (placed) {
    scene.document_number = app.session.doc_view->document_number;
    scene.px_per_twip = placed->px_per_twip;
    scene.pages = placed->pages;
  }
  // The chrome's commands below and over the pages, and what each can reach.
  const ChromeSession& chrome = chrome_session(app.chrome, app.prefs);
  const std::span<const dozu_du::DrawCmd> under = dozu_du::frame_base_commands(chrome.frame);
  const std::span<const dozu_du::DrawCmd> over = dozu_du::frame_overlay_commands(chrome.frame);
  std::optional<ChromeLists> lists;
  std::optional<std::vector<render::PixelBox>> damage;  // none: the whole frame
  // A scroll step of the pages: the view's pixels moved with them.
  std::optional<render::ScrolledArea> scrolled;
  // Only a frame that can reuse the last one's pixels measures the
  // commands' reach.
  if (scene.reusable && cache.scene && *cache.scene == scene) {
    const ui::painter::Painter& painter = chrome_painter(app);
    lists = chrome_lists(under, over, painter);
    damage =
        damaged_boxes(cache, *placed, view, *lists, chrome_lists(cache.under, cache.over, painter), w, h);
  } else if (cache.scene && (scrolled = page_scroll(*cache.scene, scene))) {
    const ui::painter::Painter& painter = chrome_painter(app);
    lists = chrome_lists(under, over, painter);
    render::move_surface_pixels(cache.frame->surface(), *scrolled);
    damage = scrolled_boxes(cache, *cache.scene, *placed, *scrolled, *lists,
                            chrome_lists(cache.under, cache.over, painter), w, h);
  }
  if (!damage) {
    const render::CairoContext cr = cache.frame->context();
    paint_window_chrome(app, cr.get(), ChromeLayer::Under);
    paint_document_area(app, cr.get(), view, theme, placed ? &*placed : nullptr);
    // The spreadsheet screen is painted whole over the window.
    if (workbook_open(app.session)) {
      paint_sheet_window(app, cr.get(), w, h, now);
    } else {
      paint_window_chrome(app, cr.get(), ChromeLayer::Over);
    }
  } else if (!damage->empty()) {
    // Painted into a frame of its own and copied (see `paint_commands_over`).
    if (!cache.scratch || cache.scratch->width() != w || cache.scratch->height() != h) {
      auto scratch = render::Pixmap::create(w, h);
      if (!scratch) return;
      cache.scratch = std::move(*scratch);
    }
    const ui::painter::Painter& painter = chrome_painter(app);
    {
      const render::CairoContext cr = cache.scratch->context();
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
      for (const render::PixelBox& d : *damage)
        cairo_rectangle(cr.get(), d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
      cairo_fill(cr.get());
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
      render::paint_commands_over(under, lists->under_reach, *damage, cr.get(), painter);
      paint_document_area(app, cr.get(), view, theme, &*placed, *damage);
      render::paint_commands_over(over, lists->over_reach, *damage, cr.get(), painter);
    }
    render::copy_surface_boxes(cache.scratch->surface(), cache.frame->surface(), *damage);
  }
  if (scene.reusable) {
    cache.under.assign(under.begin(), under.end());
    cache.over.assign(over.begin(), over.end());
    cache.caret = placed->caret;
    cache.scene = std::move(scene);
  } else {
    cache.scene.reset();
  }
  cache.page_damage.clear();
  cairo_surface_flush(cache.frame->surface());
  if (cache.check) check_frame(app, cache, view, theme, damage, w, h);
  app.frame.window->set_title(
      sheet_window_title(app.session).value_or(window_title(app.frame, app.session, page_number)));
  present::Presented presented;
  if (app.frame.presenter) {
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(cache.frame->surface())) / 4;
    presented = present::present(
        *app.frame.presenter, {cache.frame->row(0), w, h, stride},
        damage ? std::optional<std::span<const render::PixelBox>>(*damage) : std::nullopt, scrolled);
    if (cache.check) check_presented(app.frame, cache);
    // Once per run: what is new in this version; the automatic update
    // checks count from the first presented frame.
    update::check_whats_new(app.chrome.update, update_host(app));
    sync_update_flags(app.chrome);
  }
  diag_resize_frame(mark, presented);
  app.frame.first_frame_presented = true;
  app.frame.relayout_ms.reset();
  mark_commands_painted(app.chrome);
}

void redraw_and_report(AppState& app, Instant now) {
  // The redraw consumes the relayout figures; the edit line needs them.
  const std::optional<RelayoutTime> relayout = app.frame.relayout_ms;
  const auto started = std::chrono::steady_clock::now();
  redraw_window(app, now);
  const auto ended = std::chrono::steady_clock::now();
  // The frame's time is measured; the line is stamped with the frame's own instant.
  diag_after_redraw(app.frame, relayout, std::chrono::duration<double, std::milli>(ended - started).count(),
                    now);
}

}  // namespace viewer::shell

/*
 * Turns a layout measured in twips into pixels, at scale / 15 * zoom pixels per twip, and turns
 * the scroll back into page numbers. The zoom is either the manual one or a fit to the view's
 * width. The scroll lives in the `WindowFrame`: `set_zoom` and `scroll_caret_into_view` write it
 * without bounds, and `clamp_scroll` brings it inside the content. Until a first frame exists, the
 * window's inner size stands in for the view.
 */
#include "viewer/shell/viewport.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <velm_base/saturating.hpp>

#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/shell/doc_layout_turn.hpp"

namespace viewer::shell {

namespace {

// Keeps the divisor in `fit_zoom` positive when a page width is zero or negative.
float page_width_or_one(std::int32_t width) { return width < 2 ? 1.0f : static_cast<float>(width); }

bool has_word_document(const DocSession& session) { return session.doc != nullptr; }

// The view without a frame: the window's inner size (each at least 1), or 1 by 1.
Rect fallback_view(const WindowFrame& frame) {
  if (!frame.window) return {0, 0, 1, 1};
  const auto [w, h] = frame.window->inner_size();
  return {0, 0, static_cast<float>(std::max<std::uint32_t>(w, 1)),
          static_cast<float>(std::max<std::uint32_t>(h, 1))};
}

}  // namespace

float effective_scale(const WindowFrame& frame) {
  if (!frame.window) return 1.0f;
  const float s = frame.window->scale_factor();
  // A scale that is NaN or infinite counts as 1.0, so it can't spread into the zoom and scroll.
  return std::isfinite(s) ? std::max(s, 0.5f) : 1.0f;
}

float fit_zoom(float view_width, std::int32_t page_width, float scale) {
  std::uint32_t width = 0;
  // The bounds are checked before the cast because converting a float outside the integer's range
  // is undefined. NaN, zero and negative widths stay 0 and end up at the 64 pixel minimum.
  if (std::isfinite(view_width) && view_width > 0) {
    width = view_width >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max()
                                        : static_cast<std::uint32_t>(view_width);
  }
  const float usable = std::max(64.0f, static_cast<float>(width) - 32.0f);
  // A page of 12240 twips is 816 pixels wide at scale 1; a view of 440 leaves 408 usable, so the
  // zoom is 0.5.
  return std::min(1.0f, usable / page_width_or_one(page_width) / (scale / 15.0f));
}

// A manual zoom wins even without a document; the fit is worked out anew on each call, so it
// follows the last frame's width.
float effective_zoom(const WindowFrame& frame, const DocSession& session) {
  if (frame.manual_zoom) return frame.zoom;
  if (!has_word_document(session)) return 1.0f;
  float width = 1.0f;
  if (frame.last_frame) {
    width = frame.last_frame->view_rect.width();
  } else if (frame.window) {
    width = static_cast<float>(std::max<std::uint32_t>(frame.window->inner_size().first, 1));
  }
  return fit_zoom(width, session.doc->layout.page_width, effective_scale(frame));
}

// Fits to the view edges passed in, not to the last frame's as `effective_zoom` does, so a caller
// can ask about a view not yet drawn.
DocViewport doc_viewport(const WindowFrame& frame, const DocSession& session, float view_left,
                         float view_right, float area_left, float area_right) {
  const float s = effective_scale(frame);
  float zoom = 1.0f;
  if (frame.manual_zoom) {
    zoom = frame.zoom;
  } else if (has_word_document(session)) {
    zoom = fit_zoom(view_right - view_left, session.doc->layout.page_width, s);
  }
  DocViewport viewport;
  viewport.px_per_twip = s / 15.0f * zoom;
  viewport.scroll_x = frame.scroll_x;
  viewport.scroll_y = frame.scroll_y;
  if (has_word_document(session)) {
    const float free_each_side = std::max(
        0.0f,
        ((view_right - view_left) - page_width_or_one(session.doc->layout.page_width) * s / 15.0f * zoom) *
            0.5f);
    // The column moves towards the middle of the area, but no further than the free space beside
    // it. With a view of 0..1000, an area of 200..1000 and a column of 816 pixels, the wish is 100
    // and the limit 92, so the shift is 92.
    const float to_centre = (area_left + area_right) / 2 - (view_left + view_right) / 2;
    if (std::isfinite(free_each_side) && std::isfinite(to_centre)) {
      viewport.column_shift = std::clamp(to_centre, -free_each_side, free_each_side);
    }
  }
  return viewport;
}

void set_zoom(WindowFrame& frame, const DocSession& session, float zoom) {
  const float z = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (has_word_document(session)) {
    Rect view = frame.last_frame ? frame.last_frame->view_rect : fallback_view(frame);
    const float s = frame.window ? effective_scale(frame) : 1.0f;
    // The old zoom has to be read before `manual_zoom` and `zoom` are overwritten below.
    const float old_ppt = s / 15.0f * effective_zoom(frame, session);
    const float new_ppt = s / 15.0f * z;
    if (old_ppt > 0) {
      const float half_w = view.width() / 2;
      const float half_h = view.height() / 2;
      // The middle of the view is converted to twips at the old zoom and back at the new one.
      // Going from zoom 1 to 2 with a scroll of 100 and half a view of 300 gives 2 * 400 - 300 =
      // 500.
      frame.scroll_x = new_ppt * ((frame.scroll_x + half_w) / old_ppt) - half_w;
      frame.scroll_y = new_ppt * ((frame.scroll_y + half_h) / old_ppt) - half_h;
    }
  }
  frame.manual_zoom = true;
  frame.zoom = z;
  request_redraw(frame);
}

void scroll_caret_into_view(DocSession& session, WindowFrame& frame) {
  if (!has_word_document(session)) return;
  const Rect view = frame.last_frame ? frame.last_frame->view_rect : fallback_view(frame);
  const Rect area = frame.last_frame ? frame.last_frame->area_rect : view;
  std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(*session.doc);
  // A caret past the settled pages (a jump to the end, a found word) stands
  // where an earlier layout put it until its page is laid out again, which
  // may move it onto a later page: settled until it stays.
  for (int round = 0; caret && round < 8; ++round) {
    // The saturating sum keeps a huge page number from wrapping round to a small one. A false
    // result ends the rounds with the caret last read.
    if (!settle_document_layout(session, frame,
                                velm_base::saturating_add<std::uint64_t>(caret->page, kPagesPastScreen))) {
      break;
    }
    caret = doc_state::caret_rect(*session.doc);
  }
  if (!caret) return;
  const DocViewport viewport = doc_viewport(frame, session, view.x0, view.x1, area.x0, area.x1);
  const float p = viewport.px_per_twip;
  const float page_h = static_cast<float>(session.doc->layout.page_height);
  // Each page has a gap above it: with pages 1056 pixels high, page 2 (from 0) starts at 2 * 1072
  // + 16 = 2160.
  const float top = caret->top * p + (page_h * p + kPageGap) * static_cast<float>(caret->page) + kPageGap;
  if (top < frame.scroll_y + kPageGap ||
      top + std::max(2.0f, caret->height * p) > frame.scroll_y + view.height() - kPageGap) {
    // A caret already inside the margins leaves the scroll alone; otherwise it lands a third of
    // the way down the view.
    frame.scroll_y = top - view.height() / 3;
  }
  const float column = page_width_or_one(session.doc->layout.page_width) * p;
  // Sideways scrolling is changed only when the column is wider than the view.
  if (view.width() < column) {
    const float x = caret->x * p;
    if (x < frame.scroll_x + kPageGap || x > frame.scroll_x + view.width() - kPageGap) {
      frame.scroll_x = x - view.width() / 2;
    }
  }
}

void clamp_scroll(WindowFrame& frame, const DocSession& session, const Rect& view, float zoom) {
  if (!has_word_document(session)) return;
  const float p = zoom * effective_scale(frame) / 15.0f;
  const auto pages = static_cast<float>(session.doc->layout.pages.size());
  // NaN needs its own test, since `std::max(v, 0.0f)` would return it unchanged.
  const auto at_least_zero = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
  const float max_x = at_least_zero(static_cast<float>(session.doc->layout.page_width) * p - view.width());
  // One gap more than there are pages: three pages of 1056 pixels in a view of 800 give 64 + 3168
  // - 800 = 2432.
  const float max_y =
      at_least_zero((pages + 1) * kPageGap + pages * static_cast<float>(session.doc->layout.page_height) * p -
                    view.height());
  frame.scroll_x = std::min(at_least_zero(frame.scroll_x), max_x);
  frame.scroll_y = std::min(at_least_zero(frame.scroll_y), max_y);
}

// Divides the middle of the view by the pitch, a page plus its gap. With a pitch of 1072, a view
// of 800 and a scroll of 1072, the position is about 1.36, which is page 2.
std::uint64_t page_shown(const WindowFrame& frame, const DocSession& session, float view_height) {
  if (!has_word_document(session)) return 1;
  const float pitch = effective_scale(frame) / 15.0f * effective_zoom(frame, session) *
                          static_cast<float>(session.doc->layout.page_height) +
                      kPageGap;
  if (!(pitch > 0)) return 1;
  const float position = std::max(0.0f, (view_height * 0.5f + frame.scroll_y - kPageGap) / pitch);
  const std::uint64_t count = std::max<std::uint64_t>(session.doc->layout.pages.size(), 1);
  // An infinite position can't be cast to an integer, so it counts as the last page.
  if (!std::isfinite(position)) return count;
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(std::floor(position)) + 1, count);
}

// Measures at the bottom edge of the view, where `page_shown` takes the middle, and counts from 0.
std::uint64_t last_page_in(const WindowFrame& frame, const DocSession& session, float view_height) {
  if (!has_word_document(session)) return 0;
  const float pitch = effective_scale(frame) / 15.0f * effective_zoom(frame, session) *
                          static_cast<float>(session.doc->layout.page_height) +
                      kPageGap;
  // An empty layout counts as one page, so the subtraction can't wrap below zero.
  const std::uint64_t last = std::max<std::uint64_t>(session.doc->layout.pages.size(), 1) - 1;
  if (!(pitch > 0)) return last;
  const float position = std::max(0.0f, (view_height + frame.scroll_y - kPageGap) / pitch);
  if (!std::isfinite(position) || position >= static_cast<float>(last)) return last;
  return static_cast<std::uint64_t>(std::floor(position));
}

std::uint64_t last_page_on_screen(const WindowFrame& frame, const DocSession& session) {
  const Rect view = frame.last_frame ? frame.last_frame->view_rect : fallback_view(frame);
  return last_page_in(frame, session, view.height());
}

std::string window_title(const WindowFrame& frame, const DocSession& session, std::uint64_t page_number) {
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  if (!session.doc) return session.sheet_mode ? strings.app.empty_title_sheet : strings.app.empty_title;
  const DocState& doc = *session.doc;
  // A document without a file path never carries the mark, even with unsaved edits.
  const bool marked = doc.file_path && has_unsaved_edits(doc);
  const std::string n = fmt::format("{}", page_number);
  const std::string total = fmt::format("{}", doc.layout.pages.size());
  // The zoom is shown as a whole percentage, so 0.666 reads 67.
  const std::string zoom =
      fmt::format("{}", static_cast<long long>(std::lround(effective_zoom(frame, session) * 100.0f)));
  return i18n::fill_template(strings.app.doc_title,
                             {{"name", doc.name},
                              {"mark", marked ? std::string_view(strings.app.unsaved_mark) : ""},
                              {"page_label", strings.app.page},
                              {"n", n},
                              {"total", total},
                              {"zoom", zoom}});
}

}  // namespace viewer::shell

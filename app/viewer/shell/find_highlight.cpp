/*
 * Tints the find panel's hits on the pages in view, narrowing from the scroll position to pages,
 * then to paragraphs, then to hits, so that hits far from the view are not measured. Both searches
 * are binary and need `lines` sorted by paragraph key and the hits sorted by paragraph. The hits
 * are refreshed first, and nothing is painted if they still belong to another revision of the
 * document.
 */
#include "viewer/shell/find_highlight.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/render/selection_highlight.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

void paint_find_highlights(DocSession& session, Chrome& chrome, cairo_t* cr, const PagePlacement& at) {
  if (!chrome.find || !session.doc) return;
  refresh_find_hits(session, chrome);
  const FindPanel& panel = *chrome.find;
  const DocState& doc = *session.doc;
  // Hits of another generation would point at text that moved.
  if (!chrome.ui.find_tab_shown || !panel.hits || panel.hits->revision != doc.revision()) return;
  const std::vector<velm_layout::LineBox>& lines = doc.layout.lines;
  if (lines.empty() || doc.layout.pages.empty() || !(at.px_per_twip > 0)) return;
  const float pitch = at.page_height + kPageGap;
  // Clamped at zero because a negative float must not be converted to an unsigned page number.
  const auto first = static_cast<std::uint64_t>(std::max(0.0f, std::floor(at.scroll_y / pitch)));
  // One page more than the view's height needs, as the view may start in the middle of a page:
  // with a pitch of 1000, a scroll of 2500 and a view 800 high, pages 2 to 4 are taken, if there
  // are that many.
  const std::uint64_t last =
      std::min<std::uint64_t>(doc.layout.pages.size() - 1,
                              first + static_cast<std::uint64_t>(std::ceil(at.view.height() / pitch)) + 1);
  if (first > last) return;
  // The paragraphs with a line on those pages.
  std::uint64_t para_from = UINT64_MAX;
  // The range starts inverted, so when no line lies on those pages it stays so and the test below
  // returns.
  std::uint64_t para_to = 0;
  for (const velm_layout::LineBox& line : lines) {
    if (line.page < first || line.page > last) continue;
    para_from = std::min(para_from, line.para_key);
    para_to = std::max(para_to, line.para_key);
  }
  if (para_from > para_to) return;

  const std::vector<velm_doc::FindHit>& hits = panel.hits->hits;
  auto hit =
      std::ranges::lower_bound(hits, static_cast<std::size_t>(para_from), {}, &velm_doc::FindHit::para);
  cairo_save(cr);
  // Multiplying darkens only what is light, so black text stays readable under the tint. The save
  // and restore around the loop keep this operator from later drawing.
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  std::size_t painted = 0;
  for (; hit != hits.end() && hit->para <= para_to && painted < kMaxPaintedHits; ++hit, ++painted) {
    // Takes all lines of the paragraph, including those on other pages; the page limits are
    // applied when the rectangles are made.
    const auto para_lines = std::ranges::equal_range(lines, static_cast<std::uint64_t>(hit->para), {},
                                                     &velm_layout::LineBox::para_key);
    render::SelectionState selection;
    selection.anchor = render::TextPosition{hit->para, hit->start};
    selection.caret = render::TextPosition{hit->para, hit->end};
    selection.page_count = doc.layout.pages.size();
    selection.page_width = doc.layout.page_width;
    selection.page_height = doc.layout.page_height;
    selection.lines = std::span<const velm_layout::LineBox>(para_lines.begin(), para_lines.end());
    selection.fonts = &doc.ctx.fonts;
    // `active_hit` is a position in the whole hit list, not among the hits painted here.
    const bool current = panel.view.active_hit && *panel.view.active_hit == hit - hits.begin();
    if (current) {
      cairo_set_source_rgb(cr, 1.0, 0.62, 0.25);
    } else {
      cairo_set_source_rgb(cr, 1.0, 0.9, 0.35);
    }
    for (const render::SelectionRect& rect : render::text_selection_rects(selection, first, last)) {
      const double x = at.view.x0 + at.column_left + rect.x * at.px_per_twip;
      // The gap stands above each page, the first one included, so page 0 starts one gap down at
      // scroll zero.
      const double y = at.view.y0 + static_cast<float>(rect.page) * pitch + kPageGap - at.scroll_y +
                       rect.y * at.px_per_twip;
      cairo_rectangle(cr, x, y, rect.width * at.px_per_twip, rect.height * at.px_per_twip);
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace viewer::shell

/*
 * Measures the page, its margins and the caret's paragraph or table cell, and turns these into
 * drawable items for both the horizontal and the vertical bar. ruler_geometry keeps horizontal
 * distances in twips next to a scale and a left edge in pixels, while page tops are already
 * pixels. When the caret is in a table cell, the cell's text edge replaces the page margin as the
 * origin for tabs and indents. vertical_ruler_items works from that geometry alone and clips what
 * it emits to the bars.
 */
#include "viewer/oracles/ruler_oracle/ruler_geometry.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <velm_doc/slots.hpp>

#include "viewer/shell/viewport.hpp"

namespace viewer::oracles {

namespace {

// The section whose pages hold `page`.
const layout::SectionLayout* section_of_page(const layout::DocLayout& layout, std::uint64_t page) {
  // Null only when the layout has no sections; otherwise the first section serves pages before the
  // listed starts. The pointer refers into the layout and must not outlive it.
  const layout::SectionLayout* found = layout.sections.empty() ? nullptr : &layout.sections.front();
  for (std::size_t k = 0; k < layout.sections.size() && k < layout.section_first_pages.size(); ++k) {
    if (layout.section_first_pages[k] <= page) found = &layout.sections[k];
  }
  return found;
}

// The cells of a table nested in a cell have no boxes of their own in the
// layout: the caret's cell is then measured from its paragraph's first line,
// inside the smallest cell box around that line.
std::optional<RulerTableContext> nested_cell_context(const doc_state::DocState& state, std::uint64_t page) {
  for (const layout::LineBox& line : state.layout.lines) {
    // Only a first line on the caret's page will do. If the paragraph began on an earlier page
    // there is no context, and the ruler falls back to the page margins.
    if (line.para_key != state.caret.para || line.first_char != 0 || line.page != page) continue;
    const layout::CellBox* around = nullptr;
    for (const layout::CellBox& box : state.layout.cell_boxes) {
      if (box.page != page || line.x0 < box.x0 || line.x0 > box.x1 || line.top < box.y0 || line.top > box.y1)
        continue;
      // Boxes can enclose one another, so the narrowest one holding the line's top left corner is
      // taken.
      if (around == nullptr || (box.x1 - box.x0) < (around->x1 - around->x0)) around = &box;
    }
    const auto marks =
        doc_state::paragraph_ruler_marks(state, state.caret.para, around ? around->x1 - line.x0 : 0);
    RulerTableContext context;
    // Takes the first-line position back out to find the text edge: a line at 2160 with a
    // first-line position of 720 gives 1440. The width then runs to the surrounding box, or to the
    // line's own end if there is none. No column edges are set, so no column boxes are drawn.
    context.cell_left = line.x0 - (marks ? marks->first_line : 0);
    context.cell_width = around ? around->x1 - context.cell_left : line.x1 - context.cell_left;
    return context;
  }
  return std::nullopt;
}

std::optional<RulerTableContext> table_context(const doc_state::DocState& state, std::uint64_t page) {
  const auto& doc = *state.doc;
  const auto path = velm_doc::cell_of_para(doc, state.caret.para);
  if (!path || path->empty()) return std::nullopt;
  const layout::CellBox* cell = nullptr;
  for (const layout::CellBox& box : state.layout.cell_boxes) {
    if (box.page != page || box.has_lines == 0) continue;
    // A cell qualifies when the caret's paragraph lies within its first and last paragraph. Where
    // several do, the narrowest is kept.
    if (box.first_para_key > state.caret.para || state.caret.para > box.last_para_key) continue;
    if (cell == nullptr || (box.x1 - box.x0) < (cell->x1 - cell->x0)) cell = &box;
  }
  if (cell == nullptr) return nested_cell_context(state, page);
  RulerTableContext context;
  // The text of the cell starts where its first paragraph's first line does,
  // less that paragraph's own first-line position.
  float text_left = cell->x0;
  // If no such line is found, the text edge stays at the cell's left border.
  for (const layout::LineBox& line : state.layout.lines) {
    if (line.para_key != cell->first_para_key || line.first_char != 0) continue;
    const auto marks = doc_state::paragraph_ruler_marks(state, cell->first_para_key, cell->x1 - cell->x0);
    text_left = line.x0 - (marks ? marks->first_line : 0);
    break;
  }
  context.cell_left = text_left;
  // The gap on the left is assumed on the right as well: a cell from 1000 to 4000 with text at
  // 1100 has a width of 4000 - 1100 - 100 = 2800.
  context.cell_width = cell->x1 - text_left - (text_left - cell->x0);
  for (const layout::CellBox& box : state.layout.cell_boxes) {
    if (box.page != page || box.table_key != cell->table_key) continue;
    for (const float x : {box.x0, box.x1}) {
      // Neighbouring cells share a border and rows repeat it, so an edge within half a unit of a
      // known one is not added again.
      const bool known =
          std::ranges::any_of(context.column_edges, [&](float e) { return std::fabs(e - x) < 0.5f; });
      if (!known) context.column_edges.push_back(x);
    }
  }
  std::ranges::sort(context.column_edges);
  return context;
}

// A rectangle wholly outside the bar collapses to zero size on its edge; callers that want it gone
// test for that. The bar itself must not be inverted, as std::clamp needs its low bound first.
Rect clip(Rect r, const Rect& bar) {
  r.x0 = std::clamp(r.x0, bar.x0, bar.x1);
  r.x1 = std::clamp(r.x1, bar.x0, bar.x1);
  r.y0 = std::clamp(r.y0, bar.y0, bar.y1);
  r.y1 = std::clamp(r.y1, bar.y0, bar.y1);
  return r;
}

}  // namespace

bool is_vertical(RulerHandleKind kind) {
  return kind == RulerHandleKind::MarginT || kind == RulerHandleKind::MarginB || kind == RulerHandleKind::Row;
}

std::string handle_text(const RulerHandle& handle) {
  // Indexed by the numeric value of the handle kind, so the order here has to follow the enum.
  // Kinds that can occur more than once carry their index, as in "MarginT(2)".
  static constexpr const char* names[] = {"MarginL",   "MarginR", "MarginT",    "MarginB",
                                          "FirstLine", "Hanging", "LeftIndent", "RightIndent",
                                          "Tab",       "Col",     "Row"};
  const auto kind = static_cast<std::size_t>(handle.kind);
  const bool payload = handle.kind == RulerHandleKind::MarginT || handle.kind == RulerHandleKind::MarginB ||
                       handle.kind == RulerHandleKind::Tab || handle.kind == RulerHandleKind::Col ||
                       handle.kind == RulerHandleKind::Row;
  return payload ? fmt::format("{}({})", names[kind], handle.index) : std::string(names[kind]);
}

std::optional<RulerGeometry> ruler_geometry(const shell::AppState& app, const Rect& area, float extent_left,
                                            float extent_right) {
  if (!app.doc || !app.doc->doc) return std::nullopt;
  const doc_state::DocState& state = *app.doc;
  const layout::DocLayout& layout = state.layout;
  const shell::DocViewport view = shell::doc_viewport(app, area.x0, area.x1, extent_left, extent_right);
  RulerGeometry g;
  g.scale = view.px_per_twip;
  const float page_w = static_cast<float>(layout.page_width);
  const float page_h = static_cast<float>(layout.page_height);
  const float wide = page_w * g.scale;
  // A page that fits in the area is centred and moved by the column shift; a wider one follows the
  // horizontal scroll.
  g.page_left = wide <= area.width() ? area.x0 + (area.width() - wide) / 2 + view.column_shift
                                     : area.x0 - view.scroll_x;
  for (std::uint64_t page = 0; page < layout.pages.size(); ++page) {
    const float top = area.y0 + (page_h * g.scale + view.page_gap) * static_cast<float>(page) +
                      view.page_gap - view.scroll_y;
    // Pages outside the area get no slot, so a slot's position in the list can differ from its
    // page number, which is stored with it.
    if (top > area.y1 || top + page_h * g.scale < area.y0) continue;
    const layout::SectionLayout* section = section_of_page(layout, page);
    RulerPageSlot slot{page, page_h, 1440, 1440, top};
    if (section != nullptr) {
      slot.page_height = section->page_h;
      slot.top_margin = section->margin_top;
      slot.bottom_margin = section->margin_bottom;
    }
    g.pages.push_back(slot);
  }
  std::uint64_t caret_page = 0;
  if (const auto rect = doc_state::caret_rect(state)) caret_page = rect->page;
  const layout::SectionLayout* section = section_of_page(layout, caret_page);
  // Declared at function scope because the section pointer may refer to it until the end.
  const layout::SectionLayout fallback;
  if (section == nullptr) section = &fallback;
  g.page_width = section->page_w;
  g.margin_left = section->margin_left;
  g.margin_right = section->margin_right;
  // The table has to be settled before the marks, because the width they are measured against is
  // the cell's inside a table and the text column's elsewhere: 12240 - 1440 - 1440 = 9360.
  g.table = table_context(state, caret_page);
  const float width = g.table ? g.table->cell_width : g.page_width - g.margin_left - g.margin_right;
  g.marks = doc_state::paragraph_ruler_marks(state, state.caret.para, width);
  return g;
}

std::vector<RulerItem> vertical_ruler_items(const RulerGeometry& g, const Rect& h_bar, const Rect& v_bar,
                                            float offset) {
  std::vector<RulerItem> items;
  const float s = g.scale;
  const float b = g.page_left + offset;
  const float origin = g.table ? g.table->cell_left : g.margin_left;
  // Twips to pixels along the horizontal bar; the caller's offset moves everything drawn there.
  const auto hx = [&](float twips) { return twips * s + b; };
  // Ticks every quarter centimetre across the page.
  for (float t = 0; t <= g.page_width; t += 567.0f / 4) {
    const float x = hx(t);
    if (x >= h_bar.x0 && x <= h_bar.x1) items.push_back({RulerItemKind::HTick, x, {}, {}});
  }
  if (g.marks) {
    for (const auto& tab : g.marks->tabs) {
      const float x = hx(origin + tab.position);
      if (x >= h_bar.x0 && x <= h_bar.x1) items.push_back({RulerItemKind::TabMark, x, {}, {}});
    }
  }
  for (const auto& [from, to] :
       {std::pair{0.0f, g.margin_left}, std::pair{g.page_width - g.margin_right, g.page_width}}) {
    const Rect band = clip({hx(from), h_bar.y0 + 4, hx(to), h_bar.y1 - 4}, h_bar);
    if (band.x1 > band.x0) items.push_back({RulerItemKind::HBand, 0, band, {}});
  }
  if (g.table) {
    for (const float edge : g.table->column_edges) {
      // A box of 6 px centred on the edge, cut to the bar and dropped if nothing remains.
      const float x = hx(edge) - 3;
      const Rect box{std::max(h_bar.x0, x), h_bar.y0, std::min(h_bar.x1, x + 6), h_bar.y1};
      if (box.x1 > box.x0) items.push_back({RulerItemKind::ColBox, 0, box, {}});
    }
  }
  // Handles on the horizontal bar are emitted even when clipped to no width at its end, so their
  // number does not depend on scrolling. Margin handles on the vertical bar are left out instead.
  const auto marker = [&](RulerHandleKind kind, float x, float y0, float y1) {
    items.push_back({RulerItemKind::Marker, 0, clip({x - 4, y0, x + 4, y1}, h_bar), {kind, 0}});
  };
  if (!g.table) {
    marker(RulerHandleKind::MarginL, hx(g.margin_left), h_bar.y0, h_bar.y1);
    marker(RulerHandleKind::MarginR, hx(g.page_width - g.margin_right), h_bar.y0, h_bar.y1);
  }
  if (g.marks) {
    // Handles share the bar by height, so that hanging and left indent can stand at the same x. In
    // a bar from 0 to 22, first line takes 0 to 11, hanging 11 to 18 and left indent 18 to 22.
    const float mid = (h_bar.y0 + h_bar.y1) / 2;
    marker(RulerHandleKind::FirstLine, hx(origin + g.marks->first_line), h_bar.y0, mid);
    marker(RulerHandleKind::Hanging, hx(origin + g.marks->left), mid, h_bar.y1 - 4);
    marker(RulerHandleKind::LeftIndent, hx(origin + g.marks->left), h_bar.y1 - 4, h_bar.y1);
    const float column = g.table ? g.table->cell_width : g.page_width - g.margin_left - g.margin_right;
    // The right indent is measured back from the right end of the cell or text column.
    marker(RulerHandleKind::RightIndent, hx(origin + column - g.marks->right), mid, h_bar.y1);
  }
  for (const RulerPageSlot& slot : g.pages) {
    const float top = slot.top;
    const float bottom = slot.top + slot.page_height * s;
    // Ticks start at the top of each page and are 567 twips, one centimetre, apart.
    for (float t = 0; t <= slot.page_height; t += 567.0f) {
      const float y = top + t * s;
      if (y >= v_bar.y0 && y <= v_bar.y1) items.push_back({RulerItemKind::VTick, y, {}, {}});
    }
    const Rect page = clip({v_bar.x0, top, v_bar.x1, bottom}, v_bar);
    if (page.y1 > page.y0) items.push_back({RulerItemKind::VPage, 0, page, {}});
    const float margin_t = top + slot.top_margin * s;
    const float margin_b = top + (slot.page_height - slot.bottom_margin) * s;
    const Rect body = clip({v_bar.x0 + 4, margin_t, v_bar.x1 - 4, margin_b}, v_bar);
    if (body.y1 > body.y0) items.push_back({RulerItemKind::VMargin, 0, body, {}});
    for (const auto& [kind, y] :
         {std::pair{RulerHandleKind::MarginT, margin_t}, std::pair{RulerHandleKind::MarginB, margin_b}}) {
      // A margin handle scrolled past the bar is not drawn.
      if (y < v_bar.y0 || y > v_bar.y1) continue;
      // The handle carries the page number, not the slot's place in the list, so it names the same
      // page after scrolling.
      items.push_back({RulerItemKind::Marker,
                       0,
                       clip({v_bar.x0, y - 4, v_bar.x1, y + 4}, v_bar),
                       {kind, static_cast<std::size_t>(slot.page)}});
    }
  }
  return items;
}

}  // namespace viewer::oracles

/*
 * Turns a measured RulerGeometry into a flat list of pixel items for the two ruler strips, and
 * turns handle positions back into document lengths. Horizontal positions are twips from
 * ruler_origin, which is the table cell when the geometry has a table and the left margin
 * otherwise; vertical ones are twips from their page's top. ruler_handle_exists gives a handle's
 * position in that space, ruler_drag_value turns a dragged position into the length it sets, and
 * ruler_drag_label formats that length. The remaining functions edit tab stop lists in whole twips
 * and choose which rows the Tabs dialog shows.
 */
#include "viewer/ui/chrome/ruler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "viewer/i18n/format.hpp"

namespace viewer::ui {

namespace {

using dozu_du::Rect;
using settings::RulerUnit;

constexpr float kRulerTwipsPerCm = 566.92914f;

// A rectangle cut to a strip; empty when nothing is left.
std::optional<Rect> clip_to(const Rect& r, const Rect& strip) {
  const Rect c{std::max(r.x0, strip.x0), std::max(r.y0, strip.y0), std::min(r.x1, strip.x1),
               std::min(r.y1, strip.y1)};
  // Written as a negated "less than" so that a NaN edge in the source rectangle also counts as
  // empty.
  if (!(c.x0 < c.x1 && c.y0 < c.y1)) return std::nullopt;
  return c;
}

// Items partly outside the strip are cut, not dropped, so a handle at the strip's end can come out
// narrower than it was built.
void push_rect(std::vector<RulerItem>& out, RulerItem item, const Rect& strip) {
  const std::optional<Rect> clipped = clip_to(item.rect, strip);
  if (!clipped) return;
  item.rect = *clipped;
  out.push_back(std::move(item));
}

RulerItem band(RulerItemKind kind, bool margin, const Rect& rect, std::size_t index = 0) {
  RulerItem item;
  item.kind = kind;
  item.margin = margin;
  item.rect = rect;
  item.index = index;
  return item;
}

RulerItem handle(RulerHandleKind kind, const Rect& rect, std::size_t index = 0) {
  RulerItem item;
  item.kind = RulerItemKind::Handle;
  item.handle = kind;
  item.rect = rect;
  item.index = index;
  return item;
}

// Looks up by the stored index, not by place in the vector. The pointer refers into the given
// vector and lasts only as long as its elements stay put.
const RulerEdge* edge(const std::vector<RulerEdge>& edges, std::size_t index) {
  for (const RulerEdge& e : edges) {
    if (e.index == index) return &e;
  }
  return nullptr;
}

// A page's index is its own number, while its slot in g.pages is just its place in the list; the
// two must not be swapped. A page that is not in the list gives null.
const RulerPage* page_with_index(const RulerGeometry& g, std::size_t index) {
  for (const RulerPage& page : g.pages) {
    if (page.index == index) return &page;
  }
  return nullptr;
}

}  // namespace

float ruler_origin(const RulerGeometry& g) { return g.table ? g.table->cell_x : g.section.left; }

// For the default page box without a table this is 11906 - 1440 - 1440 = 9026 twips.
float ruler_text_width(const RulerGeometry& g) {
  return g.table ? g.table->cell_width : g.section.width - g.section.left - g.section.right;
}

namespace {

// Per unit: the minor tick step, twips in one unit and the suffix.
struct UnitFacts {
  float step;
  float twips;
  std::string_view suffix;
};

UnitFacts unit_facts(RulerUnit unit) {
  switch (unit) {
    case RulerUnit::Inch:
      return {180.0f, 1440.0f, "inch"};
    case RulerUnit::Pt:
      return {120.0f, 20.0f, "pt"};
    case RulerUnit::Cm:
      break;
  }
  // Centimetres come after the switch so that a value outside the enum still gets usable, nonzero
  // facts; twips_per_unit is used as a divisor.
  return {141.73228f, kRulerTwipsPerCm, "cm"};
}

}  // namespace

float ruler_tick_step(RulerUnit unit) { return unit_facts(unit).step; }
float twips_per_unit(RulerUnit unit) { return unit_facts(unit).twips; }
std::string_view unit_suffix(RulerUnit unit) { return unit_facts(unit).suffix; }

// Ticks are multiples of the unit's step counted from position 0, so they stay aligned with the
// ruler origin whatever the range. The range is rounded outward, so the first and last tick may
// lie just outside it and callers test against their strip. An inverted or non-finite range gives
// no ticks, which also keeps the casts to integer below away from infinities.
std::vector<std::pair<float, TickClass>> ruler_ticks(RulerUnit unit, float from, float to) {
  std::vector<std::pair<float, TickClass>> out;
  if (!(from <= to) || !std::isfinite(from) || !std::isfinite(to)) return out;
  const float g = ruler_tick_step(unit);
  const bool cm = unit == RulerUnit::Cm;
  // Counts steps between major ticks: 4 for cm, 1440 / 180 = 8 for inches and 1440 / 120 = 12 for
  // points. Points therefore get a major tick every 72 pt, not at each unit.
  const auto major = static_cast<long long>(std::lround((cm ? 566.9291f : 1440.0f) / g));
  const auto medium = static_cast<long long>(std::lround((cm ? 283.46457f : 720.0f) / g));
  const auto first = static_cast<long long>(std::floor(from / g));
  const auto last = static_cast<long long>(std::ceil(to / g));
  // Working on whole indexes avoids the drift of repeated float addition. Negative indexes
  // classify correctly too, as -8 % 8 is 0 and a tick left of the origin can be major.
  for (long long i = first; i <= last; ++i) {
    TickClass c = TickClass::Minor;
    if (major > 0 && i % major == 0) {
      c = TickClass::Major;
    } else if (medium > 0 && i % medium == 0) {
      c = TickClass::Medium;
    }
    out.emplace_back(static_cast<float>(i) * g, c);
  }
  return out;
}

// Builds the items in the order they are to be painted: bands first, then ticks, then handles and
// markers, for the horizontal strip and then for each page on the vertical one. Rectangles are
// clipped to their strip, and ticks and tab markers are dropped when their centre is outside it.
std::vector<RulerItem> ruler_items(const RulerGeometry& g, const Rect& h, const Rect& q, i18n::Lang lang) {
  std::vector<RulerItem> out;
  const float o = ruler_origin(g);
  const float t = ruler_text_width(g);
  // Maps twips from the origin to window pixels. With an origin of 1440, zoom 0.05 and page_left
  // 100, position 0 lands at 172 and position 9026 at 623.3.
  const auto x_of = [&](float position) { return (o + position) * g.zoom + g.page_left; };
  const float page_right = g.page_left + g.section.width * g.zoom;

  // Three bands cover the page width: margin, text, margin. In a table the middle one spans the
  // cell, since both origin and text width come from it.
  push_rect(out, band(RulerItemKind::HBand, true, {g.page_left, h.y0, x_of(0.0f), h.y1}), h);
  push_rect(out, band(RulerItemKind::HBand, false, {x_of(0.0f), h.y0, x_of(t), h.y1}), h);
  push_rect(out, band(RulerItemKind::HBand, true, {x_of(t), h.y0, page_right, h.y1}), h);

  const float per_unit = twips_per_unit(g.unit);
  // The range is the whole page seen from the origin, so ticks left of the origin have negative
  // positions. Their numbers use the absolute value and count upward in both directions.
  for (const auto& [position, tick] : ruler_ticks(g.unit, -o, g.section.width - o)) {
    const float x = x_of(position);
    if (!(x >= h.x0 && x <= h.x1)) continue;
    RulerItem item;
    item.kind = RulerItemKind::HTick;
    item.tick = tick;
    item.at = x;
    if (tick == TickClass::Major)
      item.number = i18n::format_grouped_decimal(std::fabs(position) / per_unit, lang);
    out.push_back(std::move(item));
  }

  // Margin handles sit in the lane from 14 to 22 pixels, which the column handles use when there
  // is a table. ruler_handle_exists applies the same rule, so change both together.
  if (!g.table) {
    push_rect(
        out,
        handle(RulerHandleKind::MarginL, {x_of(0.0f) - 3.0f, h.y0 + 14.0f, x_of(0.0f) + 3.0f, h.y0 + 22.0f}),
        h);
    push_rect(out,
              handle(RulerHandleKind::MarginR, {x_of(t) - 3.0f, h.y0 + 14.0f, x_of(t) + 3.0f, h.y0 + 22.0f}),
              h);
  }
  // The paragraph handles are stacked above the margin lane: first line and right indent at 0 to
  // 7, hanging at 7 to 11, left indent at 11 to 14. Hanging and left indent share one x and are
  // told apart by height alone.
  if (g.marks) {
    const RulerParaMarks& m = *g.marks;
    const float first = x_of(m.first_line);
    const float left = x_of(m.left);
    const float right = x_of(t - m.right);
    push_rect(out, handle(RulerHandleKind::FirstLine, {first - 4.0f, h.y0, first + 4.0f, h.y0 + 7.0f}), h);
    push_rect(out, handle(RulerHandleKind::Hanging, {left - 3.0f, h.y0 + 7.0f, left + 3.0f, h.y0 + 11.0f}),
              h);
    push_rect(out,
              handle(RulerHandleKind::LeftIndent, {left - 3.0f, h.y0 + 11.0f, left + 3.0f, h.y0 + 14.0f}), h);
    push_rect(out, handle(RulerHandleKind::RightIndent, {right - 4.0f, h.y0, right + 4.0f, h.y0 + 7.0f}), h);
    for (std::size_t i = 0; i < m.tabs.size(); ++i) {
      const float x = x_of(m.tabs[i].position);
      if (!(x >= h.x0 && x <= h.x1)) continue;
      RulerItem item;
      item.kind = RulerItemKind::TabMarker;
      item.tab = m.tabs[i].kind;
      item.at = x;
      // The index is the stop's place in marks.tabs, the same one ruler_handle_exists expects for
      // a Tab handle.
      item.index = i;
      out.push_back(std::move(item));
    }
  }
  if (g.table) {
    for (const RulerEdge& column : g.table->columns) {
      // Column edges are measured from the page's left edge, not from the ruler origin, so x_of
      // would add the origin twice.
      const float x = column.to * g.zoom + g.page_left;
      RulerItem item =
          band(RulerItemKind::Column, false, {x - 3.0f, h.y0 + 14.0f, x + 3.0f, h.y0 + 22.0f}, column.index);
      item.handle = RulerHandleKind::Col;
      push_rect(out, std::move(item), h);
    }
  }

  for (const RulerPage& page : g.pages) {
    const float y = page.y;
    const RulerPageBox& b = page.box;
    const float text_top = y + b.top * g.zoom;
    const float text_bottom = y + (b.height - b.bottom) * g.zoom;
    push_rect(out, band(RulerItemKind::VBand, true, {q.x0, y, q.x1, text_top}, page.index), q);
    push_rect(out, band(RulerItemKind::VBand, false, {q.x0, text_top, q.x1, text_bottom}, page.index), q);
    push_rect(out,
              band(RulerItemKind::VBand, true, {q.x0, text_bottom, q.x1, y + b.height * g.zoom}, page.index),
              q);
    for (const auto& [position, tick] : ruler_ticks(g.unit, 0.0f, b.height)) {
      const float at = y + position * g.zoom;
      if (!(at >= q.y0 && at <= q.y1)) continue;
      RulerItem item;
      item.kind = RulerItemKind::VTick;
      item.tick = tick;
      item.at = at;
      item.index = page.index;
      out.push_back(std::move(item));
    }
    push_rect(out,
              handle(RulerHandleKind::MarginT, {q.x0 + 14.0f, text_top - 3.0f, q.x0 + 22.0f, text_top + 3.0f},
                     page.index),
              q);
    push_rect(out,
              handle(RulerHandleKind::MarginB,
                     {q.x0 + 14.0f, text_bottom - 3.0f, q.x0 + 22.0f, text_bottom + 3.0f}, page.index),
              q);
  }
  // Row handles go on the one page at caret_slot, which is a place in g.pages, not a page index.
  // Row edges are twips from that page's top.
  if (g.table && g.caret_slot && *g.caret_slot < g.pages.size()) {
    const float y = g.pages[*g.caret_slot].y;
    for (const RulerEdge& row : g.table->rows) {
      const float at = y + row.to * g.zoom;
      RulerItem item =
          band(RulerItemKind::Row, false, {q.x0 + 14.0f, at - 3.0f, q.x0 + 22.0f, at + 3.0f}, row.index);
      item.handle = RulerHandleKind::Row;
      push_rect(out, std::move(item), q);
    }
  }
  return out;
}

// Returns the handle's current position in the space ruler_drag_value takes, or none when the
// geometry has no such handle. The index picks a page, tab, column or row, and is ignored for side
// margins and indents.
std::optional<float> ruler_handle_exists(const RulerGeometry& g, RulerHandleKind kind, std::size_t index) {
  switch (kind) {
    case RulerHandleKind::MarginL:
      if (g.table) return std::nullopt;
      return 0.0f;
    case RulerHandleKind::MarginR:
      if (g.table) return std::nullopt;
      return g.section.width - g.section.left - g.section.right;
    case RulerHandleKind::MarginT:
      if (const RulerPage* page = page_with_index(g, index)) return page->box.top;
      return std::nullopt;
    case RulerHandleKind::MarginB:
      if (const RulerPage* page = page_with_index(g, index)) return page->box.height - page->box.bottom;
      return std::nullopt;
    case RulerHandleKind::FirstLine:
      if (!g.marks) return std::nullopt;
      return g.marks->first_line;
    case RulerHandleKind::Hanging:
    case RulerHandleKind::LeftIndent:
      if (!g.marks) return std::nullopt;
      return g.marks->left;
    case RulerHandleKind::RightIndent:
      if (!g.marks) return std::nullopt;
      return ruler_text_width(g) - g.marks->right;
    case RulerHandleKind::Tab:
      if (!g.marks || index >= g.marks->tabs.size()) return std::nullopt;
      return g.marks->tabs[index].position;
    case RulerHandleKind::Col:
      if (!g.table) return std::nullopt;
      // Subtracting cell_x turns a page-based edge into an origin-based position; the drag guide
      // adds the origin back when it draws.
      if (const RulerEdge* e = edge(g.table->columns, index)) return e->to - g.table->cell_x;
      return std::nullopt;
    case RulerHandleKind::Row:
      if (!g.table) return std::nullopt;
      if (const RulerEdge* e = edge(g.table->rows, index)) return e->to;
      return std::nullopt;
  }
  return std::nullopt;
}

// Converts a dragged position into the length being set. On the default page, MarginL at -200
// gives 1440 - 200 = 1240, and MarginR at 9026 gives 11906 - 1440 - 9026 = 1440. Handles whose
// position already is the length return it unchanged.
float ruler_drag_value(RulerHandleKind kind, std::size_t index, const RulerGeometry& g, float p) {
  const RulerPageBox& s = g.section;
  switch (kind) {
    case RulerHandleKind::MarginL:
      return s.left + p;
    case RulerHandleKind::MarginR:
      return s.width - s.left - p;
    case RulerHandleKind::MarginB: {
      const RulerPage* page = page_with_index(g, index);
      // Falls back to the section's height when the dragged page is not in the list.
      return (page ? page->box.height : s.height) - p;
    }
    case RulerHandleKind::RightIndent:
      return ruler_text_width(g) - p;
    case RulerHandleKind::Col:
      if (g.table) {
        // Gives the column's width, not its edge. With cell_x 1500, a column starting at 4000 and
        // a position of 5000, the result is 5000 - 2500 = 2500 twips.
        if (const RulerEdge* e = edge(g.table->columns, index)) return p - (e->from - g.table->cell_x);
      }
      return p;
    case RulerHandleKind::Row:
      if (g.table) {
        if (const RulerEdge* e = edge(g.table->rows, index)) return p - e->from;
      }
      return p;
    case RulerHandleKind::MarginT:
    case RulerHandleKind::FirstLine:
    case RulerHandleKind::Hanging:
    case RulerHandleKind::LeftIndent:
    case RulerHandleKind::Tab:
      break;
  }
  return p;
}

std::string ruler_drag_label(RulerHandleKind kind, std::size_t index, const RulerGeometry& g, float position,
                             i18n::Lang lang) {
  const float value = ruler_drag_value(kind, index, g, position) / twips_per_unit(g.unit);
  std::string text = i18n::format_grouped_decimal(value, lang);
  text += unit_suffix(g.unit);
  return text;
}

// Rounds to whole twips and saturates at the int32 limits, with NaN becoming 0. The range tests
// must come before the cast, because converting an out-of-range float to an integer is undefined.
std::int32_t whole_twips(float position) {
  if (std::isnan(position)) return 0;
  const float r = std::round(position);  // halves away from zero
  // As a float this literal is 2147483648, one more than the int32 maximum, so the test has to
  // include equality.
  if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::vector<TabStopEntry> copy_tab_stops(const std::vector<RulerTabMark>& marks) {
  std::vector<TabStopEntry> out;
  out.reserve(marks.size());
  for (const RulerTabMark& m : marks) out.push_back({m.leader, whole_twips(m.position), m.kind});
  return out;
}

// Matches on the rounded position, so 719.6 updates an existing stop at 720 instead of adding a
// second. The outer optional says whether to touch the leader at all; an outer value holding none
// clears it.
void upsert_tab_stop(std::vector<TabStopEntry>& list, TabKind kind,
                     const std::optional<std::optional<std::string>>& leader, float position) {
  const std::int32_t p = whole_twips(position);
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const TabStopEntry& e) { return e.position == p; });
  if (found != list.end()) {
    found->kind = kind;
    if (leader) found->leader = *leader;
  } else {
    list.push_back({leader ? *leader : std::nullopt, p, kind});
  }
  // Sorting keeps the list in position order after an insertion; being stable, it leaves entries
  // with equal positions in their earlier order.
  std::stable_sort(list.begin(), list.end(),
                   [](const TabStopEntry& a, const TabStopEntry& b) { return a.position < b.position; });
}

// Steps by numeric value and wraps from the last kind to value 0, so it relies on the kinds being
// numbered 0 to kTabKindCount - 1.
TabKind next_tab_kind(TabKind kind) {
  return static_cast<TabKind>((static_cast<std::uint8_t>(kind) + 1) % kTabKindCount);
}

std::string_view tab_kind_name(TabKind kind) {
  switch (kind) {
    case TabKind::Center:
      return "center";
    case TabKind::Right:
      return "right";
    case TabKind::Decimal:
      return "decimal";
    case TabKind::Bar:
      return "bar";
    case TabKind::Left:
      break;
  }
  return "left";
}

// Searches through tab_kind_name, so the spellings are kept in one place.
TabKind tab_kind_from_name(std::string_view name) {
  for (std::uint8_t k = 0; k < kTabKindCount; ++k) {
    if (tab_kind_name(static_cast<TabKind>(k)) == name) return static_cast<TabKind>(k);
  }
  return TabKind::Left;
}

// A name other than these three gets 0, the same code as no leader, and leader_name turns 0 back
// into none.
std::uint8_t leader_code(const std::optional<std::string>& leader) {
  if (!leader) return 0;
  if (*leader == "dot") return 1;
  if (*leader == "hyphen") return 2;
  if (*leader == "underscore") return 3;
  return 0;
}

std::optional<std::string> leader_name(std::uint8_t code) {
  switch (code) {
    case 1:
      return "dot";
    case 2:
      return "hyphen";
    case 3:
      return "underscore";
    default:
      return std::nullopt;
  }
}

// Rows are sorted by position, so a row number may differ from the stop's index in marks.tabs.
TabsDialogState tabs_dialog_for(const RulerParaMarks& marks) {
  TabsDialogState dialog;
  for (const RulerTabMark& m : marks.tabs) dialog.rows.push_back({m.position, m.kind, leader_code(m.leader)});
  std::stable_sort(dialog.rows.begin(), dialog.rows.end(),
                   [](const TabsDialogRow& a, const TabsDialogRow& b) { return a.position < b.position; });
  // Row 0 is selected even when there are no rows, so readers must compare the selection with
  // rows.size() first.
  dialog.selected = 0;
  return dialog;
}

// Finds how many rows fit after the dialog's fixed parts, then centres that window on the
// selection. At scale 1 with 14 pixel fonts and a height of 600, (600 - 122 - 76) / 28 is about
// 14.4, so the capacity is 14. The row heights here must match those in paint_tabs_dialog.
TabsListWindow tabs_list_window(const TabsDialogState& dialog, float window_height, float title_font,
                                float row_font, float s) {
  const float r = std::max(28.0f * s, row_font);
  const float d = std::max(32.0f * s, row_font);
  float q = (window_height - (20.0f * s + 20.0f * s + title_font + 16.0f * s + 36.0f * s + 16.0f * s) -
             (2.0f * d + 12.0f * s)) /
            r;
  // NaN would pass through clamp and make the cast undefined, so a non-finite quotient becomes 0
  // and ends up at the minimum of 3 rows.
  if (!std::isfinite(q) || q < 0.0f) q = 0.0f;
  const auto capacity = static_cast<std::size_t>(std::clamp(std::floor(q), 3.0f, 20.0f));
  const std::size_t n = dialog.rows.size();
  TabsListWindow w;
  if (n <= capacity) {
    w.visible = n;
    return w;
  }
  // One row of the capacity goes to the line that counts hidden rows. With capacity 14 and 30
  // rows, 13 are visible and 17 hidden.
  w.visible = capacity - 1;
  w.hidden = n - w.visible;
  if (dialog.selected && *dialog.selected < n) {
    const std::size_t half = w.visible / 2;
    const std::size_t at = *dialog.selected > half ? *dialog.selected - half : 0;
    // Stops the window at the end of the list. With 13 of 30 visible, selecting row 20 starts it
    // at 14, while row 28 would start it at 22 and is held to 17.
    w.first = std::min(at, n - w.visible);
  }
  return w;
}

}  // namespace viewer::ui

/*
 * Computes the rulers' geometry from the document's layout and turns presses and drags on the
 * rulers into document edits. ruler_press stores a drag in the session, ruler_drag_move only
 * updates its position for the next redraw, and ruler_drag_release makes the edit once and has the
 * document laid out again. The geometry is computed anew at each of these steps, so a handle is
 * always checked against the current layout. Window pixels are divided by the zoom, in pixels per
 * twip, to get positions in twips.
 */
#include "viewer/shell/chrome_ruler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <fmt/format.h>

#include <velm_doc/sections.hpp>
#include <velm_doc/table_cmd.hpp>

#include "velm_base/env_switch.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_event_types.hpp"

namespace viewer::shell {

namespace {

using dozu_du::RulerHandleKind;
using dozu_du::WidgetKind;

// Two clicks count as a double click within this time and no more than kClickSlop pixels apart on
// each axis.
constexpr auto kDoubleClick = std::chrono::milliseconds(400);
constexpr float kClickSlop = 8.0f;
// A tab stop dragged this far above or below the ruler is taken off.
constexpr float kTabTearOff = 22.0f;

// The values are matched by position, so their order must follow the fields of RulerPageBox.
ui::RulerPageBox box_of(const velm_layout::SectionLayout& s) {
  return {s.page_w,        s.page_h,      s.margin_top,  s.margin_right,
          s.margin_bottom, s.margin_left, s.header_dist, s.footer_dist};
}

// Takes the last section that starts on or before the page. With first pages 0, 3 and 7, page 5
// belongs to the second section; if two sections start on one page, the later one wins. No match
// gives a default box.
ui::RulerPageBox section_of_page(const velm_layout::DocLayout& layout, std::size_t page) {
  std::optional<ui::RulerPageBox> found;
  for (std::size_t i = 0; i < layout.sections.size() && i < layout.section_first_pages.size(); ++i) {
    if (layout.section_first_pages[i] <= page) found = box_of(layout.sections[i]);
  }
  return found.value_or(ui::RulerPageBox{});
}

bool is_vertical(RulerHandleKind kind) {
  return kind == RulerHandleKind::MarginT || kind == RulerHandleKind::MarginB || kind == RulerHandleKind::Row;
}

// A line as wide as the section's text area, to within half a unit at both edges, is taken to be
// outside a table and gives nullopt.
std::optional<ui::RulerTable> table_of(const DocState& doc, const velm_layout::LineBox& line,
                                       const ui::RulerPageBox& section) {
  const float right_edge = section.width - section.right;
  if (std::fabs(line.x0 - section.left) < 0.5f && std::fabs(line.x1 - right_edge) < 0.5f) return std::nullopt;
  ui::RulerTable table;
  table.cell_x = line.x0;
  table.cell_width = std::max(0.0f, line.x1 - line.x0);
  const velm_layout::CellBox* cell = nullptr;
  for (const velm_layout::CellBox& c : doc.layout.cell_boxes) {
    if (!(c.first_para_key <= line.para_key && line.para_key <= c.last_para_key)) continue;
    // Nested tables put a paragraph inside several cells; the smallest area picks the innermost.
    if (cell == nullptr || (c.x1 - c.x0) * (c.y1 - c.y0) < (cell->x1 - cell->x0) * (cell->y1 - cell->y0))
      cell = &c;
  }
  // A narrower line without a matching cell still reports its own extent, but no columns or rows.
  if (cell == nullptr) return table;
  // Maps an index to its near and far edge, each empty until some cell supplies it.
  std::map<std::size_t, std::pair<std::optional<float>, std::optional<float>>> cols;
  std::map<std::size_t, std::pair<std::optional<float>, std::optional<float>>> rows;
  for (const velm_layout::CellBox& c : doc.layout.cell_boxes) {
    // Only the cell's own page counts, since edges on different pages cannot be paired.
    if (c.table_key != cell->table_key || c.page != cell->page) continue;
    // A merged cell gives the near edge of its first column and the far edge of its last: column 1
    // with a span of 2 sets the left of column 1 and the right of column 2. A span of 0 is read as
    // 1, or the subtraction would land on the column before.
    cols[c.col].first = c.x0;
    cols[c.col + std::max<std::uint64_t>(c.col_span, 1) - 1].second = c.x1;
    rows[c.row].first = c.y0;
    rows[c.row + std::max<std::uint64_t>(c.row_span, 1) - 1].second = c.y1;
  }
  // A column known from one side only, as when merged cells cover its other edge, is left out and
  // so has no handle.
  for (const auto& [index, edges] : cols) {
    if (edges.first && edges.second) table.columns.push_back({index, *edges.first, *edges.second});
  }
  for (const auto& [index, edges] : rows) {
    if (edges.first && edges.second) table.rows.push_back({index, *edges.first, *edges.second});
  }
  return table;
}

// Without a stored choice new stops are left-aligned.
ui::TabKind stored_tab_kind() {
  const settings::Settings stored = settings::load_ui_settings();
  return stored.ruler_tab_kind ? ui::tab_kind_from_name(*stored.ruler_tab_kind) : ui::TabKind::Left;
}

std::vector<velm_doc::TabSpec> tab_specs(const std::vector<ui::TabStopEntry>& list) {
  std::vector<velm_doc::TabSpec> out;
  out.reserve(list.size());
  for (const ui::TabStopEntry& e : list) {
    out.push_back({e.kind, e.position, e.leader});
  }
  return out;
}

// The document's paragraph edits run on the whole selection, so a handle
// of the caret's paragraph sets what the selection's paragraphs share.
bool set_indents(DocState& doc, RulerHandleKind kind, float value, const ui::RulerParaMarks& marks) {
  velm_doc::ParaPropsEdit edit;
  // Keeps an indent from going below zero when a handle is dragged past the origin.
  const auto twips = [](float v) { return ui::whole_twips(std::max(0.0f, v)); };
  switch (kind) {
    case RulerHandleKind::LeftIndent:
      edit.left = twips(value);
      break;
    case RulerHandleKind::Hanging: {
      // The body moves; the first line stays where it was.
      edit.left = twips(value);
      // The mark is a position, not an offset from the body. With the first line at 720 and the
      // body dragged to 1080 the difference is -360, stored as a hanging indent of 360.
      const float first = marks.first_line - value;
      edit.first_line = first > 0.0f ? ui::whole_twips(first) : 0;
      edit.hanging = first < 0.0f ? ui::whole_twips(-first) : 0;
      break;
    }
    case RulerHandleKind::FirstLine: {
      // With the body at 720, a drag to 1080 gives a first-line indent of 360 and a drag to 360 a
      // hanging one of 360. Both fields are written each time, so the one not in use is set to 0.
      const float first = value - marks.left;
      edit.first_line = first > 0.0f ? ui::whole_twips(first) : 0;
      edit.hanging = first < 0.0f ? ui::whole_twips(-first) : 0;
      break;
    }
    case RulerHandleKind::RightIndent:
      edit.right = twips(value);
      break;
    default:
      return false;
  }
  return doc_state::apply_para_format_to_selection(doc, edit);
}

// The section that holds paragraph `para`: the first paragraph section
// ending at or after it, else the body's own.
std::optional<std::size_t> section_of_para(const velm_doc::Doc& doc, std::size_t para) {
  const std::vector<velm_doc::ParaSection> sections = velm_doc::collect_sect_props(doc.slots);
  // With sections ending at paragraphs 4 and 9, paragraph 5 gives index 1. Paragraph 12 gives 2,
  // the index just past the list, which stands for the body's own section if it has one.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].para >= para) return i;
  }
  if (velm_doc::final_section(doc)) return sections.size();
  return std::nullopt;
}

// A page's first laid-out paragraph, for the vertical ruler's handles.
std::optional<std::size_t> first_para_on_page(const DocState& doc, std::size_t page) {
  for (const velm_layout::LineBox& line : doc.layout.lines) {
    // This may be a paragraph that began on an earlier page and continues here.
    if (line.page == page) return static_cast<std::size_t>(line.para_key);
  }
  return std::nullopt;
}

// A dragged margin handle sets that one margin of the section, as one edit.
// A section without margins of its own is laid out with the margins the
// ruler shows, so those stand for the other three sides.
bool set_margin(DocState& doc, RulerHandleKind kind, std::size_t para, float value,
                const ui::RulerPageBox& box) {
  const std::optional<std::size_t> index = section_of_para(*doc.doc, para);
  if (!index) return false;
  velm_doc::PageMargins margins = velm_doc::section_margins_at(*doc.doc, *index);
  if (margins == velm_doc::PageMargins{}) {
    // Left and right are unsigned, so a negative value is raised to 0 before the cast instead of
    // wrapping to a huge margin.
    margins = {ui::whole_twips(box.top), static_cast<std::uint32_t>(std::max(0, ui::whole_twips(box.right))),
               ui::whole_twips(box.bottom),
               static_cast<std::uint32_t>(std::max(0, ui::whole_twips(box.left)))};
  }
  // The dragged margin cannot go below zero either, whichever side it is.
  const std::int32_t twips = std::max(0, ui::whole_twips(value));
  switch (kind) {
    case RulerHandleKind::MarginL:
      margins.left = static_cast<std::uint32_t>(twips);
      break;
    case RulerHandleKind::MarginR:
      margins.right = static_cast<std::uint32_t>(twips);
      break;
    case RulerHandleKind::MarginT:
      margins.top = twips;
      break;
    case RulerHandleKind::MarginB:
      margins.bottom = twips;
      break;
    default:
      return false;
  }
  return velm_doc::set_sect_margins(*doc.doc, *index, margins);
}

// A dragged column edge or row edge sets that column's width or that row's
// height through the table command, as one edit; the caret stays put unless
// the command moved it to another paragraph.
bool set_table_edge(DocState& doc, RulerHandleKind kind, std::size_t index, float value) {
  // Refuses NaN, infinity and anything under one twip, so an edge dragged past its opposite one
  // changes nothing.
  if (!std::isfinite(value) || value < 1.0f) return false;
  const auto twips = static_cast<std::uint32_t>(std::max(1, ui::whole_twips(value)));
  // The column command is the default and is replaced for a row; ruler_drag_release passes no
  // other kind.
  velm_doc::TableCmd cmd = velm_doc::table_cmds::SetColWidth{index, twips};
  if (kind == RulerHandleKind::Row) cmd = velm_doc::table_cmds::SetRowHeight{index, twips};
  const velm_doc::TableCmdResult result = velm_doc::table_cmd(*doc.doc, doc.caret.para, cmd);
  if (!result) return false;
  if (*result != doc.caret.para) doc.caret = velm_doc::TextPos{*result, 0};
  // Reset after each successful command, as the old selection may refer to text positions that no
  // longer hold.
  doc.selection = doc_state::TextSelection{};
  return true;
}

// Prefers the content area of the chrome's frame, then the last window frame's view, then an empty
// rectangle.
Rect viewport_of(const WindowFrame& frame, const Chrome& chrome) {
  if (chrome.session) {
    const dozu_du::Rect& a = chrome.session->frame.content_area;
    if (dozu_du::rect_is_valid(a)) return {a.x0, a.y0, a.x1, a.y1};
  }
  return frame.last_frame ? frame.last_frame->view_rect : Rect{};
}

}  // namespace

// Gives nullopt without a document or without pages, so a caller that gets a value may rely on
// app.session.doc being set.
std::optional<ui::RulerGeometry> ruler_geometry(const AppState& app, const Rect& view) {
  if (!app.session.doc || app.session.doc->layout.pages.empty()) return std::nullopt;
  const DocState& doc = *app.session.doc;
  const DocViewport viewport = doc_viewport(app.frame, app.session, view.x0, view.x1, view.x0, view.x1);
  ui::RulerGeometry g;
  g.zoom = viewport.px_per_twip;
  const float page_w = static_cast<float>(doc.layout.page_width) * g.zoom;
  const float page_h = static_cast<float>(doc.layout.page_height) * g.zoom;
  const float v = std::max(1.0f, std::round(view.width()));
  // A page that fits is centred: 600 wide in a view of 1000, it starts 200 in, plus the column
  // shift. A wider page starts at the view's left edge less the horizontal scroll.
  g.page_left =
      page_w <= v ? view.x0 + (v - page_w) * 0.5f + viewport.column_shift : view.x0 - viewport.scroll_x;
  for (std::size_t i = 0; i < doc.layout.pages.size(); ++i) {
    // One gap lies above the first page and one between pages, so without scrolling the page with
    // index 2 starts two page heights and three gaps below the view's top. Tops only increase, so
    // the first one below the view ends the loop.
    const float top = view.y0 - viewport.scroll_y + static_cast<float>(i) * (page_h + kPageGap) + kPageGap;
    if (top >= view.y1) break;
    if (top + page_h <= view.y0) continue;
    g.pages.push_back({section_of_page(doc.layout, i), i, top});
  }
  if (const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(doc)) {
    g.caret_page = static_cast<std::size_t>(caret->page);
  }
  // The slot is a place in g.pages, not a page number: with pages 4 and 5 in view and the caret on
  // 5 it is 1. It stays empty when the caret's page is scrolled out of view.
  for (std::size_t i = 0; i < g.pages.size(); ++i) {
    if (g.pages[i].index == g.caret_page) {
      g.caret_slot = i;
      break;
    }
  }
  // Writes the computed values to stderr and changes nothing in the geometry.
  if (velm_base::env_switch_set(velm_base::EnvSwitch::RulerTrace)) {
    std::string pages;
    for (const ui::RulerPage& p : g.pages) {
      if (!pages.empty()) pages += ' ';
      pages += fmt::format("{}@{:.1f}", p.index, p.y);
    }
    const std::string slot = g.caret_slot ? fmt::format("Some({})", *g.caret_slot) : "None";
    std::fputs(
        fmt::format("[ruler] scroll_y={:.1f} scale={:.4f} content.y={:.1f} h={:.1f} pages=[{}] caret_page={} "
                    "slot={}\n",
                    viewport.scroll_y, g.zoom, view.y0, view.height(), pages, g.caret_page, slot)
            .c_str(),
        stderr);
  }
  // The horizontal ruler follows the caret's page even when that page is not in view.
  g.section = section_of_page(doc.layout, g.caret_page);
  if (const std::optional<std::size_t> line = doc_state::caret_line_index(doc);
      line && *line < doc.layout.lines.size()) {
    const velm_layout::LineBox& box = doc.layout.lines[*line];
    g.table = table_of(doc, box, section_of_page(doc.layout, static_cast<std::size_t>(box.page)));
  }
  if (!doc.layout.lines.empty()) {
    // The text width is taken from g itself, so this must stay after the section and table have
    // been filled in.
    if (const std::optional<doc_state::RulerMarks> marks =
            doc_state::paragraph_ruler_marks(doc, doc.caret.para, ui::ruler_text_width(g))) {
      ui::RulerParaMarks m;
      m.left = marks->left;
      m.right = marks->right;
      m.first_line = marks->first_line;
      for (const doc_state::RulerTab& tab : marks->tabs)
        m.tabs.push_back({tab.position, tab.kind, tab.leader});
      g.marks = std::move(m);
    }
  }
  g.unit = app.prefs.ruler_unit;
  return g;
}

// Reads the settings once per session and then answers from the session.
ui::TabKind current_tab_kind(Chrome& chrome, Prefs& prefs) {
  ChromeSession& session = chrome_session(chrome, prefs);
  if (!session.tab_kind_loaded) {
    session.tab_kind = stored_tab_kind();
    session.tab_kind_loaded = true;
  }
  return session.tab_kind;
}

bool ruler_press(AppState& app, float x, float y, Instant now, std::uint32_t time_ms) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  const std::optional<dozu_du::WidgetId> hit = dozu_du::frame_topmost_hit(session.frame, x, y);
  if (!hit) return false;
  const Rect view = viewport_of(app.frame, app.chrome);
  switch (hit->kind()) {
    case WidgetKind::RulerHandle: {
      const dozu_du::RulerHandleId handle = hit->ruler_handle_id();
      const std::optional<ui::RulerGeometry> g = ruler_geometry(app, view);
      if (!g) return false;
      // The hit comes from an earlier frame and the layout may have changed since, so the handle
      // must still exist; its present position becomes the start of the drag.
      const std::optional<float> at = ui::ruler_handle_exists(*g, handle.kind, handle.index);
      if (!at) return false;
      session.ruler_drag =
          ChromeSession::RulerDrag{handle, *at, *at, (app.frame.modifiers & kModAlt) != 0, y, y};
      request_redraw(app.frame);
      return true;
    }
    case WidgetKind::RulerTabBox: {
      // Going through current_tab_kind marks the kind as loaded, so a later call does not
      // overwrite the new choice with the stored one.
      session.tab_kind = ui::next_tab_kind(current_tab_kind(app.chrome, app.prefs));
      settings::Settings stored = settings::load_ui_settings();
      stored.ruler_tab_kind = std::string(ui::tab_kind_name(session.tab_kind));
      settings::settings_json(stored);
      request_redraw(app.frame);
      return true;
    }
    case WidgetKind::RulerH: {
      // Creates the click record at the first press and keeps the earlier one afterwards.
      ChromeSession::Clicks& clicks =
          session.ruler_clicks.emplace(session.ruler_clicks.value_or(ChromeSession::Clicks{}));
      // Event times are preferred, and the clock is used when either is 0. The unsigned difference
      // survives a wrap of the counter: from 4294967200 to 100 it is 196, still within 400.
      const bool soon = time_ms != 0 && clicks.at_ms != 0
                            ? time_ms - clicks.at_ms < static_cast<std::uint32_t>(kDoubleClick.count())
                            : now - clicks.at < kDoubleClick;
      const bool again = clicks.count > 0 && soon && std::fabs(x - clicks.x) <= kClickSlop &&
                         std::fabs(y - clicks.y) <= kClickSlop;
      clicks.count = again ? clicks.count + 1 : 1;
      clicks.at = now;
      clicks.at_ms = time_ms;
      clicks.x = x;
      clicks.y = y;
      // The first click of the pair has already taken the single-click path below. The dialog
      // opens for a read-only document as well; confirm_dialog checks that before it applies the
      // stops.
      if (clicks.count >= 2) {
        if (const std::optional<ui::RulerGeometry> g = ruler_geometry(app, view); g && g->marks) {
          session.tabs_dialog = ui::tabs_dialog_for(*g->marks);
          app.chrome.ui.tabs_dialog_open = true;
          request_redraw(app.frame);
        }
        return true;
      }
      const std::optional<ui::RulerGeometry> g = ruler_geometry(app, view);
      if (!g || !g->marks || !app.session.doc->editable()) return true;
      const float o = ui::ruler_origin(*g);
      const float width = ui::ruler_text_width(*g);
      // A negative or NaN width would give std::clamp invalid bounds, and a zoom of 0 would divide
      // by zero; the press is used up without an edit.
      if (!(width >= 0.0f) || !(g->zoom > 0.0f)) return true;
      const float step = ui::ruler_tick_step(g->unit);
      const float t = (x - g->page_left) / g->zoom;
      // With a zoom of 0.1, the page at 100, an origin of 1440 and x at 331, the point is 870
      // twips into the text. A tick step of 180 rounds that to 900.
      const float position = std::clamp(std::round((t - o) / step) * step, 0.0f, width);
      std::vector<ui::TabStopEntry> list = ui::copy_tab_stops(g->marks->tabs);
      ui::upsert_tab_stop(list, current_tab_kind(app.chrome, app.prefs), std::nullopt, position);
      if (doc_state::set_tabs_on_selection(*app.session.doc, tab_specs(list))) {
        relayout_and_refresh(app);
        request_redraw(app.frame);
      }
      return true;
    }
    default:
      return false;
  }
}

// Changes only the stored drag, never the document. Returns true when the handle moved or the Alt
// state changed, so a redraw is due.
bool ruler_drag_move(AppState& app, float x, float y) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  if (!session.ruler_drag) return false;
  ChromeSession::RulerDrag& drag = *session.ruler_drag;
  const std::optional<ui::RulerGeometry> g = ruler_geometry(app, viewport_of(app.frame, app.chrome));
  if (!g || !(g->zoom > 0.0f)) return false;
  float position = 0.0f;
  if (is_vertical(drag.handle.kind)) {
    const ui::RulerPage* page = nullptr;
    // A row handle's index is a row number, so its page is the caret's; a margin handle's index is
    // the page itself. If that page is out of view, the drag stays where it was.
    if (drag.handle.kind == RulerHandleKind::Row) {
      if (g->caret_slot) page = &g->pages[*g->caret_slot];
    } else {
      for (const ui::RulerPage& p : g->pages) {
        if (p.index == drag.handle.index) page = &p;
      }
    }
    if (page == nullptr) return false;
    position = (y - page->y) / g->zoom;
  } else {
    position = (x - g->page_left) / g->zoom - ui::ruler_origin(*g);
  }
  // Alt places the handle freely; otherwise it lands on the ruler's ticks.
  const bool alt = (app.frame.modifiers & kModAlt) != 0;
  if (!alt) {
    const float step = ui::ruler_tick_step(g->unit);
    // With a step of 180, a position of 500 lands on 540.
    position = std::round(position / step) * step;
  }
  drag.pointer_y = y;
  // Exact comparison is enough, since snapping gives the same float for the same tick; small moves
  // between ticks cause no redraw.
  if (position == drag.current && alt == drag.alt) return false;
  drag.current = position;
  drag.alt = alt;
  request_redraw(app.frame);
  return true;
}

void ruler_drag_release(AppState& app, float x, float y) {
  ChromeSession& session = chrome_session(app.chrome, app.prefs);
  if (!session.ruler_drag) return;
  // Brings the drag up to the release point, in case the pointer moved since the last move event.
  ruler_drag_move(app, x, y);
  const ChromeSession::RulerDrag drag = *session.ruler_drag;
  // Cleared before the checks below, so the drag ends even when one of them returns without an
  // edit.
  session.ruler_drag.reset();
  request_redraw(app.frame);
  if (!app.session.doc || !app.session.doc->editable()) return;
  const std::optional<ui::RulerGeometry> g = ruler_geometry(app, viewport_of(app.frame, app.chrome));
  if (!g) return;
  const RulerHandleKind kind = drag.handle.kind;
  const bool marks_needed = kind == RulerHandleKind::Tab || kind == RulerHandleKind::FirstLine ||
                            kind == RulerHandleKind::Hanging || kind == RulerHandleKind::LeftIndent ||
                            kind == RulerHandleKind::RightIndent;
  // Also covers the set_indents call in the last switch, which dereferences the marks without a
  // test of its own.
  if (marks_needed && !g->marks) return;
  bool changed = false;
  if (kind == RulerHandleKind::Tab) {
    if (drag.handle.index >= g->marks->tabs.size()) return;
    std::vector<ui::TabStopEntry> list = ui::copy_tab_stops(g->marks->tabs);
    const ui::TabStopEntry moved = list[drag.handle.index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(drag.handle.index));
    // The stop was taken out above and goes back only if the pointer stayed within 22 pixels of
    // the press height; otherwise the shorter list is applied and the stop is gone.
    if (std::fabs(y - drag.press_y) <= kTabTearOff) {
      const float position = std::clamp(drag.current, 0.0f, std::max(0.0f, ui::ruler_text_width(*g)));
      // The outer optional is set even for a stop without a leader, which differs from the empty
      // one that ruler_press passes for a new stop.
      ui::upsert_tab_stop(list, moved.kind, std::optional<std::optional<std::string>>(moved.leader),
                          position);
    }
    changed = doc_state::set_tabs_on_selection(*app.session.doc, tab_specs(list));
  } else if (drag.current != drag.start) {
    const float value = ui::ruler_drag_value(kind, drag.handle.index, *g, drag.current);
    switch (kind) {
      case RulerHandleKind::MarginL:
      case RulerHandleKind::MarginR:
        // Side margins go to the section of the caret's paragraph, as the horizontal ruler belongs
        // to the caret. Top and bottom go to the section of the page whose handle was dragged,
        // found through that page's first paragraph.
        changed = set_margin(*app.session.doc, kind, app.session.doc->caret.para, value, g->section);
        break;
      case RulerHandleKind::MarginT:
      case RulerHandleKind::MarginB: {
        const ui::RulerPage* page = nullptr;
        for (const ui::RulerPage& p : g->pages) {
          if (p.index == drag.handle.index) page = &p;
        }
        const std::optional<std::size_t> para = first_para_on_page(*app.session.doc, drag.handle.index);
        if (page != nullptr && para) changed = set_margin(*app.session.doc, kind, *para, value, page->box);
        break;
      }
      case RulerHandleKind::Col:
      case RulerHandleKind::Row:
        // The column or row must still exist in the geometry just computed, or its index could
        // name a different edge.
        if (ui::ruler_handle_exists(*g, kind, drag.handle.index))
          changed = set_table_edge(*app.session.doc, kind, drag.handle.index, value);
        break;
      default:
        changed = set_indents(*app.session.doc, kind, value, *g->marks);
        break;
    }
  }
  // Each path makes at most one edit, so the document is laid out once per drag, and not at all if
  // nothing changed.
  if (changed) relayout_and_refresh(app);
}

}  // namespace viewer::shell

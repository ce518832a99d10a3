/*
 * Maps window points to document positions and turns presses, drags and input-method events into
 * caret, selection and text changes. A press records its click count, unit, origin and cell in the
 * session's DocPress; later drags read that record until the drag is ended. Hit testing and the
 * caret rectangle share the same page geometry, so a change to one needs the same change in the
 * other. While a composition is running, presses and drags leave the caret and selection alone,
 * because the composition is tied to them.
 */
#include "viewer/shell/pointer.hpp"

#include <algorithm>
#include <cmath>

#include "viewer/doc_state/cell_block.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/state_util.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/relayout.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/shell/window_event_types.hpp"

namespace viewer::shell {

namespace {

using doc_state::PressUnit;
using doc_state::TextSelection;

bool composing(const DocSession& session) {
  const DocInput* input = doc_input_if_any(session);
  return input != nullptr && input->ime.composing();
}

std::optional<doc_state::DocHit> position_at(const DocSession& session, const WindowFrame& frame, float x,
                                             float y) {
  const std::optional<DocPoint> point = window_point_to_doc(session, frame, x, y);
  if (!point) return std::nullopt;
  return doc_state::doc_position_at(*session.doc, point->page, point->x, point->y);
}

// The caret goes to a position: no selection, no remembered column, no
// pending typing format; the line hint is the line of the hit.
void put_caret(DocState& doc, const doc_state::DocHit& hit) {
  doc.caret = hit.pos;
  doc.selection = TextSelection{};
  doc_state::clear_motion_caches(doc);
  doc_state::drop_pending_marks(doc);
  doc.caret_line = {true, hit.line};
}

// Divides by the scale so that click and drag distances mean the same on every display: at scale 2
// the point (300, 100) becomes (150, 50).
std::pair<float, float> logical(const AppState& app, float x, float y) {
  const float scale = effective_scale(app.frame);
  return {x / scale, y / scale};
}

}  // namespace

// Uses the view of the last painted frame. Before the first paint it falls back to the whole
// window, or to 1 by 1 without a window, so the size is never zero.
Rect document_view(const WindowFrame& frame) {
  if (frame.last_frame) return frame.last_frame->view_rect;
  float width = 1;
  float height = 1;
  if (frame.window) {
    const auto [w, h] = frame.window->inner_size();
    width = std::max(static_cast<float>(w), 1.0f);
    height = std::max(static_cast<float>(h), 1.0f);
  }
  return Rect{0, 0, width, height};
}

// Creates the input state on first use. Callers that only want to look use doc_input_if_any, which
// may return null and creates nothing.
DocInput& doc_input(DocSession& session) {
  if (!session.input) session.input = std::make_shared<DocInput>();
  return *session.input;
}

const DocInput* doc_input_if_any(const DocSession& session) { return session.input.get(); }

// Converts a window pixel to a page index and twips from that page's top left corner. The point
// need not lie on the page: above the first page y is negative, and beside the page x is negative
// or beyond its width. Callers get nothing when there are no pages or the scale is not positive.
std::optional<DocPoint> window_point_to_doc(const DocSession& session, const WindowFrame& frame, float x,
                                            float y) {
  if (!session.doc || session.doc->layout.pages.empty()) return std::nullopt;
  const Rect view = document_view(frame);
  const DocViewport viewport = doc_viewport(frame, session, view.x0, view.x1, view.x0, view.x1);
  const float p = viewport.px_per_twip;
  if (!(p > 0)) return std::nullopt;
  const float cx = x - view.x0;
  const float cy = y - view.y0;
  const float page_w = static_cast<float>(session.doc->layout.page_width) * p;
  const float page_h = static_cast<float>(session.doc->layout.page_height) * p;
  const auto view_width = static_cast<float>(static_cast<std::uint32_t>(std::max(view.width(), 0.0f)));
  // A page that fits is centred: a view of 1000 and a page of 800 leave 100 on the left, plus the
  // column shift. A wider page starts at minus the horizontal scroll instead.
  const float column_left =
      view_width >= page_w ? (view_width - page_w) / 2 + viewport.column_shift : -viewport.scroll_x;
  // Pages repeat every page height plus gap. With height 1000, gap 10 and a scrolled y of 2500,
  // floor(2490 / 1010) is page 2, whose top is at 2030, so the point lies 470 pixels down that
  // page. A point in the gap below a page counts to that page, and one past the end to the last
  // page.
  const float row = std::floor(std::max(0.0f, cy + viewport.scroll_y - kPageGap) / (page_h + kPageGap));
  const std::uint64_t last = session.doc->layout.pages.size() - 1;
  const std::uint64_t page = std::min(static_cast<std::uint64_t>(std::max(row, 0.0f)), last);
  const float top =
      viewport.page_gap + static_cast<float>(page) * (page_h + viewport.page_gap) - viewport.scroll_y;
  return DocPoint{page, (cx - column_left) / p, (cy - top) / p};
}

std::optional<velm_layout::CellBox> hit_test_page_object(const DocSession& session, const WindowFrame& frame,
                                                         float x, float y) {
  const std::optional<DocPoint> point = window_point_to_doc(session, frame, x, y);
  if (!point) return std::nullopt;
  return doc_state::innermost_cell_at(session.doc->layout.cell_boxes, point->page, point->x, point->y);
}

// Extending moves the caret through extend_selection_to, while a plain placement drops the
// selection. Both remember the line that was hit. Without a hit nothing changes and no redraw is
// asked for.
void place_caret_at_point(DocSession& session, WindowFrame& frame, bool extend, float x, float y) {
  if (composing(session) || !session.doc) return;
  const std::optional<doc_state::DocHit> hit = position_at(session, frame, x, y);
  if (!hit) return;
  if (extend) {
    doc_state::extend_selection_to(*session.doc, hit->pos);
    session.doc->caret_line = {true, hit->line};
  } else {
    put_caret(*session.doc, *hit);
  }
  request_redraw(frame);
}

// Compares this press with the stored one, then stores it with its new count, so it must run once
// per press. It also arms the drag threshold by noting where the press began.
std::uint8_t count_clicks(AppState& app, float x, float y, Instant now) {
  DocPress& press = doc_input(app.session).press;
  const auto [lx, ly] = logical(app, x, y);
  const std::uint64_t ms = ms_of(now);
  const std::uint8_t count = doc_state::click_count_after(press.last, ms, lx, ly);
  press.last = doc_state::LastPress{ms, lx, ly, count};
  press.drag_moving = false;
  press.press_point = std::pair{lx, ly};
  return count;
}

void press_on_document(AppState& app, float x, float y, Instant now) {
  if (!app.session.doc) return;
  if (!composing(app.session)) {
    if (const std::optional<DocPoint> point = window_point_to_doc(app.session, app.frame, x, y)) {
      // A toggled checkbox ends the press here, before a click is counted or a drag is started.
      if (doc_state::toggle_checkbox_at(*app.session.doc, point->page, point->x, point->y)) {
        relayout_and_refresh(app);
        request_redraw(app.frame);
        return;
      }
    }
  }
  DocPress& press = doc_input(app.session).press;
  press.pending = true;
  const std::uint8_t count = count_clicks(app, x, y, now);
  press.drag_mode = DragMode::DocumentSelection;
  if (count == 1) {
    press.unit = PressUnit::Chars;
    press.drag_origin.reset();
    // Remembers the cell under the press, if any; a drag that reaches another cell can then select
    // a block of cells.
    press.cell = hit_test_page_object(app.session, app.frame, x, y);
    place_caret_at_point(app.session, app.frame, (app.frame.modifiers & kModShift) != 0, x, y);
    return;
  }
  press.unit = count == 2 ? PressUnit::Words : PressUnit::Paragraphs;
  press.cell.reset();
  if (composing(app.session)) return;
  const std::optional<doc_state::DocHit> hit = position_at(app.session, app.frame, x, y);
  if (!hit) return;
  DocState& doc = *app.session.doc;
  const auto unit = count == 2 ? doc_state::SelectUnit::Word : doc_state::SelectUnit::Paragraph;
  // The range becomes anchor and caret, and is kept as the origin so that a following drag grows
  // from the whole word or paragraph.
  if (const auto range = doc_state::select_word_at(doc, unit, hit->pos)) {
    doc.selection = TextSelection{range->first};
    doc.caret = range->second;
    doc_state::clear_motion_caches(doc);
    doc_state::drop_pending_marks(doc);
    press.drag_origin = *range;
  } else {
    // With no word or paragraph here, the press acts as a plain click and a drag from it selects
    // by characters.
    put_caret(doc, *hit);
    press.unit = PressUnit::Chars;
  }
  request_redraw(app.frame);
}

// Returns true when the drag was taken as a selection, and false when there is no document press,
// the pointer has not moved far enough, a composition is running, or a word or paragraph drag has
// no origin or no hit.
bool drag_on_document(AppState& app, float x, float y) {
  if (!app.session.input || !app.session.doc) return false;
  DocPress& press = app.session.input->press;
  if (press.drag_mode != DragMode::DocumentSelection || !press.pending) return false;
  if (!press.drag_moving) {
    const auto [lx, ly] = logical(app, x, y);
    if (press.press_point && std::hypot(lx - press.press_point->first, ly - press.press_point->second) <=
                                 doc_state::kDragThreshold) {
      return false;
    }
    // Once past the threshold the drag stays moving, so coming back near the press point still
    // adjusts the selection.
    press.drag_moving = true;
    press.press_point.reset();
  }
  if (composing(app.session)) return false;
  DocState& doc = *app.session.doc;
  if (press.unit == PressUnit::Chars) {
    if (press.cell) {
      const std::optional<velm_layout::CellBox> under = hit_test_page_object(app.session, app.frame, x, y);
      // Within the starting cell, outside all cells, or where no block can be formed, the drag
      // falls through to ordinary text selection.
      if (under && *under != *press.cell) {
        if (const auto block = doc_state::cell_block_of(doc.layout.cell_boxes, *press.cell, *under)) {
          doc_state::select_cell_block(doc, *block);
          doc_state::drop_pending_marks(doc);
          request_redraw(app.frame);
          return true;
        }
      }
    }
    place_caret_at_point(app.session, app.frame, true, x, y);
    return true;
  }
  if (!press.drag_origin) return false;
  const std::optional<doc_state::DocHit> hit = position_at(app.session, app.frame, x, y);
  if (!hit) return false;
  // The origin is joined with the unit under the pointer, and the result gives both ends anew on
  // each move.
  const auto [anchor, caret] = doc_state::join_with_origin(doc, press.unit, *press.drag_origin, hit->pos);
  doc.selection = TextSelection{anchor};
  doc.caret = caret;
  doc_state::clear_motion_caches(doc);
  doc_state::drop_pending_marks(doc);
  request_redraw(app.frame);
  return true;
}

// Leaves the last press in place, since the next press needs it to count a double or triple click.
void end_document_drag(DocSession& session) {
  if (!session.input) return;
  session.input->press.pending = false;
  session.input->press.drag_mode = DragMode::None;
}

// Applies the event to the document and returns whether it changed. Without an editable document
// and a text selection, or with a workbook open, the composition state is reset instead. An
// ImeEnabled event changes nothing.
bool document_ime_event(AppState& app, const ui::ImeEvent& event) {
  DocInput& input = doc_input(app.session);
  auto* selection = app.session.doc ? std::get_if<TextSelection>(&app.session.doc->selection) : nullptr;
  if (workbook_open(app.session) || !app.session.doc || !app.session.doc->editable() ||
      selection == nullptr) {
    doc_state::ime_reset(input.ime);
    return false;
  }
  DocState& doc = *app.session.doc;
  bool changed = false;
  if (const auto* preedit = std::get_if<ui::ImeComposition>(&event)) {
    changed = doc_state::ime_place(input.ime, *doc.doc, doc.caret, selection->anchor, preedit->text,
                                   doc.pending_marks);
  } else if (const auto* commit = std::get_if<ui::ImeCommit>(&event)) {
    changed = doc_state::ime_commit(input.ime, *doc.doc, doc.caret, selection->anchor, commit->text,
                                    doc.pending_marks);
  } else if (std::holds_alternative<ui::ImeDisabled>(event)) {
    changed = doc_state::ime_cancel(input.ime, *doc.doc, doc.caret, selection->anchor);
  }
  if (changed) {
    // Layout must be renewed before scrolling, because the caret's place is taken from the
    // laid-out pages.
    relayout_and_refresh(app);
    scroll_caret_into_view(app.session, app.frame);
    request_redraw(app.frame);
  }
  return changed;
}

void commit_composition(AppState& app) {
  if (!app.session.input || !app.session.input->ime.composing()) return;
  // Copied first, because the commit changes the composition state this text belongs to.
  const std::string text = *app.session.input->ime.provisional;
  document_ime_event(app, ui::ImeCommit{text});
}

// Ends a running composition with the given text in place of the provisional one. True means a
// composition was running, even if the commit changed nothing.
bool commit_text_of_composition(AppState& app, const std::string& text) {
  if (!app.session.input || !app.session.input->ime.composing()) return false;
  document_ime_event(app, ui::ImeCommit{text});
  return true;
}

bool is_over_chrome(AppState& app, float x, float y) {
  if (!app.frame.last_frame) return false;
  if (dozu_du::frame_topmost_hit(chrome_session(app.chrome, app.prefs).frame, x, y)) return true;
  const Rect& view = app.frame.last_frame->view_rect;
  // Any point outside the document view counts as chrome, and an empty view makes the whole window
  // chrome. Before the first frame nothing does.
  return view.x0 >= view.x1 || !(view.height() > 0) || !view.contains(x, y);
}

// The reverse of window_point_to_doc. With page height 1000, gap 10 and no scroll, a caret 470
// pixels down page 2 lands at 470 + 2020 + 10 = 2500 below the view's top. The rectangle is 2
// pixels wide and at least 2 high.
std::optional<Rect> caret_window_rect(const DocSession& session, const WindowFrame& frame) {
  if (!session.doc || !session.doc->editable() || session.doc->layout.pages.empty()) return std::nullopt;
  const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(*session.doc);
  if (!caret) return std::nullopt;
  const Rect view = document_view(frame);
  const DocViewport viewport = doc_viewport(frame, session, view.x0, view.x1, view.x0, view.x1);
  const float p = viewport.px_per_twip;
  const float page_w = static_cast<float>(session.doc->layout.page_width) * p;
  const float page_h = static_cast<float>(session.doc->layout.page_height) * p;
  const float column_left =
      view.width() >= page_w ? (view.width() - page_w) * 0.5f + viewport.column_shift : -viewport.scroll_x;
  const float x = view.x0 + column_left + caret->x * p;
  const float y = view.y0 + caret->top * p + (page_h + kPageGap) * static_cast<float>(caret->page) +
                  kPageGap - viewport.scroll_y;
  return Rect{x, y, x + 2, y + std::max(2.0f, caret->height * p)};
}

}  // namespace viewer::shell

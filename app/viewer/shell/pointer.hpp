#pragma once
// The primary button on the document canvas: window points mapped to a
// page, click counting, caret placement and word or paragraph selection on
// a press, the drag selection after it (text, or a block of table cells)
// and its end on release; and the input-method composition's routing into
// the open document.

#include <cstdint>
#include <optional>

#include "viewer/doc_state/composition.hpp"
#include "viewer/doc_state/pointer.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/window_event_types.hpp"
#include "viewer/ui/text_commands.hpp"

namespace viewer::shell {

using doc_state::DocPress;
using doc_state::DragMode;

// What pointer and input method leave behind between events.
struct DocInput {
  DocPress press;
  doc_state::ImeComposition ime;
};

DocInput& doc_input(DocSession& session);
const DocInput* doc_input_if_any(const DocSession& session);

struct DocPoint {
  std::uint64_t page = 0;
  float x = 0;  // twips from the page's top-left corner
  float y = 0;
};

// A point relative to the document canvas, on the page the view shows there.
// The view the pages are painted in: the last frame's, or before any frame
// the window's inner area (1 by 1 without a window).
Rect document_view(const WindowFrame& frame);

std::optional<DocPoint> window_point_to_doc(const DocSession& session, const WindowFrame& frame, float x,
                                            float y);

// The smallest table cell under a window point.
std::optional<velm_layout::CellBox> hit_test_page_object(const DocSession& session, const WindowFrame& frame,
                                                         float x, float y);

// Moves the caret to a window point, or extends the selection there.
void place_caret_at_point(DocSession& session, WindowFrame& frame, bool extend, float x, float y);

// The click count (1 to 3) of a press at a window point in physical pixels;
// remembers the press.
std::uint8_t count_clicks(AppState& app, float x, float y, Instant now);

// The whole handling of a primary press on the canvas.
void press_on_document(AppState& app, float x, float y, Instant now);

// The pointer moved with the button held: true when the selection changed.
bool drag_on_document(AppState& app, float x, float y);

// The primary button released, or the pointer gone: the drag ends.
void end_document_drag(DocSession& session);

// An input-method event for the open document (after the panels' fields
// have had their turn); true when the document changed.
bool document_ime_event(AppState& app, const ui::ImeEvent& event);

// Commits a shown pre-edit text as typed text (before a press, on focus loss).
void commit_composition(AppState& app);

// Text the input method committed while the document composes; true when
// it was taken as the composition's commit.
bool commit_text_of_composition(AppState& app, const std::string& text);

// Whether a window point lies on the chrome rather than the pages.
bool is_over_chrome(AppState& app, float x, float y);

// Where the input method's candidate window goes: the caret of the open
// document, in window pixels.
std::optional<Rect> caret_window_rect(const DocSession& session, const WindowFrame& frame);

}  // namespace viewer::shell

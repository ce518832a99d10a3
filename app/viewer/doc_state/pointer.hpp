#pragma once
// The primary button on the document: counting single, double and triple
// clicks, what a press remembers for the drag that may follow (the unit of
// selection, the word or paragraph it selected, the innermost table cell
// under it), the check box under a point, and the selection a drag makes.
// Points here are on a page, in twips; the shell maps window points.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <velm_doc/doc.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "velm_layout/cell_box.hpp"

namespace viewer::doc_state {

// A press this soon after the last, and this close in both logical axes,
// counts one click more (up to three).
inline constexpr std::uint64_t kMultiClickMs = 300;
inline constexpr float kMultiClickDistance = 6.0f;
// A drag starts once the pointer has moved this far (logical pixels) from the press.
inline constexpr float kDragThreshold = 4.0f;

struct LastPress {
  std::uint64_t ms = 0;  // since the process-wide start instant
  float x = 0;           // logical pixels
  float y = 0;
  std::uint8_t count = 1;
};

// The click count of a press at `ms` and a logical point after `last`.
std::uint8_t click_count_after(const std::optional<LastPress>& last, std::uint64_t ms, float x, float y);

// What a drag does with the pointer, set by the element that took the press.
enum class DragMode : std::uint8_t {
  DocumentSelection = 0,
  FindField = 1,
  SizeField = 2,
  ZoomSlider = 3,
  ScrollBar = 4,
  None = 5,
};

enum class PressUnit : std::uint8_t { Chars = 0, Words = 1, Paragraphs = 2 };

// The primary button's press on the document and the drag after it.
struct DocPress {
  std::optional<LastPress> last;
  bool pending = false;  // pressed and not yet released
  bool drag_moving = false;
  std::optional<std::pair<float, float>> press_point;  // logical
  DragMode drag_mode = DragMode::None;
  PressUnit unit = PressUnit::Chars;
  // The word or paragraph the press selected (anchor, caret).
  std::optional<std::pair<TextPos, TextPos>> drag_origin;
  // The innermost table cell under the press.
  std::optional<velm_layout::CellBox> cell;
};

// The smallest cell box on `page` holding the point (edges included); of
// equal areas the earlier one.
std::optional<velm_layout::CellBox> innermost_cell_at(std::span<const velm_layout::CellBox> cells, std::uint64_t page,
                                                 float x, float y);

// Toggles the check box whose square holds the page point, on the line
// nearest to it; true when one was toggled.
bool toggle_checkbox_at(DocState& state, std::uint64_t page, float x, float y);

// The selection of a word or paragraph drag: the origin joined with the
// unit under `pos` (or `pos` itself when it is in no unit), as (anchor,
// caret) with the caret on the side the pointer went.
std::pair<TextPos, TextPos> join_with_origin(const DocState& state, PressUnit unit,
                                             std::pair<TextPos, TextPos> origin, TextPos pos);

}  // namespace viewer::doc_state

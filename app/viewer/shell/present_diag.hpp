#pragma once
// The window's side of the presentation diagnostics: the record made with
// the window, what each redraw reports to it, and the resize frame lines.

#include <optional>

#include "viewer/present/diag.hpp"
#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// A new diagnostics record for the window just made (the writer only while
// VELM_DIAG is "1" and the state directory is known).
void open_present_diag(WindowFrame& frame, Instant now);

// After a redraw that took `frame_ms`: the edit line when a relayout came
// before it, the start-up line, the samples and their summary.
void diag_after_redraw(WindowFrame& frame, const std::optional<RelayoutTime>& relayout, double frame_ms,
                       Instant now);

// The "resize_frame" line of a frame painted during or right after a resize.
void diag_resize_frame(const present::ResizeFrameMark& mark, const present::Presented& presented);

}  // namespace viewer::shell

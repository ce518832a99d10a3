#pragma once
// The open document laid out a few pages at a time: the first screen, the
// idle turns' pages, and the stretch an edit left stale, settled before
// something reads it.

#include <cstdint>

#include "viewer/shell/doc_session.hpp"
#include "viewer/shell/doc_view.hpp"
#include "viewer/shell/window_frame.hpp"

namespace viewer::shell {

// The windowed run shows a document once the pages of its first screen are
// laid out; the idle turns lay out the rest a few pages at a time.
inline constexpr std::uint64_t kFirstScreenPages = 3;
inline constexpr std::uint64_t kIdleLayoutPages = 4;

// Pages past the last one on screen (or the caret's) that an edit lays out
// at once, so the next page a scroll or a caret motion reaches is settled.
inline constexpr std::uint64_t kPagesPastScreen = 1;

// Lays out `pages` more pages of the open document's pending layout, or of
// the stretch an edit's relayout left stale, and brings the page inputs and
// the view up to date; true when pages arrived or were flowed again.
bool continue_document_layout(DocSession& session, WindowFrame& frame, std::uint64_t pages);

// Ends the open document's pending layout now: input that may need the
// whole document (keys, text, clicks) comes after it. A stale stretch is
// left to the readers that reach it (`settle_document_layout`).
void complete_document_layout(DocSession& session, WindowFrame& frame);

// Flows the stretch an edit's relayout left stale until the pages up to
// `through_page` are settled, before something reads them; true when it
// flowed (the page images from there on are painted again).
bool settle_document_layout(DocSession& session, WindowFrame& frame, std::uint64_t through_page);

// The faces the page painters read, and the headers and footers of every
// page: both follow the layout.
void refresh_page_inputs(DocState& state, DocView& view);

}  // namespace viewer::shell

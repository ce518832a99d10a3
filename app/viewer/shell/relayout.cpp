#include "viewer/shell/relayout.hpp"

#include <algorithm>
#include <optional>

#include <velm_base/saturating.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/shell/doc_layout_turn.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

void relayout_and_refresh(AppState& app) {
  if (!app.session.doc || !app.session.doc->doc) return;
  DocState& state = *app.session.doc;
  const std::size_t pages_before = state.layout.pages.size();
  // Only the pages a person can see (or the caret stands on) are laid out
  // now; the rest follows in idle turns, or when something reads it.
  std::uint64_t in_use = last_page_on_screen(app.frame, app.session);
  if (const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(state)) {
    in_use = std::max(in_use, caret->page);
  }
  const doc_state::RelayoutFacts result =
      doc_state::relayout(state, velm_base::saturating_add<std::uint64_t>(in_use, kPagesPastScreen + 1));
  const bool pages_changed = result.full || state.layout.pages.size() != pages_before;
  if (app.session.doc_view) refresh_page_inputs(state, *app.session.doc_view);
  if (app.frame.relayout_ms) {
    app.frame.relayout_ms->ms += result.elapsed_ms;
    app.frame.relayout_ms->pages_changed = app.frame.relayout_ms->pages_changed || pages_changed;
  } else {
    app.frame.relayout_ms = RelayoutTime{result.elapsed_ms, pages_changed};
  }
  scroll_caret_into_view(app.session, app.frame);
  app.chrome.notices.clear();
}

}  // namespace viewer::shell

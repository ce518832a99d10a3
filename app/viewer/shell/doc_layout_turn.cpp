#include "viewer/shell/doc_layout_turn.hpp"

#include <optional>

#include "velm_layout/hf_marks.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/open_built.hpp"
#include "viewer/shell/redraw_cache.hpp"

namespace viewer::shell {

void refresh_page_inputs(DocState& state, DocView& view) {
  view.header_footers = velm_layout::layout_header_footers(state.ctx, state.layout, state.layout_parts());
  view.faces = render::FaceMap(state.ctx.fonts.font_faces.begin(), state.ctx.fonts.font_faces.end());
}

namespace {

// After a stale stretch was flowed again from page `from`: the pages before
// it did not change, so their cached images stay unless the page count (which
// a header may print) changed; the rest are rasterised again.
void after_settling(DocSession& session, WindowFrame& frame, std::uint64_t from, std::uint64_t counter_before,
                    std::size_t pages_before) {
  DocState& state = *session.doc;
  if (session.doc_view) refresh_page_inputs(state, *session.doc_view);
  if (frame.redraw_cache && session.doc_view) {
    RedrawCache& cache = *frame.redraw_cache;
    if (cache.document_number == session.doc_view->document_number &&
        cache.layout_generation == counter_before && state.layout.pages.size() == pages_before) {
      cache.layout_generation = state.layout_counter;
      // Their images wait to be repainted where the layout changed them.
      for (auto page = cache.pages.lower_bound(from); page != cache.pages.end();) {
        auto node = cache.pages.extract(page++);
        cache.stale.insert_or_assign(node.key(), std::move(node.mapped()));
      }
    }
  }
  request_redraw(frame);
}

}  // namespace

bool settle_document_layout(DocSession& session, WindowFrame& frame, std::uint64_t through_page) {
  if (!session.doc) return false;
  DocState& state = *session.doc;
  const std::optional<std::uint64_t> from = doc_state::first_stale_page(state);
  if (!from || *from > through_page) return false;
  const std::uint64_t counter = state.layout_counter;
  const std::size_t pages = state.layout.pages.size();
  if (!doc_state::settle_layout_through(state, through_page)) return false;
  after_settling(session, frame, *from, counter, pages);
  return true;
}

bool continue_document_layout(DocSession& session, WindowFrame& frame, std::uint64_t pages) {
  if (!session.doc) return false;
  DocState& state = *session.doc;
  if (!state.pending_layout) {
    const std::optional<std::uint64_t> from = doc_state::first_stale_page(state);
    if (!from) return false;
    const std::uint64_t counter = state.layout_counter;
    const std::size_t shown = state.layout.pages.size();
    doc_state::continue_layout(state, pages);
    after_settling(session, frame, *from, counter, shown);
    return true;
  }
  const std::size_t shown = state.layout.pages.size();
  doc_state::continue_layout(state, pages);
  // Pages already shown are final: their cached images stay (the layout
  // counter is left alone), and only the page count and what follows grow.
  if (session.doc_view) refresh_page_inputs(state, *session.doc_view);
  request_redraw(frame);
  return state.layout.pages.size() != shown || !state.pending_layout;
}

void complete_document_layout(DocSession& session, WindowFrame& frame) {
  if (session.doc && session.doc->pending_layout)
    continue_document_layout(session, frame, velm_layout::kAllPages);
}

}  // namespace viewer::shell

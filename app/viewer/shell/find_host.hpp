#pragma once
// One search of the find panel over the open document: the body hits made
// into display rows with the text around each match, the header and footer
// matches as labelled rows, the rows grouped by the page each hit lies on,
// and the counts the panel reports. Nothing in the document changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <velm_doc/find.hpp>
#include <velm_find/matcher.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/ui/chrome/find_panel_state.hpp"

namespace viewer::shell {

// Rows built per search at most, whatever the number of hits.
inline constexpr std::size_t kMaxFindRows = 5000;
// Chars shown on each side of a match.
inline constexpr std::size_t kFindContextChars = 24;

using ui::FindScope;

struct FindHostResult {
  // The previous panel with this search's query, scope and results.
  ui::FindPanelState panel;
  // The flat body hits with the edit generation of the search; none for an
  // empty needle or a document shown for reading only.
  std::optional<velm_doc::FindResults> hits;
};

using FindRange = std::pair<doc_state::TextPos, doc_state::TextPos>;

// Searches the body (within `range` for the selection scope) and, unless
// the scope leaves them out, the headers and footers.
FindHostResult find_host_search(const ui::FindPanelState& previous, const doc_state::DocState& state,
                                const velm_find::FindQuery& query, FindScope scope,
                                const std::optional<FindRange>& range);

// The same from body hits already found (by a search run elsewhere).
FindHostResult find_host_rows(const ui::FindPanelState& previous, const doc_state::DocState& state,
                              const velm_find::FindQuery& query, FindScope scope, velm_doc::FindResults hits);

}  // namespace viewer::shell

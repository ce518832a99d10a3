#pragma once
// Opening a package whose editable document the caller already built from
// it: the window's open builds it while the installed fonts are scanned on
// another thread, and the document's main part is parsed only once.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <velm_doc/doc.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/load.hpp"
#include "velm_layout/pagination.hpp"

namespace viewer::doc_state {

// As `open_loaded`, with `doc` = `doc_from_loaded(loaded)` computed before.
// With `first_pages`, an editable document is laid out only until that many
// pages are settled; the rest follows through `continue_layout`.
std::unique_ptr<DocState> open_loaded_built(LoadedDocx loaded, std::optional<velm_doc::Doc> doc,
                                            std::string name, std::optional<std::filesystem::path> file_path,
                                            std::optional<velm_layout::LayoutFonts> fonts,
                                            std::uint64_t first_pages = velm_layout::kAllPages);

// Lays out a pending layout until `more_pages` more pages are settled and
// shows them in `layout`; when the body ends the whole layout replaces the
// preview. A stale stretch a relayout left at its page limit is flowed on
// for about `more_pages` pages the same way. True while some of it is still
// to come.
bool continue_layout(DocState& state, std::uint64_t more_pages);

// The page the first block a relayout left stale starts on: the pages
// before it are settled, those from it on may show an earlier layout.
std::optional<std::uint64_t> first_stale_page(const DocState& state);

// Flows a stale stretch on until every page up to `page` is settled (a
// reader about to look at those pages calls this); true when it flowed.
bool settle_layout_through(DocState& state, std::uint64_t page);

// Ends a pending layout now: what needs the whole document (an edit, a
// jump to its end, find, save, print) calls this first.
void complete_layout(DocState& state);

}  // namespace viewer::doc_state

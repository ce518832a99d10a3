#pragma once
// Opening a package whose editable document the caller already built from
// it: the window's open builds it while the installed fonts are scanned on
// another thread, and the document's main part is parsed only once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <velm_doc/doc.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/load.hpp"

namespace viewer::doc_state {

// As `open_loaded`, with `doc` = `doc_from_loaded(loaded)` computed before.
std::unique_ptr<DocState> open_loaded_built(LoadedDocx loaded, std::optional<velm_doc::Doc> doc,
                                            std::string name, std::optional<std::filesystem::path> file_path,
                                            std::optional<layout::LayoutFonts> fonts);

}  // namespace viewer::doc_state

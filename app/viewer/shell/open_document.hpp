#pragma once
// The open word-processing document and the one entry that opens a path.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <velm_doc/doc.hpp>
#include <velm_opc/error.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/doc_layout.hpp"
#include "velm_layout/hf_marks.hpp"
#include "velm_layout/layout_context.hpp"
#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/shell/app_state.hpp"
#include "viewer/shell/doc_layout_turn.hpp"
#include "viewer/shell/doc_view.hpp"
#include "viewer/shell/open_route.hpp"
#include "viewer/shell/relayout.hpp"

namespace viewer::shell {

// Opens the path, replacing what was open only once it has loaded; a
// failure is reported and leaves the open document as it was.
void open_document_tab(AppState& app, std::string_view path, Instant now);

// A document made here (a new one from the template) takes the window's
// place of the open one, whose unsaved edits go to a recovery copy first.
void install_document(AppState& app, std::unique_ptr<DocState> state, Instant now);

// Closes the open document, keeping its unsaved edits in a recovery copy.
void close_document(AppState& app, Instant now);

}  // namespace viewer::shell

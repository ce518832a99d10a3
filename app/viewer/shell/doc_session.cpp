/*
 * Builds and destroys the session, and detects unsaved edits by comparing revisions.
 */
#include "viewer/shell/doc_session.hpp"

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/shell/doc_view.hpp"
#include "viewer/shell/sheet_commands.hpp"
#include "viewer/shell/sheet_screen.hpp"

namespace viewer::shell {

// Defaulted here because unique_ptr needs complete types to delete them.
DocSession::DocSession() = default;
DocSession::~DocSession() = default;

bool has_unsaved_edits(const DocState& doc) { return doc.editable() && doc.revision() != doc.saved_revision; }

}  // namespace viewer::shell

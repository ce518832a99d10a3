#pragma once
// Save and Save As of the open document from the window: the save dialog
// through the desktop portal, the outcome's notice, the journal, the recent
// list and the recovery copy a saved document no longer needs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/files/dialog_thread.hpp"
#include "viewer/files/portal.hpp"
#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

// Save: to the document's own path, or through Save As for a document
// without one.
void save_document(AppState& app, doc_state::DocState& doc, Instant now);

// A Save As whose dialog is open. The dialog runs on a thread of its own,
// so the window keeps drawing; the idle turn collects the answer.
struct PendingSaveAs {
  std::unique_ptr<files::DialogThread> dialog;
  std::uint64_t document_number = 0;  // the document it was asked for
  std::string suggested;
};

// Save As: opens the portal's save dialog and returns at once; the answer
// is collected by `collect_save_dialog`, which saves there. A person's
// cancel ends it silently. Without any file dialog on the system an untitled
// document is still saved, into the state folder's "documents" (see
// `fallback_save_path`), and the notice names the file; a failing bus or
// portal, or a place that is not a local file, is a notice saying so.
void save_docx_as(DocSession& session, WindowFrame& frame, doc_state::DocState& doc, Instant now);

// Whether a Save As dialog is open.
bool save_dialog_open(const DocSession& session);
// Takes the answer of the open Save As dialog when it is there and saves
// the document it was asked for (a document closed or replaced meanwhile
// is not saved); true when an answer was taken.
bool collect_save_dialog(AppState& app, Instant now);
// Waits for the open dialog's answer and saves `doc` as it says.
void wait_for_save_dialog(AppState& app, doc_state::DocState& doc, Instant now);
// What a Save As does with the dialog's answer.
void save_to_answer(AppState& app, doc_state::DocState& doc, const files::DialogAnswer& answer,
                    const std::string& suggested, Instant now);

// A free path for the document in "documents" of the state folder: the
// display name with ".docx", then "name (2).docx" and so on; none without a
// state folder or a free name among the first hundred.
std::optional<std::filesystem::path> fallback_save_path(std::string_view display_name);

// The notice of a save outcome (none for `NeedsPath`) and a redraw.
void show_save_outcome(WindowFrame& frame, Chrome& chrome, doc_state::SaveOutcome outcome,
                       const std::optional<doc_state::SaveFailure>& failure, Instant now);

// The notice of a dialog that did not give a path; none for a cancel.
std::optional<std::string> dialog_failure_notice(const files::DialogAnswer& answer);

// After a successful save to a path: the recovery copy of this run goes.
void forget_recovery_copy(DocSession& session);

}  // namespace viewer::shell

#pragma once
// The open document or workbook and what the shell keeps beside it: the
// painters' inputs, the workbook's commands and screen, the recovery copy's
// bookkeeping, the Save As dialog in flight and the pointer's input on the
// document.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "viewer/shell/table_status.hpp"

namespace viewer::doc_state {
class DocState;
}

namespace viewer::shell {

using DocState = doc_state::DocState;
struct DocView;
class SheetHost;
struct SheetWindow;
struct PendingSaveAs;
struct DocInput;

// Milliseconds since the run started of the first and the latest unsaved
// edit.
struct RecoveryTimer {
  std::uint64_t first = 0;
  std::uint64_t latest = 0;
};

struct DocSession {
  DocSession();
  ~DocSession();
  DocSession(const DocSession&) = delete;
  DocSession& operator=(const DocSession&) = delete;

  bool sheet_mode = false;  // the spreadsheet edition was launched

  // The open document, and what the shell keeps beside it for painting.
  std::unique_ptr<DocState> doc;
  std::unique_ptr<DocView> doc_view;
  // The open workbook's commands; none while no workbook is open.
  std::unique_ptr<SheetHost> sheet;
  std::unique_ptr<SheetWindow> sheet_window;  // the open workbook on screen
  std::uint64_t document_counter = 0;

  // Recovery copies of unsaved edits.
  std::uint64_t last_revision_seen = 0;
  std::uint64_t last_generation_seen = 0;  // the open workbook's, as the recovery timer last saw it
  std::optional<RecoveryTimer> recovery_timer;
  std::optional<std::filesystem::path> recovery_path;
  bool recovery_failure_shown = false;  // one notice until a copy is written again

  // The Save As dialog in flight (its thread wakes the loop through
  // `WindowFrame::wake_loop`).
  std::shared_ptr<PendingSaveAs> save_as_dialog;
  // Pointer on the document and input-method composition.
  std::shared_ptr<DocInput> input;

  // The caret's table position, kept with the document, revision and caret
  // it was computed for; refreshed by whoever asks (snapshots included).
  mutable std::optional<TableStatusCache> table_status_cache;

  // Pages an opened document is laid out to before it is shown; the rest
  // follows in the idle turns. Every page unless the windowed run says less.
  std::uint64_t first_layout_pages = std::numeric_limits<std::uint64_t>::max();
};

// Whether the document holds edits a save has not written.
bool has_unsaved_edits(const DocState& doc);

}  // namespace viewer::shell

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
#include "viewer/shell/doc_view.hpp"
#include "viewer/shell/recovery_copy.hpp"

namespace viewer::shell {

// Whether the document holds edits a save has not written.
bool has_unsaved_edits(const DocState& doc);

enum class DocxLoadErrorKind : std::uint8_t { Io, TooLarge, Package, NoMainPart };

// Why a document file did not load.
struct DocxLoadError {
  DocxLoadErrorKind kind = DocxLoadErrorKind::Io;
  std::string path;
  std::string detail;
  // What the package reader refused, for `Package` and `NoMainPart`.
  std::optional<velm_opc::PackageErrorKind> package_kind;
  bool encrypted = false;  // a password-protected document, not a package
};

enum class EditorRoute : std::uint8_t { Document, Workbook };

// Which editor opens the path: .xlsx and .xlsm (any case) the workbook; in
// the spreadsheet edition everything but .docx too; else the document.
EditorRoute choose_editor(std::string_view path, bool sheet_mode);

// The reason text (of the `err` section) for a failed document load.
const std::string& open_failure_reason(const DocxLoadError& error);

// Opens the path, replacing what was open only once it has loaded; a
// failure is reported and leaves the open document as it was.
void open_document_tab(AppState& app, std::string_view path, Instant now);

// The one notice of a failed opening: "Cannot open this file:" with the
// reason, then the hint to open another file of the route's kind.
std::string open_failure_notice(std::optional<std::string_view> reason, EditorRoute route);

// Journal, standard error and notice of a failed opening.
void report_open_failure(AppState& app, std::string_view path, std::uint64_t bytes,
                         std::optional<std::string_view> reason, std::string_view detail);

// After an edit: relayout, caret into view, notices cleared.
// A document made here (a new one from the template) takes the window's
// place of the open one, whose unsaved edits go to a recovery copy first.
void install_document(AppState& app, std::unique_ptr<DocState> state, Instant now);

void relayout_and_refresh(AppState& app);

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
bool continue_document_layout(AppState& app, std::uint64_t pages);

// Ends the open document's pending layout now: input that may need the
// whole document (keys, text, clicks) comes after it. A stale stretch is
// left to the readers that reach it (`settle_document_layout`).
void complete_document_layout(AppState& app);

// Flows the stretch an edit's relayout left stale until the pages up to
// `through_page` are settled, before something reads them; true when it
// flowed (the page images from there on are painted again).
bool settle_document_layout(AppState& app, std::uint64_t through_page);

// Closes the open document, keeping its unsaved edits in a recovery copy.
void close_document(AppState& app, Instant now);

}  // namespace viewer::shell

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

#include "viewer/doc_state/load.hpp"
#include "viewer/layout/doc_layout.hpp"
#include "viewer/layout/hf_marks.hpp"
#include "viewer/layout/layout_context.hpp"
#include "viewer/render/face_map.hpp"
#include "viewer/render/page_drawings.hpp"
#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

struct DocState {
  // The package and the parts layout reads; none for a document that did
  // not come from a file.
  std::optional<doc_state::LoadedDocx> file;
  layout::LayoutParts parts;  // headers, footers and media as layout takes them
  layout::LayoutContext ctx;
  // The editing document; none when the body could not become one (the
  // document is then read-only and laid out from `parsed`).
  std::optional<velm_doc::Doc> doc;
  std::optional<velm_xmltree::XmlTree> parsed;
  layout::DocLayout layout;
  layout::PageHeaderFooters header_footers;
  render::PageDrawings drawings;
  render::FaceMap faces;
  std::string display_name;
  std::optional<std::string> file_path;  // as given to `open_document_tab`
  std::uint64_t saved_revision = 0;
  velm_doc::TextPos caret;
  std::uint64_t layout_generation = 0;
  std::uint64_t document_number = 0;

  std::uint64_t revision() const noexcept { return doc ? doc->generation : 0; }
  bool editable() const noexcept { return doc.has_value(); }
  bool unsaved() const noexcept { return editable() && revision() != saved_revision; }
  std::int32_t page_width() const noexcept { return layout.page_width; }
  std::int32_t page_height() const noexcept { return layout.page_height; }
  std::size_t page_count() const noexcept { return layout.pages.size(); }
};

enum class DocxLoadErrorKind : std::uint8_t { Io, TooLarge, Package, NoMainPart };

// Why a document file did not load.
struct DocxLoadError {
  DocxLoadErrorKind kind = DocxLoadErrorKind::Io;
  std::string path;
  std::string detail;
  // What the package reader refused, for `Package` and `NoMainPart`.
  std::optional<velm_opc::PackageErrorKind> package_kind;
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

// Journal, standard error and notice of a failed opening.
void report_open_failure(AppState& app, std::string_view path, std::uint64_t bytes,
                         std::optional<std::string_view> reason, std::string_view detail);

// After an edit: relayout, caret into view, notices cleared.
void relayout_and_refresh(AppState& app);

// Which documents get a recovery copy: the untitled one with unsaved edits
// (the idle timer and loop exit), or any document with unsaved edits that is
// about to go away (closing, quitting, opening another).
enum class RecoveryScope : std::uint8_t { Untitled, Leaving };

// Writes the open document's recovery copy when the scope asks for it; the
// path written, or none.
std::optional<std::filesystem::path> write_recovery_copy(AppState& app, RecoveryScope scope);

// Before the open document goes away: its unsaved edits go to a recovery
// copy and a notice says where.
void keep_unsaved_before_leaving(AppState& app, Instant now);

// The caret's page and place in twips, and its height; none without lines.
struct CaretRect {
  std::uint64_t page = 0;
  float x = 0;
  float y = 0;
  float height = 0;
};
std::optional<CaretRect> caret_rect(const DocState& doc);

}  // namespace viewer::shell

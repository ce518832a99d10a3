#pragma once
// Which editor opens a path, and how a file that does not open is reported:
// the reason in the window's language, the notice, the journal line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <velm_opc/error.hpp>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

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

// The one notice of a failed opening: "Cannot open this file:" with the
// reason, then the hint to open another file of the route's kind.
std::string open_failure_notice(std::optional<std::string_view> reason, EditorRoute route);

// Journal, standard error and notice of a failed opening.
void report_open_failure(AppState& app, std::string_view path, std::uint64_t bytes,
                         std::optional<std::string_view> reason, std::string_view detail);

}  // namespace viewer::shell

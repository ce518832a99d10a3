/*
 * Chooses the editor for a path from its extension and the edition, and turns a failed load into
 * text for the user. The reason comes from the current language's strings, the notice joins it to
 * a hint, and the report sends the technical detail to the journal and standard error while the
 * window shows the translated notice.
 */
#include "viewer/shell/open_route.hpp"

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "app_state/journal.hpp"
#include "velm_base/ascii.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::shell {

EditorRoute choose_editor(std::string_view path, bool sheet_mode) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  std::string_view extension;
  // A leading dot does not start an extension: ".xlsx" alone has none and opens as a document
  // outside sheet mode. "a.b.XLSM" yields "XLSM", which matches because case is ignored.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    extension = std::string_view(name).substr(dot + 1);
  }
  const auto is = [&](std::string_view wanted) { return velm_base::ascii_iequals(extension, wanted); };
  if (is("xlsx") || is("xlsm")) return EditorRoute::Workbook;
  if (sheet_mode) return is("docx") ? EditorRoute::Document : EditorRoute::Workbook;
  return EditorRoute::Document;
}

const std::string& open_failure_reason(const DocxLoadError& error) {
  const i18n::ErrMsg& err = i18n::current_strings().err;
  switch (error.kind) {
    case DocxLoadErrorKind::Io:
      return err.cannot_read_file;
    case DocxLoadErrorKind::TooLarge:
      return err.too_complex;
    case DocxLoadErrorKind::Package:
    case DocxLoadErrorKind::NoMainPart:
      // Encryption is tested first so that it wins over the package kind, which may be set as
      // well.
      if (error.encrypted) return err.encrypted;
      return error.package_kind ? i18n::err_text(err, *error.package_kind) : err.zip_broken;
  }
  return err.zip_broken;
}

std::string open_failure_notice(std::optional<std::string_view> reason, EditorRoute route) {
  const i18n::FileMsg& file = i18n::current_strings().file;
  const std::string& hint =
      route == EditorRoute::Workbook ? file.open_failed_hint_sheet : file.open_failed_hint;
  if (!reason) return fmt::format("{}\n{}", file.open_failed, hint);
  return fmt::format("{} {}\n{}", file.open_failed, *reason, hint);
}

// The route is worked out again from the path, so the hint matches the editor that was tried.
// Earlier notices are replaced, leaving this one alone.
void report_open_failure(AppState& app, std::string_view path, std::uint64_t bytes,
                         std::optional<std::string_view> reason, std::string_view detail) {
  app_state::log_event(
      "open", {{"file", std::string(path)}, {"bytes", bytes}, {"ok", false}, {"err", std::string(detail)}});
  fmt::print(stderr, "open failed: {}\n", detail);
  app.chrome.notices.clear();
  app.chrome.notices.push_back(open_failure_notice(reason, choose_editor(path, app.session.sheet_mode)));
  request_redraw(app.frame);
}

}  // namespace viewer::shell

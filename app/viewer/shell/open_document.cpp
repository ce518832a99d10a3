/*
 * Opens, installs and closes the session's document, replacing the old one only when the new one
 * is complete. Opening first picks the editor; a document then goes through package reading,
 * building of the editable model and layout, each timed for the journal, while the fonts load on
 * another thread. The new state and view are built in locals, so every failure return leaves the
 * session's document untouched. Before the swap, the outgoing document's unsaved edits are kept,
 * and afterwards the view and recovery fields are reset.
 */
#include "viewer/shell/open_document.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <velm_base/saturating.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_opc/raw.hpp>
#include <velm_opc/save.hpp>
#include <velm_wml/model.hpp>

#include "app_state/journal.hpp"
#include "app_state/recovery.hpp"
#include "app_state/state_dir.hpp"
#include "velm_base/ascii.hpp"
#include "velm_layout/caret.hpp"
#include "velm_layout/doc_relayout.hpp"
#include "velm_layout/font_resolution.hpp"
#include "velm_layout/pagination.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/open_built.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/shell/redraw_cache.hpp"
#include "viewer/shell/sheet_host.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/focus.hpp"

namespace viewer::shell {

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t whole_ms(Clock::duration elapsed) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// A path with no last component, such as "docs/", has an empty filename, so the whole path is
// shown instead.
std::string display_name_of(std::string_view path) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  return name.empty() ? std::string(path) : name;
}

// Must follow the call that keeps the old document's unsaved edits, since it drops the recovery
// timer and path. Scroll and manual zoom are cleared so that the next document does not inherit
// them.
void reset_view_for_new_document(AppState& app) {
  app.chrome.notices.clear();
  app.frame.manual_zoom = false;
  app.frame.scroll_x = 0;
  app.frame.scroll_y = 0;
  app.session.recovery_timer.reset();
  app.session.recovery_path.reset();
}

// Works in two steps, reading the bytes and then taking the package apart, and folds the errors of
// both into one DocxLoadError. Only a package error fills in the package kind and the encrypted
// flag; read errors leave them at their defaults.
std::expected<doc_state::LoadedDocx, DocxLoadError> load_document_file(const std::filesystem::path& path) {
  auto bytes = doc_state::read_package_file(path);
  if (!bytes) {
    return std::unexpected(
        DocxLoadError{bytes.error().too_large ? DocxLoadErrorKind::TooLarge : DocxLoadErrorKind::Io,
                      path.string(), std::move(bytes.error().detail)});
  }
  auto loaded = doc_state::load_docx_for_view(std::move(*bytes));
  if (loaded) return std::move(*loaded);
  const doc_state::DocxLoadError& error = loaded.error();
  if (const auto* read = std::get_if<std::error_code>(&error.error)) {
    return std::unexpected(DocxLoadError{DocxLoadErrorKind::Io, path.string(), read->message()});
  }
  // The error variant must hold a PackageError once it is not an error_code; with another
  // alternative std::get would throw.
  const auto& package = std::get<velm_opc::PackageError>(error.error);
  const DocxLoadErrorKind kind = package.kind() == velm_opc::PackageErrorKind::PartNotFound
                                     ? DocxLoadErrorKind::NoMainPart
                                     : DocxLoadErrorKind::Package;
  return std::unexpected(DocxLoadError{kind, path.string(), velm_opc::display(package), package.kind(),
                                       velm_opc::is_encrypted_document(package)});
}

}  // namespace

void open_document_tab(AppState& app, std::string_view path, Instant now) {
  // Workbooks leave here, before the font scan starts and before any document state is touched.
  if (choose_editor(path, app.session.sheet_mode) == EditorRoute::Workbook) {
    open_workbook_file(app, path, now);
    sync_workbook_host(app);
    return;
  }
  // The size serves the journal line alone. If it cannot be read it stays 0 and opening goes on,
  // so that the load itself reports the real error.
  std::uint64_t bytes = 0;
  {
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(path), error);
    if (!error) bytes = static_cast<std::uint64_t>(size);
  }
  // The installed fonts are scanned (once per process) while the package is
  // read and its document built: neither needs the other before layout.
  std::future<velm_layout::LayoutFonts> fonts = std::async(
      std::launch::async, [] { return velm_layout::load_layout_fonts(app_state::font_index_file()); });
  const auto t0 = Clock::now();
  const auto began = t0;
  auto file = load_document_file(std::filesystem::path(path));
  if (!file) {
    const DocxLoadError& error = file.error();
    const std::string detail =
        error.kind == DocxLoadErrorKind::Io || error.kind == DocxLoadErrorKind::TooLarge
            ? fmt::format("cannot read the file: {}", error.detail)
            : fmt::format("opc: {}", error.detail);
    // A future from std::async waits in its destructor, so this return, like the later failure
    // returns, lasts until the font scan has ended.
    report_open_failure(app, path, bytes, open_failure_reason(error), detail);
    return;
  }
  const std::uint64_t load_ms = whole_ms(Clock::now() - t0);

  const auto t1 = Clock::now();
  // The editable document parses the main part itself; only a part it cannot
  // take is parsed again, for the reason a failure shows or for reading only.
  std::optional<velm_doc::Doc> doc = doc_state::doc_from_loaded(*file);
  std::optional<velm_wml::WmlDocument> reading_model;
  // reading_model is filled exactly when no editable document came out, and the code collecting
  // the drawings relies on that. This parse must come before the file is moved into the state, as
  // it reads the file's document part.
  if (!doc) {
    auto parsed = velm_xmltree::parse_xml(file->document);
    if (!parsed) {
      report_open_failure(app, path, bytes, i18n::err_text(i18n::current_strings().err, parsed.error().kind),
                          fmt::format("wml: {}", velm_xmltree::display(parsed.error())));
      return;
    }
    auto model = velm_wml::wml_read_document(*parsed);
    if (!model) {
      report_open_failure(app, path, bytes, i18n::err_text(i18n::current_strings().err, model.error()),
                          fmt::format("model: {}", velm_wml::display(model.error())));
      return;
    }
    reading_model = std::move(*model);
  }
  const std::uint64_t engine_ms = whole_ms(Clock::now() - t1);

  const auto t2 = Clock::now();
  auto view = std::make_unique<DocView>();
  view->main_part = file->main_part;
  // Taken before the file is moved away below. The shared pointer keeps the pictures alive for the
  // drawings pass, and an empty map stands in when the package has none.
  const velm_layout::SharedMediaMap media =
      file->media ? file->media : std::make_shared<const velm_layout::MediaMap>();
  // fonts.get() blocks until the scan is done, so layout_ms also contains whatever part of the
  // scan outlasted loading and parsing.
  auto state =
      doc_state::open_loaded_built(std::move(*file), std::move(doc), display_name_of(path),
                                   std::filesystem::path(path), fonts.get(), app.session.first_layout_pages);
  // Pictures are found in the model the layout read: the editable document's,
  // or the body of one shown for reading only.
  view->drawings = render::collect_page_drawings(state->doc ? state->doc->wml : *reading_model, *media);
  // Fills the view while both objects are still local, so the session never holds a document whose
  // page inputs are not ready.
  refresh_page_inputs(*state, *view);
  const std::uint64_t layout_ms = whole_ms(Clock::now() - t2);

  app_state::log_event("open", {{"file", std::string(path)},
                                {"bytes", bytes},
                                {"ok", true},
                                {"pages", state->layout.pages.size()},
                                {"load_ms", load_ms},
                                {"engine_ms", engine_ms},
                                {"layout_ms", layout_ms},
                                {"layout_pending", state->pending_layout != nullptr},
                                {"editable", state->editable()}});

  // The new document loaded: only now may the one it replaces go, and its
  // unsaved edits go to a recovery copy first. The notice saying so lasts
  // from now, not from before the load.
  keep_unsaved_before_leaving(app, now + (Clock::now() - began));
  close_workbook(app.session);
  sync_workbook_host(app);
  // The counter only goes up, so each view gets a number that no earlier document of the session
  // had.
  ++app.session.document_counter;
  view->document_number = app.session.document_counter;
  app.session.doc = std::move(state);
  app.session.doc_view = std::move(view);
  reset_view_for_new_document(app);
  // Reached only after a successful load, so a path that failed to open is not added to the recent
  // files by this function.
  settings::add_recent_file(std::filesystem::path(path), app_state::unix_now_secs());
  request_redraw(app.frame);
}

// Takes ownership of a state that is already laid out; unlike opening a path, it adds no recent
// file and writes no journal line itself. A state with a document must also have its media map
// set, because the map is dereferenced here. The view is finished before the old document's edits
// are kept and the two are swapped.
void install_document(AppState& app, std::unique_ptr<DocState> state, Instant now) {
  auto view = std::make_unique<DocView>();
  if (state->source) view->main_part = state->source->main_part;
  if (state->doc) view->drawings = render::collect_page_drawings(state->doc->wml, *state->media);
  refresh_page_inputs(*state, *view);
  keep_unsaved_before_leaving(app, now);
  ++app.session.document_counter;
  view->document_number = app.session.document_counter;
  app.session.doc = std::move(state);
  app.session.doc_view = std::move(view);
  reset_view_for_new_document(app);
  request_redraw(app.frame);
}

// Does nothing, not even a journal line, when no document is open. The unsaved edits must be kept
// before the reset, which destroys the document holding them.
void close_document(AppState& app, Instant now) {
  if (!app.session.doc) return;
  keep_unsaved_before_leaving(app, now);
  app.session.doc.reset();
  app.session.doc_view.reset();
  reset_view_for_new_document(app);
  // The start screen shows again: with the file just closed among its rows.
  ui::close_all_overlays(app.chrome.ui);
  refresh_recent_files(app, now);
  app_state::log_event("close_document", nlohmann::json::object());
  request_redraw(app.frame);
}

}  // namespace viewer::shell

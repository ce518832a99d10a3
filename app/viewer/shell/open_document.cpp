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

std::string display_name_of(std::string_view path) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  return name.empty() ? std::string(path) : name;
}

// The faces the page painters read, and the headers and footers of every
// page: both follow the layout.
void refresh_page_inputs(DocState& state, DocView& view) {
  view.header_footers = velm_layout::layout_header_footers(state.ctx, state.layout, state.layout_parts());
  view.faces = render::FaceMap(state.ctx.fonts.font_faces.begin(), state.ctx.fonts.font_faces.end());
}

void reset_view_for_new_document(AppState& app) {
  app.chrome.notices.clear();
  app.frame.manual_zoom = false;
  app.frame.scroll_x = 0;
  app.frame.scroll_y = 0;
  app.session.recovery_timer.reset();
  app.session.recovery_path.reset();
}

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
  const auto& package = std::get<velm_opc::PackageError>(error.error);
  const DocxLoadErrorKind kind = package.kind() == velm_opc::PackageErrorKind::PartNotFound
                                     ? DocxLoadErrorKind::NoMainPart
                                     : DocxLoadErrorKind::Package;
  return std::unexpected(DocxLoadError{kind, path.string(), velm_opc::display(package), package.kind(),
                                       velm_opc::is_encrypted_document(package)});
}

}  // namespace

EditorRoute choose_editor(std::string_view path, bool sheet_mode) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  std::string_view extension;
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

void report_open_failure(AppState& app, std::string_view path, std::uint64_t bytes,
                         std::optional<std::string_view> reason, std::string_view detail) {
  app_state::log_event(
      "open", {{"file", std::string(path)}, {"bytes", bytes}, {"ok", false}, {"err", std::string(detail)}});
  fmt::print(stderr, "open failed: {}\n", detail);
  app.chrome.notices.clear();
  app.chrome.notices.push_back(open_failure_notice(reason, choose_editor(path, app.session.sheet_mode)));
  request_redraw(app.frame);
}

void open_document_tab(AppState& app, std::string_view path, Instant now) {
  if (choose_editor(path, app.session.sheet_mode) == EditorRoute::Workbook) {
    open_workbook_file(app, path, now);
    sync_workbook_host(app);
    return;
  }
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
    report_open_failure(app, path, bytes, open_failure_reason(error), detail);
    return;
  }
  const std::uint64_t load_ms = whole_ms(Clock::now() - t0);

  const auto t1 = Clock::now();
  // The editable document parses the main part itself; only a part it cannot
  // take is parsed again, for the reason a failure shows or for reading only.
  std::optional<velm_doc::Doc> doc = doc_state::doc_from_loaded(*file);
  std::optional<velm_wml::WmlDocument> reading_model;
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
  const velm_layout::SharedMediaMap media =
      file->media ? file->media : std::make_shared<const velm_layout::MediaMap>();
  auto state =
      doc_state::open_loaded_built(std::move(*file), std::move(doc), display_name_of(path),
                                   std::filesystem::path(path), fonts.get(), app.session.first_layout_pages);
  // Pictures are found in the model the layout read: the editable document's,
  // or the body of one shown for reading only.
  view->drawings = render::collect_page_drawings(state->doc ? state->doc->wml : *reading_model, *media);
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
  ++app.session.document_counter;
  view->document_number = app.session.document_counter;
  app.session.doc = std::move(state);
  app.session.doc_view = std::move(view);
  reset_view_for_new_document(app);
  settings::add_recent_file(std::filesystem::path(path), app_state::unix_now_secs());
  request_redraw(app.frame);
}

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

bool has_unsaved_edits(const DocState& doc) { return doc.editable() && doc.revision() != doc.saved_revision; }

namespace {

// After a stale stretch was flowed again from page `from`: the pages before
// it did not change, so their cached images stay unless the page count (which
// a header may print) changed; the rest are rasterised again.
void after_settling(AppState& app, std::uint64_t from, std::uint64_t counter_before,
                    std::size_t pages_before) {
  DocState& state = *app.session.doc;
  if (app.session.doc_view) refresh_page_inputs(state, *app.session.doc_view);
  if (app.frame.redraw_cache && app.session.doc_view) {
    RedrawCache& cache = *app.frame.redraw_cache;
    if (cache.document_number == app.session.doc_view->document_number &&
        cache.layout_generation == counter_before && state.layout.pages.size() == pages_before) {
      cache.layout_generation = state.layout_counter;
      // Their images wait to be repainted where the layout changed them.
      for (auto page = cache.pages.lower_bound(from); page != cache.pages.end();) {
        auto node = cache.pages.extract(page++);
        cache.stale.insert_or_assign(node.key(), std::move(node.mapped()));
      }
    }
  }
  request_redraw(app.frame);
}

}  // namespace

bool settle_document_layout(AppState& app, std::uint64_t through_page) {
  if (!app.session.doc) return false;
  DocState& state = *app.session.doc;
  const std::optional<std::uint64_t> from = doc_state::first_stale_page(state);
  if (!from || *from > through_page) return false;
  const std::uint64_t counter = state.layout_counter;
  const std::size_t pages = state.layout.pages.size();
  if (!doc_state::settle_layout_through(state, through_page)) return false;
  after_settling(app, *from, counter, pages);
  return true;
}

bool continue_document_layout(AppState& app, std::uint64_t pages) {
  if (!app.session.doc) return false;
  DocState& state = *app.session.doc;
  if (!state.pending_layout) {
    const std::optional<std::uint64_t> from = doc_state::first_stale_page(state);
    if (!from) return false;
    const std::uint64_t counter = state.layout_counter;
    const std::size_t shown = state.layout.pages.size();
    doc_state::continue_layout(state, pages);
    after_settling(app, *from, counter, shown);
    return true;
  }
  const std::size_t shown = state.layout.pages.size();
  doc_state::continue_layout(state, pages);
  // Pages already shown are final: their cached images stay (the layout
  // counter is left alone), and only the page count and what follows grow.
  if (app.session.doc_view) refresh_page_inputs(state, *app.session.doc_view);
  request_redraw(app.frame);
  return state.layout.pages.size() != shown || !state.pending_layout;
}

void complete_document_layout(AppState& app) {
  if (app.session.doc && app.session.doc->pending_layout)
    continue_document_layout(app, velm_layout::kAllPages);
}

void relayout_and_refresh(AppState& app) {
  if (!app.session.doc || !app.session.doc->doc) return;
  DocState& state = *app.session.doc;
  const std::size_t pages_before = state.layout.pages.size();
  // Only the pages a person can see (or the caret stands on) are laid out
  // now; the rest follows in idle turns, or when something reads it.
  std::uint64_t in_use = last_page_on_screen(app.frame, app.session);
  if (const std::optional<doc_state::CaretRect> caret = doc_state::caret_rect(state)) {
    in_use = std::max(in_use, caret->page);
  }
  const doc_state::RelayoutFacts result =
      doc_state::relayout(state, velm_base::saturating_add<std::uint64_t>(in_use, kPagesPastScreen + 1));
  const bool pages_changed = result.full || state.layout.pages.size() != pages_before;
  if (app.session.doc_view) refresh_page_inputs(state, *app.session.doc_view);
  if (app.frame.relayout_ms) {
    app.frame.relayout_ms->ms += result.elapsed_ms;
    app.frame.relayout_ms->pages_changed = app.frame.relayout_ms->pages_changed || pages_changed;
  } else {
    app.frame.relayout_ms = RelayoutTime{result.elapsed_ms, pages_changed};
  }
  scroll_caret_into_view(app);
  app.chrome.notices.clear();
}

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

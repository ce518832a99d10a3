/*
 * Keeps unsaved work in recovery files and opens such files again. Edits are noticed by comparing
 * revision and generation counters, which starts or moves the session's recovery timer; a write
 * then builds the full package, stores the origin, and writes the bytes to the session's recovery
 * path. That path is shared state: the first write allocates it, later ones reuse it, and
 * reopening a copy sets it to that copy. A document takes precedence over a workbook wherever both
 * could be asked.
 */
#include "viewer/shell/recovery_copy.hpp"

#include <chrono>
#include <cstdlib>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <velm_opc/raw.hpp>

#include "app_state/journal.hpp"
#include "app_state/recovery.hpp"
#include "app_state/state_dir.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/env_switch.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/files/staged_write.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/sheet/input.hpp"
#include "viewer/sheet/save.hpp"
#include "viewer/shell/chrome_posts.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/open_route.hpp"
#include "viewer/shell/sheet_host.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/shell_error.hpp"
#include "viewer/shell/start_screen.hpp"

namespace viewer::shell {

namespace fs = std::filesystem;

namespace {

// Marks a reopened copy of a file as differing from that file, so that the
// title shows it unsaved and a save writes it.
constexpr std::uint64_t kNeverSaved = std::numeric_limits<std::uint64_t>::max();

// What a recovery copy of the open document or workbook holds.
struct UnsavedPackage {
  velm_opc::Bytes bytes;
  std::string name;       // the display name the copy is named after
  std::string extension;  // the copy's, as the file's own save writes it
  std::optional<fs::path> origin;
};

// Null when no workbook is open. The pointer leads into the session's own sheet window, so it must
// not be kept past a change of workbook.
const sheet::SheetSession* open_session(const DocSession& session) {
  return workbook_open(session) ? &*session.sheet_window->sheet.session : nullptr;
}

// The path's extension carries its dot, so the size test rejects both a missing extension and a
// bare dot before the dot is cut off: "Book.XLSM" matches "xlsm".
bool has_extension(const fs::path& path, std::string_view wanted) {
  const std::string extension = path.extension().string();
  return extension.size() > 1 && velm_base::ascii_iequals(std::string_view(extension).substr(1), wanted);
}

// The path kept beside the copy: absolute, so the copy finds its file again
// from any working folder.
std::optional<fs::path> origin_of(const std::optional<fs::path>& path) {
  if (!path || path->empty()) return std::nullopt;
  std::error_code error;
  fs::path absolute = fs::absolute(*path, error);
  // A path that cannot be made absolute does not stop the copy; it is kept as one without an
  // origin.
  if (error) return std::nullopt;
  return absolute;
}

// Call only after unsaved_work_open returned true: the document's source and, without a document,
// the workbook session are dereferenced unchecked.
std::expected<UnsavedPackage, ShellError> unsaved_package(const DocSession& session) {
  if (session.doc) {
    const DocState& state = *session.doc;
    // The same package a save would write: numbering, header and footer
    // edits belong in the copy too.
    auto built = doc_state::write_docx_package(*state.doc, state.source->package, state.source->main_part);
    if (!built)
      return std::unexpected(
          ShellError{ShellErrorKind::DocumentNotBuilt, files::display(built.error().error)});
    return UnsavedPackage{std::move(built->bytes), state.name, "docx", origin_of(state.file_path)};
  }
  const sheet::SheetSession& book = *open_session(session);
  auto built = sheet::build_workbook_package(book);
  if (!built)
    return std::unexpected(ShellError{ShellErrorKind::WorkbookNotBuilt, sheet::display(built.error())});
  // Only a workbook whose own path ends in xlsm gets that extension; one never saved to a path is
  // named xlsx.
  const bool macros = book.path && has_extension(*book.path, "xlsm");
  return UnsavedPackage{std::move(*built), book.name, macros ? "xlsm" : "xlsx", origin_of(book.path)};
}

// Journalled every time; shown once until a copy is written again, so a
// retry every idle turn does not bury the window in notices.
void recovery_failed(AppState& app, std::string_view error) {
  app_state::log_event("recovery_failed", {{"err", error}});
  if (app.session.recovery_failure_shown) return;
  app.session.recovery_failure_shown = true;
  show_error_toast(app.frame, app.chrome,
                   i18n::current_lang() == i18n::Lang::Vi
                       ? fmt::format("Không ghi được bản khôi phục: {}", error)
                       : fmt::format("Could not write the recovery copy: {}", error),
                   std::chrono::steady_clock::now());
}

// The subtraction is made only for a time after the start, since a negative count would turn into
// a huge unsigned number.
std::uint64_t ms_since_start(const Timers& timers, Instant now) {
  if (now <= timers.started_at) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - timers.started_at).count());
}

void open_document_copy(AppState& app, velm_opc::Bytes bytes, const fs::path& copy, std::string_view name,
                        const std::optional<fs::path>& origin, Instant now) {
  // The size is taken before the bytes are moved into the loader, because both log lines need it.
  const std::size_t size = bytes.size();
  auto loaded = doc_state::load_docx_for_view(std::move(bytes));
  // A copy that fails to load leaves the open document and the recovery path as they were.
  if (!loaded) {
    app_state::log_event("new_document", {{"name", std::string(name)}, {"bytes", size}, {"ok", false}});
    app.chrome.notices = {i18n::current_strings().file.open_failed, doc_state::display(loaded.error())};
    request_redraw(app.frame);
    return;
  }
  install_document(app, doc_state::open_loaded(std::move(*loaded), std::string(name), origin), now);
  // Needs the document installed first. Without an origin the saved revision stays as loading set
  // it.
  if (origin && app.session.doc) app.session.doc->saved_revision = kNeverSaved;
  // From here write_recovery_copy overwrites this file instead of allocating another.
  app.session.recovery_path = copy;
  app_state::log_event("new_document", {{"name", std::string(name)}, {"bytes", size}, {"ok", true}});
}

void open_workbook_copy(AppState& app, velm_opc::Bytes bytes, const fs::path& copy, std::string_view name,
                        const std::optional<fs::path>& origin, Instant now) {
  const std::size_t size = bytes.size();
  auto load = sheet::open_workbook_session(std::move(bytes), sheet::today_serial());
  if (!load) {
    app_state::log_event("new_document", {{"name", std::string(name)}, {"bytes", size}, {"ok", false}});
    app.chrome.notices = {i18n::current_strings().file.open_failed,
                          sheet::cell_edit_error_text(load.error())};
    request_redraw(app.frame);
    return;
  }
  sheet::SheetSession session = sheet::sheet_session_new(std::move(*load), copy);
  // Replaces the path with the origin, or with none, so that the session does not take the
  // recovery copy for the file it saves to.
  session.path = origin;
  session.name = std::string(name);
  if (origin) session.saved_generation = kNeverSaved;
  put_workbook_in_window(app, std::move(session), now);
  sync_workbook_host(app);
  app.session.recovery_path = copy;
  app_state::log_event("new_document", {{"name", std::string(name)}, {"bytes", size}, {"ok", true}});
}

}  // namespace

// An open document settles the answer alone: one without a source counts as having nothing to
// keep, and the workbook is not asked.
bool unsaved_work_open(const DocSession& session) {
  if (session.doc) return session.doc->source && has_unsaved_edits(*session.doc);
  const sheet::SheetSession* book = open_session(session);
  // Tested for inequality, not for a larger generation, so that kNeverSaved, the largest value,
  // also counts as unsaved.
  return book != nullptr && book->load.workbook->generation != book->saved_generation;
}

std::uint64_t recovery_after_latest_ms() {
  // Read once, at the first call; later changes to the environment have no effect.
  static const std::uint64_t wait = [] {
    constexpr std::uint64_t kUsual = kRecoveryAfterLatestMs;
    const char* text = velm_base::env_switch_value(velm_base::EnvSwitch::RecoveryAfterMs);
    if (text == nullptr || *text == '\0') return kUsual;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The whole text must be a number in range: "5000" gives 5000, while "5000ms", "0" and "60000"
    // fall back to 30000. An overflowing number comes back as the largest value and fails the
    // range test too.
    return *end == '\0' && value >= 1 && value <= kUsual ? static_cast<std::uint64_t>(value) : kUsual;
  }();
  return wait;
}

void track_unsaved_edits(DocSession& session, Timers& timers, Instant now) {
  bool changed = false;
  const auto note = [&](std::uint64_t current, std::uint64_t& seen) {
    if (current != seen) changed = true;
    seen = current;
  };
  // Both counters are compared on every call, with 0 for nothing open, so that neither goes stale.
  // Closing a document therefore also counts as a change, and the check for unsaved work below
  // keeps it from touching the timer.
  note(session.doc ? session.doc->revision() : 0, session.last_revision_seen);
  const sheet::SheetSession* book = open_session(session);
  note(book != nullptr ? book->load.workbook->generation : 0, session.last_generation_seen);
  if (!changed || !unsaved_work_open(session)) return;
  const std::uint64_t m = ms_since_start(timers, now);
  // Only the latest time moves; the first stays. Edits at 10000 and 25000 ms make the copy due at
  // 55000, the earlier of 25000 + 30000 and 10000 + 120000.
  if (session.recovery_timer) {
    session.recovery_timer->latest = m;
  } else {
    session.recovery_timer = RecoveryTimer{m, m};
  }
}

// Each failure returns with the timer still set, so the copy remains due; only a finished write,
// or finding nothing unsaved, clears it.
std::optional<fs::path> write_recovery_copy(AppState& app) {
  if (!unsaved_work_open(app.session)) {
    app.session.recovery_timer.reset();
    return std::nullopt;
  }
  auto package = unsaved_package(app.session);
  if (!package) {
    recovery_failed(app, display(package.error()));
    return std::nullopt;
  }
  // Allocated once and kept even when a later step fails, so a retry writes to the same file and
  // does not leave a trail of new ones.
  if (!app.session.recovery_path) {
    app.session.recovery_path = app_state::write_recovery(package->name, package->extension);
    if (!app.session.recovery_path) {
      recovery_failed(app, "cannot allocate a recovery file");
      return std::nullopt;
    }
  }
  // The file it came from goes beside the copy first, so that no whole copy
  // is ever found without it.
  if (auto kept = app_state::write_recovery_origin(*app.session.recovery_path, package->origin); !kept) {
    recovery_failed(app, kept.error().display());
    return std::nullopt;
  }
  const velm_opc::Bytes& bytes = package->bytes;
  // A view of the package's bytes, not a copy: the package has to live until the write returns.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = app_state::write_file_synced(*app.session.recovery_path, text); !written) {
    recovery_failed(app, written.error().display());
    return std::nullopt;
  }
  app_state::log_event("recovery_write", {{"bytes", bytes.size()}});
  app.session.recovery_timer.reset();
  // Lets the next failure show a notice again.
  app.session.recovery_failure_shown = false;
  return app.session.recovery_path;
}

// The write is attempted only when something is unsaved, so false means that a copy was needed and
// could not be made.
bool keep_recovery_copies(AppState& app) {
  return !unsaved_work_open(app.session) || write_recovery_copy(app);
}

void keep_unsaved_before_leaving(AppState& app, Instant now) {
  // Text typed into a cell and not yet entered is part of what would be lost.
  if (workbook_open(app.session) && app.session.sheet_window->sheet.session->editor) {
    ShellSheetHost host(app, now);
    // Must come before the write: unsaved work in a workbook is judged by its generation, which
    // does not take account of text still in the editor.
    sheet::commit_cell_edit(app.session.sheet_window->sheet, host, sheet::MoveDir::Stay, false);
  }
  const auto path = write_recovery_copy(app);
  // None means either nothing to keep or a failed write, which recovery_failed has already
  // handled.
  if (!path) return;
  const std::string where = path->string();
  show_info_toast(app.frame, app.chrome,
                  i18n::current_lang() == i18n::Lang::Vi
                      ? fmt::format("Các thay đổi chưa lưu đã được giữ trong bản khôi phục: {}", where)
                      : fmt::format("Unsaved changes were kept in a recovery copy: {}", where),
                  now);
}

void open_recovery_copy(AppState& app, const fs::path& copy, std::string_view name, Instant now) {
  auto bytes = doc_state::read_package_file(copy);
  if (!bytes) {
    show_notice(app.chrome, i18n::current_strings().err.cannot_read_file);
    request_redraw(app.frame);
    return;
  }
  // A copy of a file is that file again: its name, and a save goes there.
  const std::optional<fs::path> origin = app_state::read_recovery_origin(copy);
  std::string shown(name);
  // The origin's file name wins over the name passed in: a copy kept for "/docs/report.docx" is
  // shown as "report.docx".
  if (origin && !origin->filename().empty()) shown = origin->filename().string();
  // The editor is chosen from the copy's own path, whose extension unsaved_package picked to fit
  // the bytes, not from the origin or the shown name.
  if (choose_editor(copy.string(), false) == EditorRoute::Workbook) {
    open_workbook_copy(app, std::move(*bytes), copy, shown, origin, now);
  } else {
    open_document_copy(app, std::move(*bytes), copy, shown, origin, now);
  }
}

}  // namespace viewer::shell

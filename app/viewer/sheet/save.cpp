/*
 * Carries the open workbook from memory to an .xlsx or .xlsm file and reports the outcome. Save
 * and Save As first commit any open cell edit, then meet in save_workbook_to, which builds and
 * checks the package, makes sure the target exists and hands the bytes to the staged write. Errors
 * travel up as one variant and become text only for the log and the notice. The session's path and
 * saved_generation change only after a successful write, and saved_generation is what later tells
 * Save that there is nothing to do.
 */
#include "viewer/sheet/save.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <zuzi_dez/save.hpp>
#include <zuzi_dez/xlsx.hpp>

#include "app_state/journal.hpp"
#include "app_state/state_dir.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/unique_fd.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/sheet/input.hpp"

namespace viewer::sheet {

namespace {

using Clock = std::chrono::steady_clock;

const i18n::Strings& strings() { return i18n::strings_for(i18n::current_lang()); }

std::string fill_detail(const std::string& template_text, const std::string& detail) {
  return i18n::fill_template(template_text, {{"detail", detail}});
}

// A missing target is created empty so that the staged write can resolve
// its real path.
std::expected<void, files::SaveError> ensure_target_exists(const std::filesystem::path& target) {
  // The error_code overload keeps a failed status query from throwing; such a target counts as
  // missing and goes on to open. O_EXCL means an existing file is never opened here: if one
  // appears between the check and the open, the call fails and is reported as a Staging error.
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::status(target, error))) return {};
  const velm_base::UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) {
    files::SaveError failure{.kind = files::SaveError::Kind::Staging};
    failure.path = target;
    failure.source = std::error_code(errno, std::generic_category());
    return std::unexpected(std::move(failure));
  }
  return {};
}

// The engine's values for the save to write over stale cached ones; none
// when its last run failed (the values it kept belong to an older workbook).
zuzi_dez::FormulaValueLookup current_values(const SheetSession& session) {
  // An empty lookup means there is nothing to put over the cached values. Otherwise the lambda
  // keeps its own copy of the values handle and returns a pointer into that map, or null for a
  // cell the engine has no value for.
  if (!session.load.values || session.load.engine_error) return {};
  return [values = session.load.values](std::size_t sheet,
                                        zuzi_dez::CellKey cell) -> const zuzi_dez::CellValue* {
    const auto found = values->find(ValueKey{sheet, cell.row, cell.col});
    return found == values->end() ? nullptr : &found->second;
  };
}

}  // namespace

std::string display(const SheetSaveError& error) {
  using i18n::SheetSaveErrorKind;
  if (const auto* save = std::get_if<files::SaveError>(&error.value)) {
    return i18n::sheet_save_error_text(SheetSaveErrorKind::StagedWrite, files::display(*save));
  }
  if (const auto* rebuild = std::get_if<SheetSaveError::Rebuild>(&error.value)) {
    return i18n::sheet_save_error_text(SheetSaveErrorKind::Rebuild, rebuild->text);
  }
  // Only ReadBack is left at this point. A new alternative in the variant needs its own branch
  // above, or this std::get throws.
  return i18n::sheet_save_error_text(SheetSaveErrorKind::ReadBackWrong,
                                     std::get<SheetSaveError::ReadBack>(error.value).text);
}

std::string sheet_save_error_text(const SheetSaveError& error) {
  const i18n::SaveMsg& save = strings().save;
  // A failure of kind Overwrite gets its own wording; the other staged errors share the general
  // text with Rebuild and ReadBack.
  if (const auto* staged = std::get_if<files::SaveError>(&error.value);
      staged != nullptr && staged->kind == files::SaveError::Kind::Overwrite) {
    return fill_detail(save.failed_after_overwrite, display(error));
  }
  return fill_detail(save.failed, display(error));
}

std::filesystem::path xlsx_save_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (!name.empty() && name != "." && name != "..") {
    const std::size_t dot = name.rfind('.');
    // Only a four-letter ending after a dot that isn't the first character can match. "a.XLSX" has
    // size 6 and its dot at 1, so 6 - 1 - 1 = 4 and it stays; "Budget.xls" has 3 and becomes
    // "Budget.xls.xlsx"; ".xlsx" has its dot at 0 and becomes ".xlsx.xlsx".
    if (dot != std::string::npos && dot > 0 && name.size() - dot - 1 == 4) {
      const std::string_view extension = std::string_view(name).substr(dot + 1);
      if (velm_base::ascii_iequals(extension, "xlsx") || velm_base::ascii_iequals(extension, "xlsm"))
        return path;
    }
  }
  std::filesystem::path out = path;
  out.replace_filename(name + ".xlsx");
  return out;
}

std::expected<velm_opc::Bytes, SheetSaveError> build_workbook_package(const SheetSession& session) {
  const zuzi_dez::FormulaValueLookup current = current_values(session);
  auto bytes = zuzi_dez::write_workbook(*session.load.workbook, current);
  if (!bytes)
    return std::unexpected(SheetSaveError{SheetSaveError::Rebuild{zuzi_dez::display(bytes.error())}});
  auto read_back = zuzi_dez::load_workbook(*bytes);
  if (!read_back) {
    return std::unexpected(SheetSaveError{
        SheetSaveError::ReadBack{fmt::format("parse: {}", zuzi_dez::display(read_back.error()))}});
  }
  // The comparison gets the same lookup as the writer. Without it, each cached value the writer
  // replaced on purpose could count as a difference.
  if (auto difference = zuzi_dez::compare_workbooks(*session.load.workbook, *read_back, current)) {
    return std::unexpected(SheetSaveError{SheetSaveError::ReadBack{std::move(*difference)}});
  }
  return std::move(*bytes);
}

std::expected<void, SheetSaveError> save_workbook_to(SheetApp& app,
                                                     const std::optional<std::filesystem::path>& target) {
  if (!app.session) return std::unexpected(SheetSaveError{SheetSaveError::Rebuild{"no workbook is open"}});
  SheetSession& session = *app.session;
  const std::optional<std::filesystem::path> path = target ? target : session.path;
  if (!path) return std::unexpected(SheetSaveError{SheetSaveError::Rebuild{"no path"}});
  // Building comes before the target is created, so a workbook that fails to build or to read back
  // leaves no empty file behind.
  auto bytes = build_workbook_package(session);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (auto created = ensure_target_exists(*path); !created) {
    return std::unexpected(SheetSaveError{std::move(created.error())});
  }
  if (auto written = files::write_staged(*path, *bytes); !written) {
    return std::unexpected(SheetSaveError{std::move(written.error())});
  }
  // Reached only after the write succeeded: an earlier return leaves the session with its old path
  // and still counted as unsaved if it was.
  session.path = *path;
  session.saved_generation = session.load.workbook->generation;
  rebuild_sheet_grid(session);
  return {};
}

// False means only that no session is open. True means the command was handled, which includes a
// refused commit, a cancelled dialog and a failed write.
bool save_sheet_file(SheetApp& app, SheetHost& host) {
  if (!app.session) return false;
  // A refused commit stops the save: the editor keeps its text and the
  // refusal stays on screen, never followed by "Saved".
  if (app.session->editor && !commit_cell_edit(app, host, MoveDir::Stay, true)) return true;
  if (!app.session->path) {
    save_workbook_as(app, host);
    return true;
  }
  // Compared after the editor's commit, so the generation is that of the workbook with the pending
  // edit already dealt with.
  if (app.session->load.workbook->generation == app.session->saved_generation) {
    host.show_info_toast(strings().save.no_change);
    host.request_redraw();
    return true;
  }
  const auto t0 = Clock::now();
  auto saved = save_workbook_to(app, std::nullopt);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  app_state::log_event("save", {{"file", app.session->name},
                                {"kind", "xlsx"},
                                {"ms", static_cast<std::uint64_t>(ms)},
                                {"result", saved ? std::string("Saved") : display(saved.error())}});
  if (saved) {
    host.workbook_saved();
    host.show_info_toast(strings().save.saved);
  } else {
    host.replace_notices(sheet_save_error_text(saved.error()));
  }
  host.request_redraw();
  return true;
}

bool save_workbook_as(SheetApp& app, SheetHost& host) {
  if (!app.session) return false;
  if (app.session->editor && !commit_cell_edit(app, host, MoveDir::Stay, true)) return true;
  const std::string suggested =
      velm_base::to_utf8_lossy(xlsx_save_name(std::filesystem::path(app.session->name)).string());
  const std::optional<std::filesystem::path> chosen = host.ask_save_path(suggested);
  if (!chosen) return true;
  // The name is completed before the existence check, so the check, the write and the clean-up all
  // concern the same file.
  const std::filesystem::path target = xlsx_save_name(*chosen);
  // Must be read before save_workbook_to, which may create the target itself; asked afterwards, a
  // new file would look like an old one and the clean-up below would skip it.
  const bool existed = std::filesystem::exists(target);
  auto saved = save_workbook_to(app, target);
  app_state::log_event("save_as",
                       {{"kind", "xlsx"}, {"result", saved ? std::string("Saved") : display(saved.error())}});
  if (saved) {
    const std::string last = target.filename().string();
    if (!last.empty()) app.session->name = velm_base::to_utf8_lossy(last);
    settings::add_recent_file(target, app_state::unix_now_secs());
    host.workbook_saved();
    host.refresh_recent_files();
    host.show_info_toast(strings().save.saved);
  } else {
    // A failed Save As leaves no file of its own making behind.
    if (!existed) {
      std::error_code ignored;
      std::filesystem::remove(target, ignored);
    }
    host.replace_notices(sheet_save_error_text(saved.error()));
  }
  host.request_redraw();
  return true;
}

}  // namespace viewer::sheet

/*
 * Writes the open document to disk and tells the person and the journal how it went. A document
 * with a path is saved at once; one without gets a dialog that is parked in
 * `session.save_as_dialog`, and that pointer alone says whether a dialog is open. Its answer is
 * taken either by `collect_save_dialog`, which returns at once, or by `wait_for_save_dialog`,
 * which blocks, and both hand it to `save_to_answer`. Either way of saving journals the outcome,
 * and only a successful one touches the recent list and drops the recovery copy before the notice
 * is shown.
 */
#include "viewer/shell/files_save.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <app_state/journal.hpp>
#include <app_state/recovery.hpp>
#include <app_state/state_dir.hpp>
#include <app_state/text.hpp>
#include <nlohmann/json.hpp>

#include "viewer/files/stale_copies.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/shell/start_screen.hpp"

namespace viewer::shell {

namespace {

namespace fs = std::filesystem;
using doc_state::SaveOutcome;

constexpr int kFallbackNames = 100;

// Picks between the two wordings of the notices written out in this file; every language other
// than English gets the Vietnamese one.
bool english() { return i18n::current_lang() == i18n::Lang::En; }

// File names on Linux are plain bytes and need not be UTF-8, while JSON text must be. The result
// is for notices and the journal only, since it may no longer name the file.
std::string display_path(const fs::path& path) { return app_state::lossy_utf8(path.native()); }

// Staged copies an earlier, interrupted save left beside the file may hold
// the only whole copy of that save: they are named, never deleted.
void report_stale_copies(WindowFrame& frame, Chrome& chrome, const fs::path& saved, Instant now) {
  const std::vector<fs::path> stale = files::stale_staged_copies(saved.parent_path());
  if (stale.empty()) return;
  // The journal gets full paths; the notice lists bare file names, as the copies stand in the same
  // folder as the saved file.
  nlohmann::json names = nlohmann::json::array();
  std::string listed;
  for (const fs::path& copy : stale) {
    names.push_back(display_path(copy));
    listed += (listed.empty() ? "" : ", ") + display_path(copy.filename());
  }
  app_state::log_event("save_stale_copies",
                       nlohmann::json{{"dir", display_path(saved.parent_path())}, {"copies", names}});
  const std::string& saved_text = i18n::strings_for(i18n::current_lang()).save.saved;
  show_info_toast(
      frame, chrome,
      english() ? fmt::format("{} — copies left by an interrupted save are beside it: {}", saved_text, listed)
                : fmt::format("{} — bên cạnh còn bản lưu dở dang từ lần trước: {}", saved_text, listed),
      now);
}

}  // namespace

// `Chosen` gives no text either, so an empty result does not by itself mean a cancel. `NoPortal`
// always gives one, which `save_to_answer` relies on.
std::optional<std::string> dialog_failure_notice(const files::DialogAnswer& answer) {
  using Kind = files::DialogAnswer::Kind;
  switch (answer.kind) {
    case Kind::Chosen:
    case Kind::Cancelled:
      return std::nullopt;
    case Kind::NoPortal:
      return english() ? fmt::format("No file dialog is available ({}) — nothing was saved.", answer.detail)
                       : fmt::format("Không có hộp thoại chọn file ({}) — chưa lưu gì.", answer.detail);
    case Kind::BusError:
      return english() ? fmt::format("The file dialog failed: {} — nothing was saved.", answer.detail)
                       : fmt::format("Hộp thoại chọn file bị lỗi: {} — chưa lưu gì.", answer.detail);
    case Kind::NotALocalFile:
      return english()
                 ? fmt::format("Only a file on this computer can be chosen, not {} — nothing was saved.",
                               answer.detail)
                 : fmt::format("Chỉ chọn được file trên máy này, không phải {} — chưa lưu gì.",
                               answer.detail);
  }
  return std::nullopt;
}

std::optional<fs::path> fallback_save_path(std::string_view display_name) {
  const auto folder = app_state::state_subdir("documents");
  if (!folder) return std::nullopt;
  // Only the last component of the display name is used, so a name with folders in it still lands
  // in "documents".
  const fs::path first = *folder / doc_state::ensure_docx_name(fs::path(display_name).filename());
  for (int n = 1; n <= kFallbackNames; ++n) {
    fs::path candidate = first;
    // For "report.docx" the tries are "report.docx", "report (2).docx" and so on up to "report
    // (100).docx".
    if (n > 1) candidate.replace_filename(fmt::format("{} ({}).docx", first.stem().string(), n));
    struct stat st {};
    // `lstat` does not follow links, so a dangling link counts as a taken name. Only ENOENT means
    // free: after any other failure, such as a denied search, nothing is known about the name and
    // the next one is tried.
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  return std::nullopt;
}

void forget_recovery_copy(DocSession& session) {
  // Cleared before the early return, so it goes even when there is no recovery path yet.
  session.recovery_timer.reset();
  if (!session.recovery_path) return;
  app_state::remove_recovery_copy_quiet(*session.recovery_path);
  // Forgotten whether or not the quiet removal worked, so a second call finds nothing to remove.
  session.recovery_path.reset();
}

void show_save_outcome(WindowFrame& frame, Chrome& chrome, SaveOutcome outcome,
                       const std::optional<doc_state::SaveFailure>& failure, Instant now) {
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  switch (outcome) {
    case SaveOutcome::Saved:
      show_info_toast(frame, chrome, strings.save.saved, now);
      break;
    case SaveOutcome::NoChange:
      show_info_toast(frame, chrome, strings.save.no_change, now);
      break;
    case SaveOutcome::NotEditable:
      show_error_toast(frame, chrome, strings.save.read_only_not_saved, now);
      break;
    // No notice, since `save_document` goes on to the dialog in this case and never passes the
    // outcome here.
    case SaveOutcome::NeedsPath:
      break;
    case SaveOutcome::Failed:
      // Without a failure record there is nothing to word, and only the redraw follows.
      if (failure) {
        const std::string own = files::display(failure->error);
        show_error_toast(
            frame, chrome,
            i18n::format_error_detail(i18n::SaveFailure{failure->error.kind, failure->package, own}, strings),
            now);
      }
      break;
  }
  request_redraw(frame);
}

void save_document(AppState& app, doc_state::DocState& doc, Instant now) {
  // The steady clock keeps the journalled duration right when the system time is changed during
  // the save.
  const auto started = std::chrono::steady_clock::now();
  const SaveOutcome outcome = doc_state::save_docx(doc);
  if (outcome == SaveOutcome::NeedsPath) {
    // A document without a path goes straight to Save As; only that
    // attempt is journalled.
    save_docx_as(app.session, app.frame, doc, now);
    return;
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  app_state::log_event(
      "save", nlohmann::json{{"file", doc.name},
                             {"ms", ms.count()},
                             {"result", doc_state::save_outcome_text(outcome, doc.last_save_failure)}});
  // `NoChange` and failures stay out of this block: the recovery copy may hold the only record of
  // unsaved edits, so it goes only after the file was really written.
  if (outcome == SaveOutcome::Saved) {
    if (doc.file_path) settings::add_recent_file(*doc.file_path, app_state::unix_now_secs());
    forget_recovery_copy(app.session);
  }
  show_save_outcome(app.frame, app.chrome, outcome, doc.last_save_failure, now);
  // Comes after the plain outcome notice, so the warning about leftover copies is the later of the
  // two.
  if (outcome == SaveOutcome::Saved && doc.file_path)
    report_stale_copies(app.frame, app.chrome, *doc.file_path, now);
}

void save_docx_as(DocSession& session, WindowFrame& frame, doc_state::DocState& doc, Instant now) {
  (void)now;
  // One dialog at a time: a second Save As while it is open does nothing.
  if (save_dialog_open(session)) return;
  const i18n::Strings& strings = i18n::strings_for(i18n::current_lang());
  const std::string suggested = doc_state::ensure_docx_name(fs::path(doc.name)).string();
  const files::FileFilter filters[] = {{"Word (*.docx)", "docx"}};
  auto pending = std::make_shared<PendingSaveAs>();
  // Lets `collect_save_dialog` notice that another document has taken this one's place by the time
  // the answer comes.
  pending->document_number = session.document_counter;
  pending->suggested = suggested;
  // The callback holds its own copy of `wake_loop` rather than a reference to the frame, because
  // the dialog goes on after this call returns. The copy may be empty and is tested before use.
  pending->dialog =
      files::DialogThread::save(strings.file.save_as_prompt, suggested, filters, [waker = frame.wake_loop] {
        if (waker) waker();
      });
  session.save_as_dialog = std::move(pending);
}

bool save_dialog_open(const DocSession& session) { return session.save_as_dialog != nullptr; }

bool collect_save_dialog(AppState& app, Instant now) {
  // False both without a dialog and while it is still unanswered; in the second case the dialog
  // stays in place for a later call.
  if (!app.session.save_as_dialog) return false;
  std::optional<files::DialogAnswer> answer = app.session.save_as_dialog->dialog->take();
  if (!answer) return false;
  // Taken out of the session before anything is saved, so an answer is used once and a new Save As
  // can be opened again, even when this one ends in an error.
  const std::shared_ptr<PendingSaveAs> pending = std::move(app.session.save_as_dialog);
  // The document the dialog was asked for was closed or replaced meanwhile:
  // nothing of it is left to save.
  if (!app.session.doc || app.session.document_counter != pending->document_number) {
    request_redraw(app.frame);
    return true;
  }
  save_to_answer(app, *app.session.doc, *answer, pending->suggested, now);
  return true;
}

// Blocks the calling thread until the dialog is answered. Unlike `collect_save_dialog` it does not
// compare document numbers, so the caller must pass the document the dialog was opened for.
void wait_for_save_dialog(AppState& app, doc_state::DocState& doc, Instant now) {
  if (!app.session.save_as_dialog) return;
  const std::shared_ptr<PendingSaveAs> pending = std::move(app.session.save_as_dialog);
  pending->dialog->wait();
  if (std::optional<files::DialogAnswer> answer = pending->dialog->take())
    save_to_answer(app, doc, *answer, pending->suggested, now);
}

void save_to_answer(AppState& app, doc_state::DocState& doc, const files::DialogAnswer& answer,
                    const std::string& suggested, Instant now) {
  fs::path chosen;
  bool fallback = false;
  if (answer.kind == files::DialogAnswer::Kind::Chosen) {
    chosen = doc_state::ensure_docx_name(answer.path);
  } else if (answer.kind == files::DialogAnswer::Kind::NoPortal && !doc.file_path) {
    // An untitled document must stay savable on a system without any file
    // dialog: it goes to the state folder, and the notice says where.
    const auto path = fallback_save_path(doc.name.empty() ? suggested : doc.name);
    if (!path) {
      // The answer is `NoPortal` in this branch, for which the notice always has a value.
      show_error_toast(app.frame, app.chrome, *dialog_failure_notice(answer), now);
      request_redraw(app.frame);
      return;
    }
    chosen = *path;
    fallback = true;
  } else {
    // Takes in a cancel, which has no notice and ends with just the redraw, as well as a missing
    // dialog for a document that already has a path: that one is not moved to the state folder,
    // the person is only told that nothing was saved.
    if (auto notice = dialog_failure_notice(answer))
      show_error_toast(app.frame, app.chrome, std::move(*notice), now);
    request_redraw(app.frame);
    return;
  }

  const auto started = std::chrono::steady_clock::now();
  const SaveOutcome outcome = doc_state::save_docx_to(doc, chosen);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  app_state::log_event(
      "save_as", nlohmann::json{{"ms", ms.count()},
                                {"result", doc_state::save_outcome_text(outcome, doc.last_save_failure)}});
  if (outcome == SaveOutcome::Saved) {
    settings::add_recent_file(chosen, app_state::unix_now_secs());
    forget_recovery_copy(app.session);
    // Follows the addition, so that the refreshed list can include the file just saved.
    refresh_recent_files(app, now);
  }
  show_save_outcome(app.frame, app.chrome, outcome, doc.last_save_failure, now);
  if (outcome == SaveOutcome::Saved) report_stale_copies(app.frame, app.chrome, chosen, now);
  // Shown last because the person did not pick this place: the full path is the only hint where
  // the document went.
  if (fallback && outcome == SaveOutcome::Saved) {
    show_info_toast(app.frame, app.chrome,
                    english()
                        ? fmt::format("No file dialog is available — saved to {}", display_path(chosen))
                        : fmt::format("Không có hộp thoại chọn file — đã lưu vào {}", display_path(chosen)),
                    now);
  }
}

}  // namespace viewer::shell

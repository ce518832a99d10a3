/*
 * Turns the outcome code of a finished key or command into work on the application as a whole.
 * `run_deferred_action` switches on the code and either changes scroll, zoom and exit state itself
 * or hands over to a helper for saving, the clipboard, a theme, a new document or the document
 * defaults. The helpers work on the shared `AppState` and leave their failure messages in the
 * chrome as notices or toasts. An edit is laid out again before the redraw is requested, so the
 * next frame shows the new content.
 */
#include "viewer/shell/deferred.hpp"

#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include <dozu_du/theme_file.hpp>
#include <velm_base/utf8.hpp>
#include <velm_doc/defaults.hpp>
#include <velm_style/resolve.hpp>

#include "app_state/journal.hpp"
#include "viewer/doc_state/blank_template.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/files/portal.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/i18n/labels.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/clipboard.hpp"
#include "viewer/shell/files_save.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/recovery_copy.hpp"
#include "viewer/shell/table_theme.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

using Code = doc_state::OutcomeCode;

// The view's height for page-wise scrolling: the last painted frame's, else
// the window's.
float view_height(const WindowFrame& frame) {
  // The painted view comes first because page steps should match what was on screen. With neither
  // a frame nor a window a page counts as 1, so the caller still gets a usable height.
  if (frame.last_frame) return frame.last_frame->view_rect.height();
  if (frame.window) return static_cast<float>(frame.window->inner_size().second);
  return 1.0f;
}

void save(AppState& app, Instant now) {
  // An open workbook takes precedence: when `sheet` is set the document is not saved, even if one
  // is present. With neither open, saving does nothing.
  if (app.session.sheet) {
    app.session.sheet->run(keys::SheetCommand::plain(keys::SheetCommandKind::Save));
    return;
  }
  if (app.session.doc) save_document(app, *app.session.doc, now);
}

void save_as(DocSession& session, WindowFrame& frame, Instant now) {
  if (session.sheet) {
    session.sheet->run(keys::SheetCommand::plain(keys::SheetCommandKind::SaveAs));
    return;
  }
  if (session.doc) save_docx_as(session, frame, *session.doc, now);
}

// The blank template with the user's document defaults, opened untitled; the
// document it replaces goes only after the new one was made.
void new_document(AppState& app, Instant now) {
  // The title follows the interface language of this moment, and the defaults come from the stored
  // settings rather than from `app.prefs`.
  const std::string name(i18n::label::home_tpl_blank(i18n::current_strings()));
  auto made = doc_state::new_document(settings::load_ui_settings().doc_defaults, name);
  // Returning here, before `install_document`, is what keeps the current document open when the
  // template cannot be made.
  if (!made) {
    const std::string error = doc_state::display(made.error());
    app_state::log_event("new_document_failed", {{"err", error}});
    show_notice(app.chrome, i18n::fill_template(i18n::current_strings().save.failed, {{"detail", error}}));
    request_redraw(app.frame);
    return;
  }
  install_document(app, std::move(*made), now);
}

void copy(AppState& app, bool cut) {
  if (!app.session.doc) return;
  const std::optional<std::string> text = doc_state::selected_text(*app.session.doc);
  // No selection and an empty one both stop here, so copying nothing does not overwrite what the
  // clipboard holds.
  if (!text || text->empty()) return;
  // The text must reach the clipboard before a cut deletes it. A missing clipboard or a failed
  // `set_text` returns from this branch, so the document keeps its text.
  if (!app.frame.clipboard || !app.frame.clipboard->set_text(*text)) {
    const std::string detail =
        app.frame.clipboard ? app.frame.clipboard->last_error() : "clipboard: no window system";
    show_notice(app.chrome,
                i18n::fill_template(i18n::current_strings().edit.copy_failed, {{"detail", detail}}));
    request_redraw(app.frame);
    return;
  }
  if (!cut) return;
  if (doc_state::delete_selected(*app.session.doc)) {
    // The old selection names positions in text that has just been deleted, so it is reset before
    // the relayout.
    app.session.doc->selection = doc_state::TextSelection{};
    relayout_and_refresh(app);
  } else {
    show_notice(app.chrome, i18n::current_strings().edit.op_rejected_selection);
  }
  request_redraw(app.frame);
}

void paste(AppState& app) {
  if (!app.frame.clipboard) {
    show_notice(app.chrome, i18n::fill_template(i18n::current_strings().edit.clipboard_read_failed,
                                                {{"detail", "clipboard: no window system"}}));
    request_redraw(app.frame);
    return;
  }
  const std::optional<std::string> text = app.frame.clipboard->get_text();
  // Missing text alone is not a failure; only together with an error message does it become a
  // notice. Without one, the paste goes on below with an empty string.
  if (!text && !app.frame.clipboard->last_error().empty()) {
    show_notice(app.chrome, i18n::fill_template(i18n::current_strings().edit.clipboard_read_failed,
                                                {{"detail", app.frame.clipboard->last_error()}}));
    request_redraw(app.frame);
    return;
  }
  if (!app.session.doc) return;
  DocState& doc = *app.session.doc;
  // Worked out before the paste, which may change the selection. A text range and a block of table
  // cells both count as a selection; when there is only a caret, a refused paste stays silent.
  const bool empty_selection =
      !doc_state::text_range(doc) && !std::holds_alternative<doc_state::CellBlock>(doc.selection);
  if (doc_state::paste_text(doc, text.value_or(std::string()))) {
    relayout_and_refresh(app);
  } else if (!empty_selection) {
    show_notice(app.chrome, i18n::current_strings().edit.op_rejected_selection);
  }
  request_redraw(app.frame);
}

// A theme file picked in the desktop's open dialog, installed and chosen.
void install_theme_from_dialog(AppState& app, Instant now) {
  const files::FileFilter filters[] = {{"Theme (*.toml)", "toml"}};
  const files::DialogAnswer answer =
      files::portal_open_dialog(i18n::current_strings().prefs.theme_install_prompt, filters);
  if (answer.kind != files::DialogAnswer::Kind::Chosen) {
    if (std::optional<std::string> notice = dialog_failure_notice(answer))
      show_error_toast(app.frame, app.chrome, std::move(*notice), now);
    request_redraw(app.frame);
    return;
  }
  const std::expected<std::string, dozu_du::ThemeWarning> text = dozu_du::theme_read_file(answer.path);
  if (!text) {
    show_theme_install_error(app.frame, app.chrome, text.error().message);
    request_redraw(app.frame);
    return;
  }
  // `stem` drops the folder and the last extension, so "Night.toml" gives the id "Night". A file
  // name need not be valid UTF-8, and an invalid or empty stem is replaced by "theme" before it
  // can become an id.
  const std::u8string stem = answer.path.stem().u8string();
  const std::string_view stem_text(reinterpret_cast<const char*>(stem.data()), stem.size());
  const std::string id =
      !stem_text.empty() && velm_base::is_valid_utf8(stem_text) ? std::string(stem_text) : "theme";
  const auto installed = install_theme_text(app.frame, app.prefs, *text, id);
  if (installed) {
    show_info_toast(app.frame, app.chrome,
                    i18n::fill_template(i18n::current_strings().prefs.theme_installed,
                                        {{"name", installed->display_name}}),
                    now);
  } else {
    show_theme_install_error(app.frame, app.chrome, display(installed.error()));
  }
  request_redraw(app.frame);
}

// The user's new-document settings laid over the open document's page and
// default styles; false when there is nothing it could change.
bool apply_doc_defaults_to_open(AppState& app) {
  // The inner `doc` is tested as well as the session's, because the rebuild below dereferences it.
  if (!app.session.doc || !app.session.doc->editable() || !app.session.doc->doc) return false;
  const settings::DocDefaultsPrefs prefs =
      app.prefs.doc_defaults ? *app.prefs.doc_defaults : settings::DocDefaultsPrefs{};
  // Resolved without naming a style, so the result is the base that text gets before a style
  // applies. Whether a size is present travels separately from its value, since an absent size is
  // passed as 0.
  const velm_style::ResolvedRunStyle base =
      velm_style::resolve_style(app.session.doc->ctx.styles, std::nullopt, std::nullopt);
  const bool has_size = base.sz.has_value();
  if (!velm_doc::rebuild_doc_defaults(*app.session.doc->doc,
                                      doc_state::defaults_request(settings::resolve_doc_defaults(prefs)),
                                      has_size, base.sz.value_or(0)))
    return false;
  // Reached only when the rebuild returned true; a false result leaves the layout alone and shows
  // as a refusal in the caller.
  relayout_and_refresh(app);
  return true;
}

}  // namespace

void open_with_dialog(AppState& app, Instant now) {
  // The desktop portal's open dialog; a person's cancel ends it silently,
  // every other failure is a notice saying why. Over a workbook, workbooks
  // are offered first.
  const files::FileFilter word{"Word (*.docx)", "docx"};
  const files::FileFilter excel{"Excel (*.xlsx)", "xlsx"};
  const std::vector<files::FileFilter> filters =
      app.session.sheet ? std::vector<files::FileFilter>{excel, word} : std::vector<files::FileFilter>{word};
  const files::DialogAnswer answer =
      files::portal_open_dialog(i18n::current_strings().file.choose_file_prompt, filters);
  if (answer.kind == files::DialogAnswer::Kind::Chosen) {
    open_document_tab(app, answer.path.string(), now);
  } else if (std::optional<std::string> notice = dialog_failure_notice(answer)) {
    show_error_toast(app.frame, app.chrome, std::move(*notice), now);
    request_redraw(app.frame);
  }
}

void run_deferred_action(AppState& app, const doc_state::EditOutcome& outcome, Instant now) {
  switch (outcome.code) {
    // Nothing changed on screen, so no redraw is requested.
    case Code::Unchanged:
    case Code::NotHandled:
      return;
    case Code::Edited:
      relayout_and_refresh(app);
      request_redraw(app.frame);
      return;
    case Code::CaretMoved:
      scroll_caret_into_view(app.session, app.frame);
      request_redraw(app.frame);
      return;
    case Code::Quit:
      // The unsaved work is kept before the exit flag is raised, while the session is still whole.
      keep_unsaved_before_leaving(app, now);
      app.frame.exit_requested = true;
      return;
    case Code::OpenFile:
      open_with_dialog(app, now);
      return;
    case Code::FindOpen:
      open_find_panel(app);
      return;
    case Code::InstallThemeFile:
      install_theme_from_dialog(app, now);
      return;
    case Code::InstallUpdate:
      update::install_update(app.chrome.update, update_host(app));
      // Synced after the install call, so the chrome's flags reflect what that call did to
      // `chrome.update`.
      sync_update_flags(app.chrome);
      request_redraw(app.frame);
      return;
    case Code::Save:
      save(app, now);
      return;
    case Code::SaveAs:
      save_as(app.session, app.frame, now);
      return;
    case Code::NewDocument:
      new_document(app, now);
      return;
    case Code::CloseDocument:
      close_document(app, now);
      return;
    case Code::ZoomBy:
      // The value is a factor here and an absolute level in `ZoomTo`: at a zoom of 1.5, a value of
      // 1.2 gives 1.8.
      set_zoom(app.frame, app.session, effective_zoom(app.frame, app.session) * outcome.value);
      return;
    case Code::ZoomTo:
      set_zoom(app.frame, app.session, outcome.value);
      return;
    case Code::ZoomAuto:
      // Only the manual flag is cleared; no zoom level is chosen here.
      app.frame.manual_zoom = false;
      request_redraw(app.frame);
      return;
    case Code::ScrollPages:
      // The value counts view heights and its sign gives the direction: -0.5 with a view 800 high
      // moves the offset by -400. This case also stamps the scroll activity time, which the jumps
      // to top and bottom do not.
      app.frame.scroll_y += outcome.value * view_height(app.frame);
      app.timers.scroll_activity_at = now;
      request_redraw(app.frame);
      return;
    case Code::ScrollToTop:
      app.frame.scroll_y = 0;
      request_redraw(app.frame);
      return;
    case Code::ScrollToBottom:
      // The height of the laid-out document is not known here, so the largest float is used as an
      // offset past any end.
      app.frame.scroll_y = std::numeric_limits<float>::max();
      request_redraw(app.frame);
      return;
    case Code::Copy:
      // The flag tells a cut (true) from a plain copy.
      copy(app, outcome.flag);
      return;
    case Code::Paste:
      paste(app);
      return;
    case Code::ApplyDocDefaults:
      // False covers no document, a read-only one and a refused rebuild alike, and all of them end
      // in the same notice.
      if (!apply_doc_defaults_to_open(app)) {
        show_notice(app.chrome, i18n::current_strings().prefs.apply_refused);
        request_redraw(app.frame);
      }
      return;
    case Code::Refused:
      // The flag selects the wording: true for a refused character, false for a refused operation
      // on the selection.
      show_notice(app.chrome, outcome.flag ? i18n::current_strings().edit.op_rejected_char
                                           : i18n::current_strings().edit.op_rejected_selection);
      request_redraw(app.frame);
      return;
  }
}

}  // namespace viewer::shell

/*
 * Turns presses, keys and wheel steps on the start screen into actions, and copies the screen's
 * state into the view that is drawn. A press is looked up in the last painted frame and offered to
 * the confirmation, then the recent-row menu, then the screen's own elements, until one takes it.
 * Deleting a recent file or a draft takes two steps: the first press stores a confirmation and its
 * path in the chrome, and accepting it carries out the delete. The home state is replaced by a
 * changed copy rather than edited in place.
 */
#include "viewer/shell/home_press.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <fmt/format.h>
#include <app_state/journal.hpp>
#include <app_state/text.hpp>
#include <app_state/update_log.hpp>
#include <nlohmann/json.hpp>

#include "viewer/cli.hpp"
#include "viewer/doc_state/blank_template.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/files/open_folder.hpp"
#include "viewer/i18n/strings.hpp"
#include "viewer/settings/recent.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/deferred.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/files_trash.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/recovery_copy.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/update_offer.hpp"
#include "viewer/ui/focus.hpp"

namespace viewer::shell {

namespace {

using dozu_du::WidgetId;
using dozu_du::WidgetKind;

std::span<const std::string_view> extensions(const DocSession& session) {
  return session.sheet_mode ? sheet_extensions() : document_extensions();
}

// The element of the last frame under the point, the last painted first; a
// region without an element ends the search.
std::optional<WidgetId> hit_at(const AppState& app, float x, float y) {
  // Without a chrome session there is no painted frame to search, so nothing is hit.
  if (!app.chrome.session) return std::nullopt;
  return dozu_du::frame_topmost_hit(app.chrome.session->frame, x, y);
}

void replace_home(AppState& app, const std::function<void(HomeScreenState&)>& change) {
  // The copy below dereferences the home state, so a missing one has to be filled by this refresh
  // first.
  if (!app.chrome.home) refresh_recent_files(app, Instant{});
  // The change goes into a fresh copy that is then swapped in, so whoever still holds the earlier
  // pointer keeps seeing an unchanged state.
  auto next = std::make_shared<HomeScreenState>(*app.chrome.home);
  change(*next);
  app.chrome.home = std::move(next);
}

// Commands from the start screen wait for a painted frame, like menu rows.
void run_command_unless_modal(WindowFrame& frame, Chrome& chrome, keys::CommandKind kind) {
  // A command pressed while a modal is up is dropped with a log line, not kept for later.
  if (chrome.ui.confirmation || chrome.ui.update_panel_open) {
    app_state::update_log(fmt::format("dropped {} while a modal blocks input", static_cast<int>(kind)));
    return;
  }
  queue_command(chrome, keys::cmd::plain(kind));
  // The idle turn runs a queued command once its frame is marked painted, so without this redraw
  // the command could sit in the queue.
  request_redraw(frame);
}

void cancel_confirmation(WindowFrame& frame, Chrome& chrome) {
  chrome.ui.confirmation.reset();
  // Cleared together with the confirmation, so that no old path is left to pair with a later one.
  chrome.confirm_path.clear();
  request_redraw(frame);
}

void accept_confirmation(AppState& app, Instant now) {
  // The caller must have checked that a confirmation is open. It is copied and its path moved out
  // before the delete starts, because the reset on the next line destroys the original.
  const ui::Confirmation confirmation = *app.chrome.ui.confirmation;
  app.chrome.ui.confirmation.reset();
  const std::string path = std::exchange(app.chrome.confirm_path, {});
  request_redraw(app.frame);
  // Kind 1 is set by the delete item of a recent row's menu and kind 2 by a draft's delete button;
  // both find their target in confirm_path.
  switch (confirmation.kind) {
    case 1:
      carry_out_delete(app, PendingDelete{PendingDelete::Kind::Recent, path, confirmation.name}, now);
      return;
    case 2:
      carry_out_delete(app, PendingDelete{PendingDelete::Kind::Recovered, path, confirmation.name}, now);
      return;
    case ui::Confirmation::kUserTheme:
      // The theme's file travels with the confirmation itself.
      carry_out_delete(
          app, PendingDelete{PendingDelete::Kind::Theme, confirmation.path.string(), confirmation.name}, now);
      return;
    default:
      return;
  }
}

bool confirmation_press(AppState& app, const std::optional<WidgetId>& hit, Instant now) {
  if (!app.chrome.ui.confirmation) return false;
  // The confirmation is modal: every press is its own.
  request_redraw(app.frame);
  // A press anywhere but on the two buttons is still taken and leaves the dialog open, so nothing
  // beneath it reacts.
  if (hit && (hit->kind() == WidgetKind::ConfirmCancel || hit->kind() == WidgetKind::ConfirmOk))
    activate_home_element(app, *hit, now);
  return true;
}

}  // namespace

std::string path_display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  // A path that ends in a slash has an empty filename, so "/home/docs/" is shown whole, while
  // "/home/docs/a.txt" becomes "a.txt".
  if (name.empty() || name == "." || name == "..") return app_state::lossy_utf8(path.native());
  return app_state::lossy_utf8(name.native());
}

void toggle_recent_pin(AppState& app, std::size_t row, std::string_view path, Instant now) {
  // Flips what the row on screen shows, not what the settings hold. A row beyond the list counts
  // as unpinned and so becomes pinned.
  const bool pinned =
      !(app.chrome.home && row < app.chrome.home->recent.size() && app.chrome.home->recent[row].pinned);
  settings::store_recent_pinned(path, pinned);
  refresh_recent_files(app, now);
}

bool recent_menu_press(AppState& app, float x, float y, Instant now) {
  if (!app.chrome.session) return false;
  const std::optional<WidgetId> hit = hit_at(app, x, y);
  auto& menu = app.chrome.ui.recent_menu;
  // Looked at before the open menu is, so an icon works in both states: with the menu open on row
  // 2, the icon of row 2 closes it and the icon of row 4 moves it there.
  if (hit && hit->kind() == WidgetKind::RecentMenuIcon) {
    const auto row = static_cast<std::uint16_t>(hit->index());
    menu = menu == row ? std::nullopt : std::optional<std::uint16_t>(row);
    request_redraw(app.frame);
    return true;
  }
  // With no menu open the press is passed on, and home_press offers it to the screen's elements.
  if (!menu) return false;
  request_redraw(app.frame);
  if (hit && hit->kind() == WidgetKind::RecentMenuItem) {
    const std::uint32_t item = hit->index();
    if (item == 1 || item > 4) return true;  // Share: not in this build; the menu stays
    // The row is read before the reset, which empties the optional it comes from.
    const std::size_t row = *menu;
    menu.reset();
    const std::optional<settings::RecentEntry> entry =
        settings::recent_entry_at(row, extensions(app.session));
    // The entry may no longer be in the settings; the menu has closed by then and nothing else
    // happens.
    if (!entry) return true;
    switch (item) {
      case 0:
        toggle_recent_pin(app, row, entry->path, now);
        break;
      case 2:
        if (auto opened = files::open_containing_folder(entry->path); !opened) {
          app_state::log_event("open_folder_failed", {{"err", files::display(opened.error())}});
          show_error_toast(app.frame, app.chrome, i18n::current_strings().ui.open_folder_failed, now);
        }
        break;
      case 3:
        settings::forget_recent_file(entry->path);
        refresh_recent_files(app, now);
        break;
      case 4: {
        // Prefers the name the row shows, so that the dialog asks about what the user pressed; the
        // path's last component stands in when the row is not in the list.
        const std::string name = app.chrome.home && row < app.chrome.home->recent.size()
                                     ? app.chrome.home->recent[row].name
                                     : path_display_name(entry->path);
        app.chrome.ui.confirmation = ui::Confirmation{1, name};
        // The path is fixed here and not looked up again on accepting, so a list refreshed while
        // the dialog is open cannot change which file is meant.
        app.chrome.confirm_path = entry->path;
        break;
      }
      default:
        break;
    }
    return true;
  }
  // A press outside the menu just closes it and counts as taken, so the row underneath does not
  // open as well.
  menu.reset();
  return true;
}

void set_home_page(AppState& app, std::uint8_t page) {
  // Page 0 is the start page and page 1 the preferences. Staying on the same page skips both the
  // copy of the state and the redraw.
  if (app.chrome.home && app.chrome.home->page == page) return;
  replace_home(app, [&](HomeScreenState& home) { home.page = page; });
  request_redraw(app.frame);
}

void press_home_nav(AppState& app, dozu_du::NavId nav, Instant now) {
  (void)now;
  switch (nav) {
    case dozu_du::NavId::Home:
      set_home_page(app, 0);
      return;
    case dozu_du::NavId::New:
      run_command_unless_modal(app.frame, app.chrome, keys::CommandKind::NewDocument);
      return;
    case dozu_du::NavId::Open:
      run_command_unless_modal(app.frame, app.chrome, keys::CommandKind::OpenFile);
      return;
    case dozu_du::NavId::Prefs:
      set_home_page(app, 1);
      return;
    case dozu_du::NavId::Account:
      not_in_this_build(app.frame, app.chrome, "nav-account");
      return;
    case dozu_du::NavId::Feedback:
      not_in_this_build(app.frame, app.chrome, "nav-feedback");
      return;
  }
  // Reached by a value that matches no case above, which then leads to the start page.
  set_home_page(app, 0);
}

void press_template(AppState& app, std::size_t index, Instant now) {
  if (app.session.sheet_mode) {
    not_in_this_build(app.frame, app.chrome, "sheet-new");
    return;
  }
  if (index == 0) {
    // The blank card starts its action right here, whereas New in the sidebar queues a command and
    // waits for a painted frame.
    run_deferred_action(app, doc_state::EditOutcome::of(doc_state::OutcomeCode::NewDocument), now);
  } else if (index <= 3) {
    not_in_this_build(app.frame, app.chrome, fmt::format("template-{}", index));
  }
}

void open_recent_entry(AppState& app, std::size_t index, Instant now) {
  const std::optional<settings::RecentEntry> entry =
      settings::recent_entry_at(index, extensions(app.session));
  if (!entry) return;
  struct stat st {};
  // Any failure of stat counts as a missing file, a dangling link included: the entry is forgotten
  // and a notice shown instead of opening a tab.
  if (::stat(entry->path.c_str(), &st) != 0) {
    settings::forget_recent_file(entry->path);
    refresh_recent_files(app, now);
    show_notice(app.chrome, i18n::current_strings().ui.file_missing);
    request_redraw(app.frame);
    return;
  }
  open_document_tab(app, entry->path, now);
}

void open_draft(AppState& app, std::size_t index, Instant now) {
  const std::vector<app_state::RecoveryCopy> drafts = draft_list(draft_extensions(app.session.sheet_mode));
  // The drafts are listed anew on each press and may be fewer than the painted rows, so an index
  // past the end is ignored.
  if (index >= drafts.size()) return;
  open_recovery_copy(app, drafts[index].path, drafts[index].name, now);
}

void press_pref_row(AppState& app, const dozu_du::PrefId& pref, Instant now) {
  using dozu_du::PrefKind;
  // Stays empty for a kind the switch does not list; no command runs then, but the lists are still
  // refreshed.
  std::optional<keys::PanelAction> action;
  switch (pref.kind) {
    case PrefKind::Pick:
      action = keys::panel::open_combo(keys::ComboKind::pref_picker(pref.pick));
      break;
    case PrefKind::LangVi:
      action = keys::panel::set_lang(dozu_du::UiLang::Vi);
      break;
    case PrefKind::LangEn:
      action = keys::panel::set_lang(dozu_du::UiLang::En);
      break;
    case PrefKind::ThemeLight:
      action = keys::panel::set_appearance(keys::Appearance::Light);
      break;
    case PrefKind::ThemeDark:
      action = keys::panel::set_appearance(keys::Appearance::Dark);
      break;
    case PrefKind::ThemeSystem:
      action = keys::panel::set_appearance(keys::Appearance::System);
      break;
    case PrefKind::ColorTheme:
      action = keys::panel::open_combo(keys::ComboKind::of(keys::Combo::ColorTheme));
      break;
    case PrefKind::ThemeInstall:
      action = keys::panel::plain(keys::PanelKind::InstallTheme);
      break;
    case PrefKind::ThemeDelete:
      action = keys::panel::plain(keys::PanelKind::DeleteTheme);
      break;
    case PrefKind::DeriveSwatch:
      action = keys::panel::apply_derive_preset(pref.swatch);
      break;
    case PrefKind::CanvasTexture:
      action = keys::panel::plain(keys::PanelKind::ToggleCanvasTexture);
      break;
    case PrefKind::RendererCpu:
      action = keys::panel::set_renderer(settings::RendererPref::Cpu);
      break;
    case PrefKind::RendererGpu:
      action = keys::panel::set_renderer(settings::RendererPref::Gpu);
      break;
  }
  // Has to come before the refresh, so that the labels are built with the language just chosen.
  if (action) execute_command(app, *action, now);
  // A new language relabels the lists (ages and sizes) too.
  refresh_recent_files(app, now);
  request_redraw(app.frame);
}

bool home_screen_click(AppState& app, float x, float y, Instant now) {
  // An open document or workbook hides this screen, and before the first presented frame there is
  // nothing the user could have aimed at.
  if (app.session.doc || workbook_open(app.session) || !app.frame.first_frame_presented) return false;
  const std::optional<WidgetId> hit = hit_at(app, x, y);
  if (!hit) return false;
  switch (hit->kind()) {
    case WidgetKind::Nav:
      press_home_nav(app, hit->nav_id(), now);
      return true;
    case WidgetKind::Search:
      not_in_this_build(app.frame, app.chrome, "search");
      return true;
    case WidgetKind::Template:
      press_template(app, hit->index(), now);
      return true;
    case WidgetKind::Recent:
      open_recent_entry(app, hit->index(), now);
      return true;
    case WidgetKind::RecoveredDelete: {
      const std::vector<app_state::RecoveryCopy> drafts =
          draft_list(draft_extensions(app.session.sheet_mode));
      // Asks first and deletes nothing yet. A row past the end of the fresh list is taken without
      // opening a dialog.
      if (hit->index() < drafts.size()) {
        app.chrome.ui.confirmation = ui::Confirmation{2, drafts[hit->index()].name};
        app.chrome.confirm_path = drafts[hit->index()].path.string();
        request_redraw(app.frame);
      }
      return true;
    }
    case WidgetKind::Recovered:
      open_draft(app, hit->index(), now);
      return true;
    case WidgetKind::Pref:
      press_pref_row(app, hit->pref_id(), now);
      return true;
    default:
      return false;
  }
}

bool activate_home_element(AppState& app, const WidgetId& element, Instant now) {
  // Shared by mouse and keyboard: confirmation_press and home_key_press both end up here for the
  // dialog's buttons.
  switch (element.kind()) {
    case WidgetKind::ConfirmCancel:
      if (app.chrome.ui.confirmation) cancel_confirmation(app.frame, app.chrome);
      return true;
    case WidgetKind::ConfirmOk:
      // This check upholds what accept_confirmation relies on, as it dereferences the confirmation
      // unchecked.
      if (app.chrome.ui.confirmation) accept_confirmation(app, now);
      return true;
    case WidgetKind::Pref:
      press_pref_row(app, element.pref_id(), now);
      return true;
    default:
      return false;
  }
}

bool home_key_press(AppState& app, const KeyPressed& key, Instant now) {
  if (app.session.doc || workbook_open(app.session) || !app.chrome.session) return false;
  app.chrome.ui.home_screen = true;
  const bool modal = app.chrome.ui.confirmation.has_value();
  switch (key.key) {
    case Key::Tab:
      ui::focus_step(app.chrome.ui, app.chrome.session->frame.regions,
                     (app.frame.modifiers & kModShift) != 0);
      request_redraw(app.frame);
      return true;
    case Key::Enter:
    case Key::Space: {
      const std::optional<WidgetId> focused = ui::focused_element(app.chrome.ui);
      // Enter or Space with nothing focused does not accept the dialog: the key is swallowed while
      // the dialog shows and passed on otherwise.
      if (!focused) return modal;
      activate_home_element(app, *focused, now);
      return true;
    }
    case Key::Escape:
      // Each Escape undoes one layer, from the top down: the dialog, then the row menu, then the
      // focus. With none of them left the key is passed on.
      if (modal) {
        cancel_confirmation(app.frame, app.chrome);
        return true;
      }
      if (app.chrome.ui.recent_menu) {
        app.chrome.ui.recent_menu.reset();
        request_redraw(app.frame);
        return true;
      }
      if (ui::focused_element(app.chrome.ui)) {
        ui::clear_focus(app.chrome.ui);
        request_redraw(app.frame);
        return true;
      }
      return false;
    default:
      return modal;
  }
}

bool home_press(AppState& app, float x, float y, Instant now) {
  if (app.session.doc || workbook_open(app.session)) return false;
  // The order follows what lies on top: the modal dialog has to see the press before the menu, and
  // the menu before the rows it may cover.
  if (confirmation_press(app, hit_at(app, x, y), now)) return true;
  if (recent_menu_press(app, x, y, now)) return true;
  return home_screen_click(app, x, y, now);
}

bool scroll_home_list(AppState& app, float lines) {
  if (app.session.doc || workbook_open(app.session) || !app.chrome.session || !app.chrome.home ||
      !app.frame.pointer_inside)
    return false;
  const dozu_du::Frame& frame = app.chrome.session->frame;
  const std::optional<dozu_du::ScrollId> list =
      dozu_du::scroll_area_at(frame.scroll_areas, app.frame.pointer_x, app.frame.pointer_y);
  if (!list || (*list != dozu_du::ScrollId::HomeRecent && *list != dozu_du::ScrollId::HomeRecovered))
    return false;
  const bool recent = *list == dozu_du::ScrollId::HomeRecent;
  const WidgetKind row_kind = recent ? WidgetKind::Recent : WidgetKind::Recovered;
  // The number of rows that fit is not stored, so it is counted from the regions of the last
  // frame.
  std::size_t visible = 0;
  for (const dozu_du::HitRegion& region : frame.regions)
    if (region.id.kind() == row_kind) ++visible;
  const std::size_t total = recent ? app.chrome.home->recent.size() : app.chrome.home->drafts.size();
  // The largest first row that still fills the list: 12 entries with 5 painted give 7. The
  // comparison keeps the unsigned subtraction from wrapping when all rows fit.
  const std::size_t largest = total > visible ? total - visible : 0;
  const std::size_t old = recent ? app.chrome.home->recent_first : app.chrome.home->draft_first;
  // Positive lines move towards the top, and fractions are cut off: 1.5 gives a step of -1 and 0.4
  // gives none. A value that is not finite counts as no step.
  const float step = std::isfinite(lines) ? std::trunc(-lines) : 0.0f;
  // Clamped as a double, before the cast to an unsigned type, so that scrolling above the top
  // gives 0. With a first row of 6, a step of 3 and a largest of 7, the result is 7.
  const double wanted = std::clamp(static_cast<double>(old) + step, 0.0, static_cast<double>(largest));
  const auto next = static_cast<std::size_t>(wanted);
  // At either end the position stays as it is and no redraw is asked for, yet the wheel still
  // counts as taken.
  if (next != old) {
    replace_home(app, [&](HomeScreenState& home) { (recent ? home.recent_first : home.draft_first) = next; });
    request_redraw(app.frame);
  }
  return true;
}

void fill_home_view(const AppState& app, ui::UiState& state) {
  ui::HomeView& view = state.home;
  view.sheet = app.session.sheet_mode;
  view.renderer_info = app.frame.presenter_line;
  view.app_version = kVersion;
  view.update_panel = update_panel_view(app.chrome.update);
  // A theme counts as the user's own when its family has a path; the bounds check comes first, so
  // an index past the families gives false.
  view.user_theme = app.prefs.theme_index < app.prefs.themes.families.size() &&
                    app.prefs.themes.families[app.prefs.theme_index].path;
  state.canvas_texture = app.prefs.canvas_texture;
  state.renderer = app.prefs.renderer;
  // Without a home state the view gets just the values set above, and its lists are left as they
  // were.
  if (!app.chrome.home) return;
  const HomeScreenState& home = *app.chrome.home;
  view.prefs_page = home.page == 1;
  view.recent_first = home.recent_first;
  view.draft_first = home.draft_first;
  // Rows are appended without clearing, so the view must come in with empty lists or it would show
  // rows twice. An empty time label becomes an absent one.
  for (const RecentRow& row : home.recent) {
    view.recent.push_back({row.name, row.time_label.empty() ? std::nullopt : std::optional(row.time_label),
                           row.size_label, row.missing, row.pinned});
  }
  for (const DraftRow& row : home.drafts) {
    // Drafts use the same row type but have no size, missing mark or pin here, hence the empty and
    // false values.
    view.drafts.push_back(
        {row.name, row.time_label.empty() ? std::nullopt : std::optional(row.time_label), {}, false, false});
  }
  state.combo.prefs = home.doc_defaults;
}

}  // namespace viewer::shell

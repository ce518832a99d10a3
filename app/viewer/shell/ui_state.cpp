#include "viewer/shell/ui_state.hpp"

#include <algorithm>
#include <cmath>

#include "viewer/doc_state/blank_template.hpp"
#include "viewer/shell/open_document.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::shell {

namespace {

// Label accessors, one per text the profiles name.
const std::string& app_document(const i18n::Strings& s) { return s.home.app_document; }
const std::string& app_sheet(const i18n::Strings& s) { return s.home.app_sheet; }
const std::string& subtitle_document(const i18n::Strings& s) { return s.home.subtitle_document; }
const std::string& subtitle_sheet(const i18n::Strings& s) { return s.home.subtitle_sheet; }
const std::string& tpl_blank(const i18n::Strings& s) { return s.home.tpl_blank; }
const std::string& tpl_resume(const i18n::Strings& s) { return s.home.tpl_resume; }
const std::string& tpl_report(const i18n::Strings& s) { return s.home.tpl_report; }
const std::string& tpl_letter(const i18n::Strings& s) { return s.home.tpl_letter; }
const std::string& tpl_sheet_blank(const i18n::Strings& s) { return s.home.tpl_sheet_blank; }
const std::string& tpl_payroll(const i18n::Strings& s) { return s.home.tpl_payroll; }
const std::string& tpl_budget(const i18n::Strings& s) { return s.home.tpl_budget; }
const std::string& tpl_gradebook(const i18n::Strings& s) { return s.home.tpl_gradebook; }
const std::string& tpl_schedule(const i18n::Strings& s) { return s.home.tpl_schedule; }
const std::string& draft_stem_sheet(const i18n::Strings& s) { return s.home.draft_stem_sheet; }
const std::string& recovered_desc(const i18n::Strings& s) { return s.home.recovered_desc; }
const std::string& recovered_desc_sheet(const i18n::Strings& s) { return s.home.recovered_desc_sheet; }

constexpr std::uint16_t kDocumentIcon = 22;
constexpr std::uint16_t kSheetIcon = 68;

}  // namespace

const AppProfile& document_profile() {
  static const TemplateEntry templates[] = {
      {doc_state::blank_template(), tpl_blank, false, true},
      {{}, tpl_resume, false, false},
      {{}, tpl_report, false, false},
      {{}, tpl_letter, false, false},
  };
  static const AppProfile profile{app_document, subtitle_document, templates,      document_extensions(),
                                  tpl_blank,    ".docx",           recovered_desc, kDocumentIcon};
  return profile;
}

const AppProfile& sheet_profile() {
  static const TemplateEntry templates[] = {
      {{}, tpl_sheet_blank, true, true}, {{}, tpl_payroll, true, false},  {{}, tpl_budget, true, false},
      {{}, tpl_gradebook, true, false},  {{}, tpl_schedule, true, false},
  };
  static const AppProfile profile{
      app_sheet, subtitle_sheet,       templates, sheet_extensions(), draft_stem_sheet,
      ".xlsx",   recovered_desc_sheet, kSheetIcon};
  return profile;
}

UiState ui_state_default() {
  UiState state;
  state.font_families = std::make_shared<const std::vector<std::string>>();
  state.start_lists = std::make_shared<const HomeScreenState>();
  state.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>();
  state.gpu_info = std::make_shared<const std::string>();
  return state;
}

UiState build_ui_state(const AppState& app, float view_height) {
  UiState state = ui_state_default();
  state.is_en = i18n::current_lang() == i18n::Lang::En;
  state.profile = app.sheet_mode ? &sheet_profile() : &document_profile();
  if (app.doc) {
    const DocState& doc = *app.doc;
    const std::uint64_t count = std::max<std::uint64_t>(doc.layout.pages.size(), 1);
    state.page_info = std::pair{page_shown(app, view_height), count};
    state.doc_name = doc.name;
    state.zoom_percent = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::lround(static_cast<double>(effective_zoom(app)) * 100.0)));
    state.modified = doc.file_path.has_value() && has_unsaved_edits(doc);
    state.view_only = !doc.editable();
    state.doc_access = doc.editable() ? DocAccess::Editable : DocAccess::ViewOnly;
  }
  if (app.error_toast) state.notices.push_back({app.error_toast->text, true});
  if (app.info_toast) state.notices.push_back({app.info_toast->text, false});
  if (app.home) state.start_lists = app.home;
  state.dark_paper = app.dark_paper;
  state.first_frame_done = app.first_frame_presented;
  state.scroll_recent = app.scroll_recent;
  return state;
}

}  // namespace viewer::shell

/*
 * Builds the UI snapshot in layers: fixed defaults, then language, fonts and document defaults,
 * then preferences, notices, command availability, themes and chrome session, and with a document
 * open its page, word, toolbar and list facts. The fillers write into one `UiState` and return
 * early where their source is absent, leaving the defaults standing. Order matters: the chrome
 * copy must precede the edits made to it, and the toolbar must exist before line spacing and list
 * facts are added. The zoom step helpers pick neighbouring presets.
 */
#include "viewer/shell/ui_state.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/word_stats.hpp>

#include <dozu_du/widget_scroll.hpp>

#include "velm_layout/para_props.hpp"
#include "viewer/doc_state/blank_template.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/i18n/format.hpp"
#include "viewer/shell/chrome_session.hpp"
#include "viewer/shell/colour_picker.hpp"
#include "viewer/shell/combo_panel.hpp"
#include "viewer/shell/dispatch.hpp"
#include "viewer/shell/doc_session.hpp"
#include "viewer/shell/find_panel.hpp"
#include "viewer/shell/focused_field.hpp"
#include "viewer/shell/home_press.hpp"
#include "viewer/shell/sheet_window.hpp"
#include "viewer/shell/start_screen.hpp"
#include "viewer/shell/table_actions.hpp"
#include "viewer/shell/viewport.hpp"
#include "viewer/ui/list_actions.hpp"
#include "viewer/ui/toolbar_slots.hpp"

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

// The table and the profile are function statics, built on the first call and kept to the end of
// the program, so the profile pointer a snapshot stores stays valid however long the snapshot is
// kept.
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

// The shared handles set here get an empty object instead of null. `base_ui_state` dereferences
// the font list and the document defaults without a check, relying on this whenever the chrome or
// the preferences have none of their own.
ui::UiState ui_state_default() {
  ui::UiState state;
  state.lang = i18n::Lang::Vi;
  state.combo.english = false;
  state.ruler_visible = true;
  state.canvas_texture = true;
  state.profile = &document_profile();
  state.font_families = std::make_shared<const std::vector<std::string>>();
  state.start_lists = std::make_shared<const HomeScreenState>();
  state.doc_defaults = std::make_shared<const settings::DocDefaultsPrefs>();
  state.gpu_info = std::make_shared<const std::string>();
  state.theme_names = std::make_shared<const std::vector<std::string>>();
  state.theme_stories = std::make_shared<const std::vector<std::optional<std::string>>>();
  return state;
}

ui::UiState base_ui_state(const Chrome& chrome, const Prefs& prefs) {
  ui::UiState state = ui_state_default();
  state.lang = i18n::current_lang();
  state.combo.english = state.lang == i18n::Lang::En;
  state.combo.typed = chrome.ui.combo.type_ahead.typed;
  if (chrome.font_names) state.font_families = chrome.font_names;
  state.combo.fonts = *state.font_families;
  if (prefs.doc_defaults) state.doc_defaults = prefs.doc_defaults;
  state.combo.prefs = *state.doc_defaults;
  return state;
}

namespace {

// The style box names the paragraph's style; a heading style shows as the
// localized heading name, the body style as body text.
void fill_paragraph_style(const DocState& doc, const velm_doc::MarksSummary& marks,
                          ui::ToolbarState& toolbar) {
  if (!marks.para) {
    toolbar.mixed_styles = marks.paras > 1;
    return;
  }
  const velm_doc::ParaProps& para = *marks.para;
  // Alignment is taken before the style checks, because the return below also covers paragraphs in
  // the body style, and these still have an alignment to show.
  if (para.align) toolbar.align = para.align;
  if (!para.style_id || *para.style_id == "Normal" || !doc.doc) return;
  toolbar.style_name = *para.style_id;
  if (const std::optional<std::uint8_t> level = velm_doc::heading_level_of_style(*doc.doc, *para.style_id)) {
    toolbar.heading = true;
    toolbar.heading_level = *level;
  }
}

// The rulers, the Tabs dialog and the sidebars as the chrome shows them.
void fill_ruler_and_sidebar_facts(const AppState& app, const ChromeSession& session, ui::UiState& s) {
  s.ruler_visible = app.prefs.ruler_visible;
  s.ruler_unit = app.prefs.ruler_unit;
  s.ruler_tab_kind = session.tab_kind;
  if (session.ruler_drag)
    s.ruler_drag = ui::RulerDragView{session.ruler_drag->handle, session.ruler_drag->current};
  s.tabs_dialog = session.tabs_dialog;
  s.left = session.left;
  s.right = session.right;
  s.left_tab = session.left_tab;
  s.splitter_drag = session.splitter_drag;
  if (app.session.doc && dozu_du::rect_is_valid(session.frame.content_area)) {
    // The pages' extent at the zoom in effect, as the view steps them.
    const float p = effective_scale(app.frame) / 15.0f * effective_zoom(app.frame, app.session);
    const auto pages = static_cast<float>(app.session.doc->layout.pages.size());
    ui::ScrollExtents extents;
    // There is one gap more than there are pages, so three pages give four gaps and three page
    // heights. Only the heights are multiplied by the scale `p`; the gaps go in as they are.
    extents.content_height =
        (pages + 1.0f) * kPageGap + pages * static_cast<float>(app.session.doc->layout.page_height) * p;
    extents.content_width = static_cast<float>(app.session.doc->layout.page_width) * p;
    extents.offset_x = app.frame.scroll_x;
    extents.offset_y = app.frame.scroll_y;
    s.scroll = extents;
  }
}

void fill_chrome_session_facts(const AppState& app, Instant now, ui::UiState& s) {
  if (!app.chrome.session) return;
  const ChromeSession& session = *app.chrome.session;
  s.hovered = session.hovered;
  // The tooltip needs a hovered element, no suppression, and a rest of at least `kTooltipRest`
  // measured against the caller's `now`, so an outdated `now` holds it back.
  if (session.hovered && !session.tooltip_suppressed && now - session.hovered_since >= kTooltipRest) {
    s.tooltip_target = session.hovered;
  }
  s.context_menu = session.context_menu;
  fill_ruler_and_sidebar_facts(app, session, s);
}

void fill_toolbar_facts(const DocState& doc, ui::UiState& s) {
  // With no marks `s.toolbar` stays empty, and `fill_document_facts` then skips the line spacing
  // and list facts too.
  const std::optional<velm_doc::MarksSummary> marks = doc_state::selection_format_state(doc);
  if (!marks) return;
  ui::ToolbarState toolbar;
  toolbar.font = marks->font;
  toolbar.size_half_points = marks->size;
  toolbar.text_color = marks->color;
  if (marks->fill.kind == velm_doc::FillSummary::Kind::Value && marks->fill.value != "auto")
    toolbar.highlight = marks->fill.value;
  // The order is a contract with the readers of `toolbar.marks`, which get bare bytes by index.
  // The loop runs to that array's size, so this list needs at least as many entries.
  const velm_doc::MarkState states[] = {marks->bold,   marks->italic,      marks->underline,
                                        marks->strike, marks->superscript, marks->subscript};
  for (std::size_t i = 0; i < toolbar.marks.size(); ++i) {
    // The toolbar's bytes: 0 all of the selection, 1 none, 2 mixed; a
    // selection without runs shows the mark off.
    toolbar.marks[i] = states[i] == velm_doc::MarkState::NoRuns ? 1 : static_cast<std::uint8_t>(states[i]);
  }
  fill_paragraph_style(doc, *marks, toolbar);
  s.toolbar = std::move(toolbar);
}

// The selection's paragraphs (the caret's alone without one), in order.
std::pair<velm_doc::TextPos, velm_doc::TextPos> selected_range(const DocState& doc) {
  if (const auto range = doc_state::text_range(doc)) return *range;
  return {doc.caret, doc.caret};
}

// The line spacing every selected paragraph has in effect: the toolbar's
// preset and label, none when they differ or the value is not a length.
void fill_line_spacing(const DocState& doc, ui::UiState& s, ui::ToolbarState& toolbar) {
  // Both ends are included: a selection from paragraph 2 to 4 compares three paragraphs, and a
  // bare caret just its own.
  const auto [from, to] = selected_range(doc);
  const std::size_t count = velm_doc::para_count(*doc.doc);
  if (from.para >= count) return;
  std::optional<float> line;
  std::optional<velm_wml::WmlLineRule> rule;
  for (std::size_t para = from.para; para <= to.para && para < count; ++para) {
    const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(*doc.doc, para);
    if (paragraph == nullptr) return;
    const velm_layout::ResolvedParaProps props =
        velm_layout::resolve_para_props(doc.ctx.numbering_state, doc.ctx.styles, *paragraph);
    // The first paragraph sets the reference and the others must equal it in both value and rule,
    // a missing one included: unset against 240 counts as different, and the return leaves label
    // and preset untouched.
    if (para == from.para) {
      line = props.ppr.line;
      rule = props.ppr.line_rule;
    } else if (props.ppr.line != line || props.ppr.line_rule != rule) {
      return;
    }
  }
  // NaN and infinity must stop here, since `lround` below has no defined result for them.
  if (!line || !std::isfinite(*line) || *line <= 0.0f) return;
  const i18n::Lang lang = i18n::current_lang();
  // Under the automatic rule the value counts 240ths of a line. A preset index below 5 takes its
  // exact multiple from the table; otherwise the value is divided, so 264 gives 1.1.
  if (!rule || *rule == "auto") {
    s.line_preset = line_spacing_preset(fmt::format("{}", std::lround(*line)), "auto");
    static constexpr std::array<float, 5> kMultiples = {1.0f, 1.15f, 1.25f, 1.5f, 2.0f};
    const float multiple = s.line_preset < 5 ? kMultiples[s.line_preset] : *line / 240.0f;
    toolbar.line_spacing = i18n::format_grouped_decimal(multiple, lang);
    return;
  }
  // Other rules measure in twentieths of a point, so 360 is shown as 18 points. The preset is not
  // written, as its table holds multiples of a line.
  toolbar.line_spacing = i18n::fill_template(i18n::strings_for(lang).para.line_points,
                                             {{"n", i18n::format_grouped_decimal(*line / 20.0f, lang)}});
}

// The caret paragraph's list and check box.
void fill_list_facts(const DocState& doc, ui::UiState& s, ui::ToolbarState& toolbar) {
  const velm_doc::Doc& d = *doc.doc;
  // Kind 1 is a bullet level and 0 any other. It is decided by the caret paragraph's own level, so
  // one list can give different kinds at different depths. Outside a list none of these fields is
  // written.
  if (const std::optional<velm_doc::ListInfo> list = velm_doc::list_info_at(d, doc.caret.para)) {
    s.list_num_id = list->num_id;
    s.list_level = list->level;
    toolbar.list_kind = ui::list_level_is_bullet(d, list->num_id, list->level) ? 1 : 0;
    s.list_lib = ui::current_list_style(d, doc.caret.para);
  }
  const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(d, doc.caret.para);
  toolbar.checkbox = paragraph != nullptr && velm_doc::holds_checkbox(*paragraph);
}

void fill_document_facts(const DocSession& session, const WindowFrame& frame, float view_height,
                         ui::UiState& s) {
  const DocState& doc = *session.doc;
  s.document_open = true;
  // An empty layout still counts as one page, and the page shown is capped at the count, so a view
  // scrolled beyond the layout cannot give page 5 of 4.
  const std::uint64_t count = std::max<std::uint64_t>(doc.layout.pages.size(), 1);
  s.page = ui::PageInfo{std::min(page_shown(frame, session, view_height), count), count};
  s.doc_name = ui::DocName{doc.name, has_unsaved_edits(doc)};
  // Rounded to whole percent with a floor of 1: a zoom of 1.25 gives 125, while 0.004 would round
  // to 0 and becomes 1.
  s.zoom_percent = std::max<std::uint32_t>(
      1,
      static_cast<std::uint32_t>(std::lround(static_cast<double>(effective_zoom(frame, session)) * 100.0)));
  s.combo.zoom_percent = s.zoom_percent;
  s.read_only = !doc.editable();
  // Narrower than the flag in `doc_name`: a new document with edits but no file path is unsaved
  // there, yet not `modified` here.
  s.modified = doc.file_path.has_value() && doc.editable() && has_unsaved_edits(doc);
  if (const TableStatus table = table_status_at_caret(session); table.kind != TableStatusKind::NotInTable)
    s.table_pos = ui::CaretTablePos{table.row, table.col, table.rows, table.cols};
  // A read-only document gets zero counts and no toolbar facts. The page, name, zoom and table
  // position above are filled for both kinds.
  if (!doc.editable()) {
    s.words = ui::WordCounts{0, 0, std::nullopt};
    return;
  }
  // Counting refreshes the document's own cache of the counts.
  velm_doc::Doc& counted = *session.doc->doc;
  const velm_doc::WordStats stats = velm_doc::word_stats(counted);
  s.words = ui::WordCounts{stats.words, stats.paras, std::nullopt};
  if (const auto range = doc_state::text_range(doc))
    s.words->selected = velm_doc::selection_word_stats(counted, range->first, range->second);
  fill_toolbar_facts(doc, s);
  if (s.toolbar) {
    fill_line_spacing(doc, s, *s.toolbar);
    fill_list_facts(doc, s, *s.toolbar);
  }
}

void fill_picker_and_themes(const Chrome& chrome, const Prefs& prefs, ui::UiState& s) {
  // Names and stories come from the same families in the same order, so one index fits both lists.
  // The stories depend on the current language; rebuilding them with each snapshot means a
  // language change needs no extra step.
  std::vector<std::string> names;
  names.reserve(prefs.themes.families.size());
  for (const dozu_du::ThemeFamily& family : prefs.themes.families) names.push_back(family.display_name);
  s.theme_names = std::make_shared<const std::vector<std::string>>(std::move(names));
  std::vector<std::optional<std::string>> stories;
  stories.reserve(prefs.themes.families.size());
  const bool english = i18n::current_lang() == i18n::Lang::En;
  for (const dozu_du::ThemeFamily& family : prefs.themes.families)
    stories.push_back(dozu_du::theme_story_text(family.story, english));
  s.theme_stories = std::make_shared<const std::vector<std::optional<std::string>>>(std::move(stories));
  s.combo.theme_names = *s.theme_names;
  s.combo.current_theme = prefs.theme_index;
  s.combo.theme_from_flag = prefs.theme_from_cli;
  if (!chrome.colour_picker) return;
  const ColourPicker& picker = *chrome.colour_picker;
  s.colour_picker = ui::ColourPickerState{
      picker.hsv, picker.hex, chrome.recent_colours,
      dozu_du::WidgetId::tool(picker.highlight ? dozu_du::ToolId::Highlight : dozu_du::ToolId::TextColor)};
}

}  // namespace

ui::UiState build_ui_state(const AppState& app, float view_height, Instant now) {
  ui::UiState s = base_ui_state(app.chrome, app.prefs);
  s.profile = app.session.sheet_mode ? &sheet_profile() : &document_profile();
  // The whole chrome state is copied first; the home flag and the notices written below would be
  // lost if this assignment came after them.
  s.chrome = app.chrome.ui;
  s.chrome.home_screen = !app.session.doc;
  // At most one toast shows; it replaces the notices while it lasts.
  for (const std::string& notice : app.chrome.notices) s.chrome.notices.push_back({notice, false});
  if (app.chrome.error_toast) s.chrome.notices.push_back({app.chrome.error_toast->text, true});
  if (app.chrome.info_toast) s.chrome.notices.push_back({app.chrome.info_toast->text, false});
  if (app.chrome.home) s.start_lists = app.chrome.home;
  s.scroller = app.prefs.scroller_style;
  s.recently_scrolled = app.timers.scroll_recent;
  s.appearance = app.prefs.appearance;
  s.ruler_visible = app.prefs.ruler_visible;
  s.ruler_unit = app.prefs.ruler_unit;
  s.canvas_texture = app.prefs.canvas_texture;
  s.dark_paper = app.prefs.dark_paper;
  s.renderer = app.prefs.renderer;
  s.first_frame_done = app.frame.first_frame_presented;
  // The menus and toolbar enable what the dispatch would run.
  s.facts = availability(app.session, app.chrome);
  s.workbook_open = workbook_open(app.session);
  // Takes both a focused field and the visible phase of the blink; the timer alone would show a
  // caret with nothing focused.
  s.caret_shown = focused_field_seen(app.session, app.chrome).has_value() && app.timers.caret_blink.visible;
  fill_picker_and_themes(app.chrome, app.prefs, s);
  fill_home_view(app, s);
  fill_chrome_session_facts(app, now, s);
  copy_find_panel(app.chrome, s);
  // Guards the dereference of `session.doc` at the top of `fill_document_facts`, which has no
  // check of its own.
  if (app.session.doc) fill_document_facts(app.session, app.frame, view_height, s);
  return s;
}

// Scans from the end, so the first preset below `percent` is the nearest one, provided the list
// ascends. If 100 and 125 were neighbours, 110 would step down to 100. The comparison is strict,
// so a value that is itself a preset moves on to the one before it.
std::uint32_t zoom_step_down(std::uint32_t percent) {
  const std::span<const std::uint32_t> presets = ui::zoom_presets();
  for (auto it = presets.rbegin(); it != presets.rend(); ++it)
    if (*it < percent) return *it;
  return percent;
}

// The forward counterpart, relying on the same ascending order: with those neighbours 110 would
// step up to 125. Beyond the last preset the value comes back unchanged, which `toolbar_press`
// takes as nothing to send.
std::uint32_t zoom_step_up(std::uint32_t percent) {
  for (const std::uint32_t preset : ui::zoom_presets())
    if (preset > percent) return preset;
  return percent;
}

}  // namespace viewer::shell

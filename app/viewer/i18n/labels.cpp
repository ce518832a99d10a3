/*
 * Reads single interface texts out of a language's Strings record, with one small function per
 * text, so that the address of a function can stand for a text whose language is not yet known.
 * Two families do this. The larger is handed a record and reads from it directly, so its caller
 * has already settled the language. The other, at the end, is handed a language byte and goes
 * through table_of, which gets the record from strings_for before the field is read. The functions
 * keep no state of their own and do not write to a record, so they can be called in any order.
 */
#include "viewer/i18n/labels.hpp"

namespace viewer::i18n {

namespace label {
namespace {

// Compares the byte with zero instead of casting it to Lang: 0 selects Lang::Vi, while 1, 2 and
// 255 all select Lang::En. Every byte therefore has a result, and the numeric values of the
// enumerators do not matter here. The reference from strings_for is passed straight on and views
// are then taken from that record, so the record has to outlive both calls; a strings_for that
// returned by value would leave the reference dangling.
const Strings& table_of(std::uint8_t lang) { return strings_for(lang != 0 ? Lang::En : Lang::Vi); }

}  // namespace

// clang-format off
std::string_view menu_file(const Strings& s) noexcept { return s.menu.file; }
// A string_view owns no characters. The result is good only while the storage behind the field
// exists and stays unchanged, so a caller that must keep the text beyond the life of the record
// has to copy it into a string of its own.
std::string_view menu_file_open(const Strings& s) noexcept { return s.menu.file_open; }
std::string_view menu_file_save(const Strings& s) noexcept { return s.menu.file_save; }
std::string_view menu_file_save_as(const Strings& s) noexcept { return s.menu.file_save_as; }
std::string_view menu_file_close(const Strings& s) noexcept { return s.menu.file_close; }
std::string_view menu_file_quit(const Strings& s) noexcept { return s.menu.file_quit; }
// The noexcept here and on the neighbours is part of the function type since C++17. LabelFn is a
// pointer to a noexcept function, so an accessor without it could no longer be stored in a table
// of LabelFn, and the definition would also disagree with its declaration in the header.
std::string_view menu_edit(const Strings& s) noexcept { return s.menu.edit; }
std::string_view menu_edit_undo(const Strings& s) noexcept { return s.menu.edit_undo; }
std::string_view menu_edit_redo(const Strings& s) noexcept { return s.menu.edit_redo; }
std::string_view menu_edit_cut(const Strings& s) noexcept { return s.menu.edit_cut; }
std::string_view menu_edit_copy(const Strings& s) noexcept { return s.menu.edit_copy; }
std::string_view menu_edit_paste(const Strings& s) noexcept { return s.menu.edit_paste; }
std::string_view menu_edit_select_all(const Strings& s) noexcept { return s.menu.edit_select_all; }
std::string_view menu_edit_find(const Strings& s) noexcept { return s.menu.edit_find; }
// A menu title and the entries whose names extend it are sibling fields of one record: this reads
// s.menu.insert and the next function reads s.menu.insert_break. Nothing here links the two, so
// which entry sits under which title is decided entirely by the table that holds the functions.
std::string_view menu_insert(const Strings& s) noexcept { return s.menu.insert; }
std::string_view menu_insert_break(const Strings& s) noexcept { return s.menu.insert_break; }
std::string_view menu_insert_page_break(const Strings& s) noexcept { return s.menu.insert_page_break; }
std::string_view menu_insert_line_break(const Strings& s) noexcept { return s.menu.insert_line_break; }
std::string_view menu_insert_horizontal_rule(const Strings& s) noexcept { return s.menu.insert_horizontal_rule; }
std::string_view menu_format(const Strings& s) noexcept { return s.menu.format; }
// All record-keyed accessors have the same signature, so the compiler cannot notice when a body
// reads a neighbour's field or a table row names the wrong function; both would simply show
// another text. When adding one, check that the function name, the section and the field agree.
std::string_view menu_format_character(const Strings& s) noexcept { return s.menu.format_character; }
std::string_view menu_format_bold(const Strings& s) noexcept { return s.menu.format_bold; }
std::string_view menu_format_italic(const Strings& s) noexcept { return s.menu.format_italic; }
std::string_view menu_format_underline(const Strings& s) noexcept { return s.menu.format_underline; }
std::string_view menu_format_strike(const Strings& s) noexcept { return s.menu.format_strike; }
std::string_view menu_format_superscript(const Strings& s) noexcept { return s.menu.format_superscript; }
std::string_view menu_format_subscript(const Strings& s) noexcept { return s.menu.format_subscript; }
std::string_view menu_format_text_color(const Strings& s) noexcept { return s.menu.format_text_color; }
std::string_view menu_format_highlight(const Strings& s) noexcept { return s.menu.format_highlight; }
std::string_view menu_format_size(const Strings& s) noexcept { return s.menu.format_size; }
std::string_view menu_format_larger(const Strings& s) noexcept { return s.menu.format_larger; }
std::string_view menu_format_smaller(const Strings& s) noexcept { return s.menu.format_smaller; }
std::string_view menu_format_paragraph(const Strings& s) noexcept { return s.menu.format_paragraph; }
std::string_view menu_format_para_custom(const Strings& s) noexcept { return s.menu.format_para_custom; }
// The digit belongs to the identifier and is not an argument. No lookup from a level to a text
// exists among these six functions, so code that starts from a heading number has to choose the
// function itself, for instance level 3 with menu_format_heading_3.
std::string_view menu_format_heading_1(const Strings& s) noexcept { return s.menu.format_heading_1; }
std::string_view menu_format_heading_2(const Strings& s) noexcept { return s.menu.format_heading_2; }
std::string_view menu_format_heading_3(const Strings& s) noexcept { return s.menu.format_heading_3; }
std::string_view menu_format_heading_4(const Strings& s) noexcept { return s.menu.format_heading_4; }
std::string_view menu_format_heading_5(const Strings& s) noexcept { return s.menu.format_heading_5; }
std::string_view menu_format_heading_6(const Strings& s) noexcept { return s.menu.format_heading_6; }
std::string_view menu_format_line_single(const Strings& s) noexcept { return s.menu.format_line_single; }
// Returns wording only. The spacing to be applied is neither computed nor returned here, so a row
// that uses this function must carry its numeric value separately, and changing one does not
// change the other.
std::string_view menu_format_line_115(const Strings& s) noexcept { return s.menu.format_line_115; }
std::string_view menu_format_line_125(const Strings& s) noexcept { return s.menu.format_line_125; }
std::string_view menu_format_line_150(const Strings& s) noexcept { return s.menu.format_line_150; }
std::string_view menu_format_line_double(const Strings& s) noexcept { return s.menu.format_line_double; }
std::string_view menu_format_space_before(const Strings& s) noexcept { return s.menu.format_space_before; }
std::string_view menu_format_space_after(const Strings& s) noexcept { return s.menu.format_space_after; }
std::string_view menu_format_apply_defaults(const Strings& s) noexcept { return s.menu.format_apply_defaults; }
std::string_view menu_format_align_left(const Strings& s) noexcept { return s.menu.format_align_left; }
std::string_view menu_format_align_center(const Strings& s) noexcept { return s.menu.format_align_center; }
std::string_view menu_format_align_right(const Strings& s) noexcept { return s.menu.format_align_right; }
std::string_view menu_format_justify(const Strings& s) noexcept { return s.menu.format_justify; }
std::string_view menu_format_list(const Strings& s) noexcept { return s.menu.format_list; }
std::string_view menu_format_list_numbering(const Strings& s) noexcept { return s.menu.format_list_numbering; }
std::string_view menu_format_list_bullets(const Strings& s) noexcept { return s.menu.format_list_bullets; }
std::string_view menu_format_list_checkbox(const Strings& s) noexcept { return s.menu.format_list_checkbox; }
std::string_view menu_format_list_multilevel(const Strings& s) noexcept { return s.menu.format_list_multilevel; }
// Level up and level down differ only in the field they read. The direction of the change is not
// part of the result, so the row's action has to be kept in step with its label by the table that
// pairs them.
std::string_view menu_format_list_level_up(const Strings& s) noexcept { return s.menu.format_list_level_up; }
std::string_view menu_format_list_level_down(const Strings& s) noexcept { return s.menu.format_list_level_down; }
std::string_view menu_view(const Strings& s) noexcept { return s.menu.view; }
std::string_view menu_view_zoom(const Strings& s) noexcept { return s.menu.view_zoom; }
std::string_view menu_view_zoom_in(const Strings& s) noexcept { return s.menu.view_zoom_in; }
std::string_view menu_view_zoom_out(const Strings& s) noexcept { return s.menu.view_zoom_out; }
// The text comes from the record as it stands; the current zoom is not consulted or inserted. The
// label is therefore the same at whatever zoom the view happens to be.
std::string_view menu_view_zoom_100(const Strings& s) noexcept { return s.menu.view_zoom_100; }
std::string_view menu_view_fit_width(const Strings& s) noexcept { return s.menu.view_fit_width; }
std::string_view menu_view_left_pane(const Strings& s) noexcept { return s.menu.view_left_pane; }
std::string_view menu_view_right_pane(const Strings& s) noexcept { return s.menu.view_right_pane; }
std::string_view menu_view_appearance(const Strings& s) noexcept { return s.menu.view_appearance; }
std::string_view menu_view_language(const Strings& s) noexcept { return s.menu.view_language; }
std::string_view menu_view_ruler(const Strings& s) noexcept { return s.menu.view_ruler; }
std::string_view menu_view_dark_paper(const Strings& s) noexcept { return s.menu.view_dark_paper; }
std::string_view menu_view_unit(const Strings& s) noexcept { return s.menu.view_unit; }
// The three unit functions give names to display and do no conversion. Code that compares the
// returned text to find out which unit is chosen would depend on the language of the record, so
// the choice needs an identifier of its own.
std::string_view menu_view_unit_cm(const Strings& s) noexcept { return s.menu.view_unit_cm; }
std::string_view menu_view_unit_inch(const Strings& s) noexcept { return s.menu.view_unit_inch; }
std::string_view menu_view_unit_pt(const Strings& s) noexcept { return s.menu.view_unit_pt; }
std::string_view menu_table(const Strings& s) noexcept { return s.menu.table; }
std::string_view menu_help(const Strings& s) noexcept { return s.menu.help; }
std::string_view menu_help_about(const Strings& s) noexcept { return s.menu.help_about; }
// Document and sheet wording are separate fields with separate functions, here and in the subtitle
// pair below. No argument selects between them, so the caller picks the function that suits its
// application, and passing another record changes the language but not the application.
std::string_view home_app_document(const Strings& s) noexcept { return s.home.app_document; }
std::string_view home_app_sheet(const Strings& s) noexcept { return s.home.app_sheet; }
std::string_view home_subtitle_document(const Strings& s) noexcept { return s.home.subtitle_document; }
std::string_view home_subtitle_sheet(const Strings& s) noexcept { return s.home.subtitle_sheet; }
std::string_view home_tpl_blank(const Strings& s) noexcept { return s.home.tpl_blank; }
std::string_view home_tpl_resume(const Strings& s) noexcept { return s.home.tpl_resume; }
std::string_view home_tpl_report(const Strings& s) noexcept { return s.home.tpl_report; }
std::string_view home_tpl_letter(const Strings& s) noexcept { return s.home.tpl_letter; }
// The sheet version of the blank template has its own field, s.home.tpl_sheet_blank, apart from
// s.home.tpl_blank above. Editing the text of one leaves the other as it was, even if both happen
// to read alike in some language.
std::string_view home_tpl_sheet_blank(const Strings& s) noexcept { return s.home.tpl_sheet_blank; }
std::string_view home_tpl_payroll(const Strings& s) noexcept { return s.home.tpl_payroll; }
std::string_view home_tpl_budget(const Strings& s) noexcept { return s.home.tpl_budget; }
std::string_view home_tpl_gradebook(const Strings& s) noexcept { return s.home.tpl_gradebook; }
std::string_view home_tpl_schedule(const Strings& s) noexcept { return s.home.tpl_schedule; }
std::string_view home_recovered_desc(const Strings& s) noexcept { return s.home.recovered_desc; }
// Like home_recovered_desc, this hands back the stored text unaltered; no file name, time or count
// is filled in. A card that needs such a detail has to add it outside the accessor.
std::string_view home_recovered_desc_sheet(const Strings& s) noexcept { return s.home.recovered_desc_sheet; }
std::string_view home_draft_stem_sheet(const Strings& s) noexcept { return s.home.draft_stem_sheet; }
// Both language names come from the record that was passed in, not from the record of the language
// being named. With the English record, this function and prefs_english both return what that
// record holds, so each record has to supply both names.
std::string_view prefs_vietnamese(const Strings& s) noexcept { return s.prefs.vietnamese; }
std::string_view prefs_english(const Strings& s) noexcept { return s.prefs.english; }
std::string_view prefs_light(const Strings& s) noexcept { return s.prefs.light; }
std::string_view prefs_dark(const Strings& s) noexcept { return s.prefs.dark; }
// Only names the choice. The system's light or dark setting is not queried here, so the label does
// not change when that setting does.
std::string_view prefs_match_system(const Strings& s) noexcept { return s.prefs.match_system; }
// The colour functions return names, not colour values. A palette row has to hold the value to
// paint beside the function, and the two must be kept paired by hand because nothing in the types
// connects them.
std::string_view color_black(const Strings& s) noexcept { return s.color.black; }
std::string_view color_red(const Strings& s) noexcept { return s.color.red; }
std::string_view color_orange(const Strings& s) noexcept { return s.color.orange; }
std::string_view color_yellow(const Strings& s) noexcept { return s.color.yellow; }
std::string_view color_green(const Strings& s) noexcept { return s.color.green; }
std::string_view color_teal(const Strings& s) noexcept { return s.color.teal; }
std::string_view color_blue(const Strings& s) noexcept { return s.color.blue; }
std::string_view color_purple(const Strings& s) noexcept { return s.color.purple; }
std::string_view color_pink(const Strings& s) noexcept { return s.color.pink; }
std::string_view color_white(const Strings& s) noexcept { return s.color.white; }
// Reads a stored field just as the named colours do. It does not build an empty view as a signal,
// so a caller must recognise the no-colour row by something other than the text it gets back.
std::string_view color_none(const Strings& s) noexcept { return s.color.none; }
// These fields live in s.para although related entries, such as the headings, live in s.menu. A
// list that combines both needs nothing special: each function receives the same whole record and
// finds its own section.
std::string_view para_body(const Strings& s) noexcept { return s.para.body; }
std::string_view para_style(const Strings& s) noexcept { return s.para.style; }
std::string_view para_line_spacing(const Strings& s) noexcept { return s.para.line_spacing; }
std::string_view para_indent_increase(const Strings& s) noexcept { return s.para.indent_increase; }
std::string_view para_indent_decrease(const Strings& s) noexcept { return s.para.indent_decrease; }
// The section name comes first even when the key itself begins with menu: this is
// s.update.menu_whats_new, not a field of s.menu. Search under the first part of a function name
// to find the text it reads.
std::string_view update_menu_whats_new(const Strings& s) noexcept { return s.update.menu_whats_new; }
std::string_view update_menu_check(const Strings& s) noexcept { return s.update.menu_check; }
// The table commands are one level deeper than the other sections, since table is a record inside
// cmd. A text placed directly in cmd would not be reached by this path.
std::string_view cmd_table_insert_table(const Strings& s) noexcept { return s.cmd.table.insert_table; }
std::string_view cmd_table_insert_row_above(const Strings& s) noexcept { return s.cmd.table.insert_row_above; }
std::string_view cmd_table_insert_row_below(const Strings& s) noexcept { return s.cmd.table.insert_row_below; }
std::string_view cmd_table_insert_col_left(const Strings& s) noexcept { return s.cmd.table.insert_col_left; }
std::string_view cmd_table_insert_col_right(const Strings& s) noexcept { return s.cmd.table.insert_col_right; }
std::string_view cmd_table_delete_row(const Strings& s) noexcept { return s.cmd.table.delete_row; }
std::string_view cmd_table_delete_col(const Strings& s) noexcept { return s.cmd.table.delete_col; }
std::string_view cmd_table_delete_table(const Strings& s) noexcept { return s.cmd.table.delete_table; }
std::string_view cmd_table_merge_cells(const Strings& s) noexcept { return s.cmd.table.merge_cells; }
std::string_view cmd_table_split_cell(const Strings& s) noexcept { return s.cmd.table.split_cell; }
// Distinct from menu_edit, which reads s.menu.edit. The sheet section has its own title, so a
// change to the shared-looking word has to be made in both fields if both are to show it.
std::string_view sheet_menu_edit(const Strings& s) noexcept { return s.sheet.menu_edit; }
std::string_view sheet_menu_data(const Strings& s) noexcept { return s.sheet.menu_data; }
std::string_view sheet_menu_tools(const Strings& s) noexcept { return s.sheet.menu_tools; }
std::string_view sheet_file_new(const Strings& s) noexcept { return s.sheet.file_new; }
std::string_view sheet_file_print(const Strings& s) noexcept { return s.sheet.file_print; }
std::string_view sheet_view_freeze(const Strings& s) noexcept { return s.sheet.view_freeze; }
std::string_view sheet_view_toolbar(const Strings& s) noexcept { return s.sheet.view_toolbar; }
// The key insert_row_above occurs twice in the record: here under s.sheet and earlier under
// s.cmd.table. The prefix of the function decides which is read, so a sheet menu given
// cmd_table_insert_row_above would compile and display the other section's wording.
std::string_view sheet_insert_row_above(const Strings& s) noexcept { return s.sheet.insert_row_above; }
std::string_view sheet_insert_row_below(const Strings& s) noexcept { return s.sheet.insert_row_below; }
std::string_view sheet_insert_col_left(const Strings& s) noexcept { return s.sheet.insert_col_left; }
std::string_view sheet_insert_col_right(const Strings& s) noexcept { return s.sheet.insert_col_right; }
std::string_view sheet_insert_sheet(const Strings& s) noexcept { return s.sheet.insert_sheet; }
std::string_view sheet_insert_chart(const Strings& s) noexcept { return s.sheet.insert_chart; }
std::string_view sheet_insert_link(const Strings& s) noexcept { return s.sheet.insert_link; }
std::string_view sheet_insert_comment(const Strings& s) noexcept { return s.sheet.insert_comment; }
std::string_view sheet_format_number(const Strings& s) noexcept { return s.sheet.format_number; }
std::string_view sheet_format_align(const Strings& s) noexcept { return s.sheet.format_align; }
std::string_view sheet_format_wrap(const Strings& s) noexcept { return s.sheet.format_wrap; }
std::string_view sheet_format_merge(const Strings& s) noexcept { return s.sheet.format_merge; }
std::string_view sheet_format_clear(const Strings& s) noexcept { return s.sheet.format_clear; }
std::string_view sheet_data_sort_asc(const Strings& s) noexcept { return s.sheet.data_sort_asc; }
std::string_view sheet_data_sort_desc(const Strings& s) noexcept { return s.sheet.data_sort_desc; }
std::string_view sheet_data_filter(const Strings& s) noexcept { return s.sheet.data_filter; }
std::string_view sheet_tools_options(const Strings& s) noexcept { return s.sheet.tools_options; }
// The number entries return the names of formats and do not format anything: they take a record
// and no value. A row therefore needs a separate format setting next to the function.
std::string_view sheet_num_auto(const Strings& s) noexcept { return s.sheet.num_auto; }
std::string_view sheet_num_plain(const Strings& s) noexcept { return s.sheet.num_plain; }
std::string_view sheet_num_number(const Strings& s) noexcept { return s.sheet.num_number; }
std::string_view sheet_num_percent(const Strings& s) noexcept { return s.sheet.num_percent; }
std::string_view sheet_num_scientific(const Strings& s) noexcept { return s.sheet.num_scientific; }
std::string_view sheet_num_currency(const Strings& s) noexcept { return s.sheet.num_currency; }
// The plain, rounded and further currency entries are three independent fields. The rounded name
// is not derived from the plain one, so rewording one has no effect on the others.
std::string_view sheet_num_currency_rounded(const Strings& s) noexcept { return s.sheet.num_currency_rounded; }
std::string_view sheet_num_date(const Strings& s) noexcept { return s.sheet.num_date; }
std::string_view sheet_num_time(const Strings& s) noexcept { return s.sheet.num_time; }
std::string_view sheet_num_datetime(const Strings& s) noexcept { return s.sheet.num_datetime; }
std::string_view sheet_num_more_currency(const Strings& s) noexcept { return s.sheet.num_more_currency; }
std::string_view sheet_num_custom(const Strings& s) noexcept { return s.sheet.num_custom; }

// Here the record is found on each call. For lang 0 the path is table_of(0),
// strings_for(Lang::Vi), then ui.size_step_up. Because nothing is remembered between calls, a
// caller that passes a new byte gets the new language at once. There is no noexcept, so an
// exception from strings_for can reach the caller; adding it would turn that exception into
// std::terminate.
std::string_view ui_size_step_up(std::uint8_t lang) { return table_of(lang).ui.size_step_up; }
std::string_view ui_size_step_down(std::uint8_t lang) { return table_of(lang).ui.size_step_down; }
std::string_view ui_toast_close(std::uint8_t lang) { return table_of(lang).ui.toast_close; }
// Takes the language byte although the other prefs accessors above take a record. The section does
// not tell which kind of argument a function needs; the parameter type does.
std::string_view prefs_theme_install(std::uint8_t lang) { return table_of(lang).prefs.theme_install; }
std::string_view find_tt_expand(std::uint8_t lang) { return table_of(lang).find.tt_expand; }
std::string_view find_tt_case(std::uint8_t lang) { return table_of(lang).find.tt_case; }
std::string_view find_tt_word(std::uint8_t lang) { return table_of(lang).find.tt_word; }
std::string_view find_tt_marks(std::uint8_t lang) { return table_of(lang).find.tt_marks; }
std::string_view find_tt_keep_case(std::uint8_t lang) { return table_of(lang).find.tt_keep_case; }
std::string_view find_tt_replace_all(std::uint8_t lang) { return table_of(lang).find.tt_replace_all; }
std::string_view find_tt_more(std::uint8_t lang) { return table_of(lang).find.tt_more; }
// Replacing one hit and replacing all of them have separate fields, as do the scope texts below.
// The functions receive only a language, so they cannot adapt the text to the number of hits or to
// the current selection.
std::string_view find_tt_replace_hit(std::uint8_t lang) { return table_of(lang).find.tt_replace_hit; }
std::string_view find_tt_exclude_hit(std::uint8_t lang) { return table_of(lang).find.tt_exclude_hit; }
std::string_view find_tt_group(std::uint8_t lang) { return table_of(lang).find.tt_group; }
std::string_view find_tt_scope_all(std::uint8_t lang) { return table_of(lang).find.tt_scope_all; }
std::string_view find_tt_scope_selection(std::uint8_t lang) { return table_of(lang).find.tt_scope_selection; }
std::string_view find_tt_scope_no_hf(std::uint8_t lang) { return table_of(lang).find.tt_scope_no_hf; }
std::string_view sheet_add_sheet(std::uint8_t lang) { return table_of(lang).sheet.add_sheet; }
std::string_view sheet_all_sheets(std::uint8_t lang) { return table_of(lang).sheet.all_sheets; }
std::string_view sheet_tab_menu(std::uint8_t lang) { return table_of(lang).sheet.tab_menu; }
std::string_view sheet_tabs_scroll_prev(std::uint8_t lang) { return table_of(lang).sheet.tabs_scroll_prev; }
std::string_view sheet_tabs_scroll_next(std::uint8_t lang) { return table_of(lang).sheet.tabs_scroll_next; }
// Expand and collapse are two functions because the accessor does not know whether the formula
// area is open. The caller has to look at that state and call the matching one, again after each
// change.
std::string_view sheet_formula_expand(std::uint8_t lang) { return table_of(lang).sheet.formula_expand; }
std::string_view sheet_formula_collapse(std::uint8_t lang) { return table_of(lang).sheet.formula_collapse; }
std::string_view sheet_stats_pick(std::uint8_t lang) { return table_of(lang).sheet.stats_pick; }
std::string_view sheet_inspector_close(std::uint8_t lang) { return table_of(lang).sheet.inspector_close; }
// The chart colours have their own fields in s.sheet and are not aliases of the color section:
// color_teal reads s.color.teal from a given record, while this reads sheet.chart_color_teal for a
// language byte. A renamed colour has to be changed in both places if the two should agree.
std::string_view sheet_chart_color_teal(std::uint8_t lang) { return table_of(lang).sheet.chart_color_teal; }
std::string_view sheet_chart_color_blue(std::uint8_t lang) { return table_of(lang).sheet.chart_color_blue; }
std::string_view sheet_chart_color_orange(std::uint8_t lang) { return table_of(lang).sheet.chart_color_orange; }
std::string_view sheet_chart_color_green(std::uint8_t lang) { return table_of(lang).sheet.chart_color_green; }
std::string_view sheet_chart_color_purple(std::uint8_t lang) { return table_of(lang).sheet.chart_color_purple; }
// clang-format on

}  // namespace label
}  // namespace viewer::i18n

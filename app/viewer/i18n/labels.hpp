/*
 * Declares the text accessors in two families, with a function pointer type for each. A LabelFn
 * suits code that already holds a Strings record and wants many texts from it; a LangLabelFn suits
 * code that carries only a language byte and leaves finding the record to the call. The usual path
 * is that a table stores the pointer, and the code that draws the row later calls it with the
 * record or the byte. The pointer types are not interchangeable, so a table has to settle on one
 * family.
 */
#pragma once
// Label accessors: constant tables (menu rows, colour rows, template cards,
// tooltip descriptors) hold one of these plain functions in place of a text,
// and call it whenever the row is painted, so one table serves both
// languages. Each accessor returns one field, named after its section and
// key (`cmd_table_*` for the nested `table` record of `cmd`). Every accessed
// field is a plain text without placeholders.

#include <cstdint>
#include <string_view>

#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {

// Reads one field of the given record.
using LabelFn = std::string_view (*)(const Strings& strings) noexcept;
// Reads one field of a language's process-wide record: 0 Vietnamese, any
// other byte English. Loads that record on first use.
using LangLabelFn = std::string_view (*)(std::uint8_t lang);

namespace label {

// `menu`
std::string_view menu_file(const Strings& s) noexcept;
// Tables refer to a text by the identifier of a function, so a misspelt or removed name is a
// compile error and not a blank label at run time. The address of a function is also a constant
// expression, which lets such a table be constexpr and free of any initialisation order.
std::string_view menu_file_open(const Strings& s) noexcept;
std::string_view menu_file_save(const Strings& s) noexcept;
std::string_view menu_file_save_as(const Strings& s) noexcept;
std::string_view menu_file_close(const Strings& s) noexcept;
std::string_view menu_file_quit(const Strings& s) noexcept;
std::string_view menu_edit(const Strings& s) noexcept;
// The record arrives by const reference, so the caller needs one in hand before calling, and the
// accessor cannot modify it. To show the same row in another language, pass the other record; the
// table itself stays as it is.
std::string_view menu_edit_undo(const Strings& s) noexcept;
std::string_view menu_edit_redo(const Strings& s) noexcept;
std::string_view menu_edit_cut(const Strings& s) noexcept;
std::string_view menu_edit_copy(const Strings& s) noexcept;
std::string_view menu_edit_paste(const Strings& s) noexcept;
std::string_view menu_edit_select_all(const Strings& s) noexcept;
std::string_view menu_edit_find(const Strings& s) noexcept;
std::string_view menu_insert(const Strings& s) noexcept;
// These are declarations only, with the bodies in labels.cpp. A new accessor needs both halves
// inside namespace label: a declaration without a definition still compiles in a table and fails
// only when the program is linked.
std::string_view menu_insert_break(const Strings& s) noexcept;
std::string_view menu_insert_page_break(const Strings& s) noexcept;
std::string_view menu_insert_line_break(const Strings& s) noexcept;
std::string_view menu_insert_horizontal_rule(const Strings& s) noexcept;
std::string_view menu_format(const Strings& s) noexcept;
// The noexcept must be written on the declaration and on the definition alike. A mismatch is
// ill-formed, and removing it from both would stop the function from converting to LabelFn.
std::string_view menu_format_character(const Strings& s) noexcept;
std::string_view menu_format_bold(const Strings& s) noexcept;
std::string_view menu_format_italic(const Strings& s) noexcept;
std::string_view menu_format_underline(const Strings& s) noexcept;
std::string_view menu_format_strike(const Strings& s) noexcept;
std::string_view menu_format_superscript(const Strings& s) noexcept;
std::string_view menu_format_subscript(const Strings& s) noexcept;
std::string_view menu_format_text_color(const Strings& s) noexcept;
std::string_view menu_format_highlight(const Strings& s) noexcept;
std::string_view menu_format_size(const Strings& s) noexcept;
std::string_view menu_format_larger(const Strings& s) noexcept;
std::string_view menu_format_smaller(const Strings& s) noexcept;
std::string_view menu_format_paragraph(const Strings& s) noexcept;
std::string_view menu_format_para_custom(const Strings& s) noexcept;
// Each level has a function of its own, so a table can list them as constants without a wrapper
// that captures the level. A capturing lambda could not be stored in a LabelFn, since only
// captureless ones convert to a plain function pointer.
std::string_view menu_format_heading_1(const Strings& s) noexcept;
std::string_view menu_format_heading_2(const Strings& s) noexcept;
std::string_view menu_format_heading_3(const Strings& s) noexcept;
std::string_view menu_format_heading_4(const Strings& s) noexcept;
std::string_view menu_format_heading_5(const Strings& s) noexcept;
std::string_view menu_format_heading_6(const Strings& s) noexcept;
std::string_view menu_format_line_single(const Strings& s) noexcept;
std::string_view menu_format_line_115(const Strings& s) noexcept;
std::string_view menu_format_line_125(const Strings& s) noexcept;
std::string_view menu_format_line_150(const Strings& s) noexcept;
std::string_view menu_format_line_double(const Strings& s) noexcept;
std::string_view menu_format_space_before(const Strings& s) noexcept;
std::string_view menu_format_space_after(const Strings& s) noexcept;
std::string_view menu_format_apply_defaults(const Strings& s) noexcept;
std::string_view menu_format_align_left(const Strings& s) noexcept;
std::string_view menu_format_align_center(const Strings& s) noexcept;
std::string_view menu_format_align_right(const Strings& s) noexcept;
std::string_view menu_format_justify(const Strings& s) noexcept;
std::string_view menu_format_list(const Strings& s) noexcept;
std::string_view menu_format_list_numbering(const Strings& s) noexcept;
std::string_view menu_format_list_bullets(const Strings& s) noexcept;
std::string_view menu_format_list_checkbox(const Strings& s) noexcept;
std::string_view menu_format_list_multilevel(const Strings& s) noexcept;
std::string_view menu_format_list_level_up(const Strings& s) noexcept;
std::string_view menu_format_list_level_down(const Strings& s) noexcept;
std::string_view menu_view(const Strings& s) noexcept;
// The order of these declarations carries no meaning. Callers bind to names and not to positions,
// so lines may be moved or inserted without disturbing existing tables; the order of rows on
// screen comes from the table.
std::string_view menu_view_zoom(const Strings& s) noexcept;
std::string_view menu_view_zoom_in(const Strings& s) noexcept;
std::string_view menu_view_zoom_out(const Strings& s) noexcept;
std::string_view menu_view_zoom_100(const Strings& s) noexcept;
std::string_view menu_view_fit_width(const Strings& s) noexcept;
std::string_view menu_view_left_pane(const Strings& s) noexcept;
std::string_view menu_view_right_pane(const Strings& s) noexcept;
std::string_view menu_view_appearance(const Strings& s) noexcept;
std::string_view menu_view_language(const Strings& s) noexcept;
std::string_view menu_view_ruler(const Strings& s) noexcept;
std::string_view menu_view_dark_paper(const Strings& s) noexcept;
std::string_view menu_view_unit(const Strings& s) noexcept;
std::string_view menu_view_unit_cm(const Strings& s) noexcept;
std::string_view menu_view_unit_inch(const Strings& s) noexcept;
std::string_view menu_view_unit_pt(const Strings& s) noexcept;
std::string_view menu_table(const Strings& s) noexcept;
std::string_view menu_help(const Strings& s) noexcept;
std::string_view menu_help_about(const Strings& s) noexcept;
// `home`
std::string_view home_app_document(const Strings& s) noexcept;
// Choosing between document and sheet wording means choosing a different function, not a different
// argument. A card description can therefore hold the right pointer from the start and needs no
// test for the application when it is drawn.
std::string_view home_app_sheet(const Strings& s) noexcept;
std::string_view home_subtitle_document(const Strings& s) noexcept;
std::string_view home_subtitle_sheet(const Strings& s) noexcept;
std::string_view home_tpl_blank(const Strings& s) noexcept;
std::string_view home_tpl_resume(const Strings& s) noexcept;
std::string_view home_tpl_report(const Strings& s) noexcept;
std::string_view home_tpl_letter(const Strings& s) noexcept;
std::string_view home_tpl_sheet_blank(const Strings& s) noexcept;
std::string_view home_tpl_payroll(const Strings& s) noexcept;
std::string_view home_tpl_budget(const Strings& s) noexcept;
std::string_view home_tpl_gradebook(const Strings& s) noexcept;
std::string_view home_tpl_schedule(const Strings& s) noexcept;
std::string_view home_recovered_desc(const Strings& s) noexcept;
std::string_view home_recovered_desc_sheet(const Strings& s) noexcept;
std::string_view home_draft_stem_sheet(const Strings& s) noexcept;
// `prefs`
std::string_view prefs_vietnamese(const Strings& s) noexcept;
// Names a language as worded in the record passed in; it does not select that language. Calling it
// with the Vietnamese record returns that record's text for English.
std::string_view prefs_english(const Strings& s) noexcept;
std::string_view prefs_light(const Strings& s) noexcept;
std::string_view prefs_dark(const Strings& s) noexcept;
std::string_view prefs_match_system(const Strings& s) noexcept;
// `color`
std::string_view color_black(const Strings& s) noexcept;
// These take a record, unlike the sheet_chart_color_* functions further down, which take a
// language byte. The two sets cannot be mixed in one array of pointers even where the colour names
// match.
std::string_view color_red(const Strings& s) noexcept;
std::string_view color_orange(const Strings& s) noexcept;
std::string_view color_yellow(const Strings& s) noexcept;
std::string_view color_green(const Strings& s) noexcept;
std::string_view color_teal(const Strings& s) noexcept;
std::string_view color_blue(const Strings& s) noexcept;
std::string_view color_purple(const Strings& s) noexcept;
std::string_view color_pink(const Strings& s) noexcept;
std::string_view color_white(const Strings& s) noexcept;
std::string_view color_none(const Strings& s) noexcept;
// `para`
std::string_view para_body(const Strings& s) noexcept;
// Returns the label para.style from the record, not the style of some paragraph. No paragraph is
// passed in, so the result depends on the record alone.
std::string_view para_style(const Strings& s) noexcept;
std::string_view para_line_spacing(const Strings& s) noexcept;
std::string_view para_indent_increase(const Strings& s) noexcept;
std::string_view para_indent_decrease(const Strings& s) noexcept;
// `update`
std::string_view update_menu_whats_new(const Strings& s) noexcept;
std::string_view update_menu_check(const Strings& s) noexcept;
// `cmd`
std::string_view cmd_table_insert_table(const Strings& s) noexcept;
// The row and column names here recur with the sheet_ prefix below. Both sets have the LabelFn
// type, so the compiler accepts either in a given table, and choosing the right prefix is up to
// whoever writes the row.
std::string_view cmd_table_insert_row_above(const Strings& s) noexcept;
std::string_view cmd_table_insert_row_below(const Strings& s) noexcept;
std::string_view cmd_table_insert_col_left(const Strings& s) noexcept;
std::string_view cmd_table_insert_col_right(const Strings& s) noexcept;
std::string_view cmd_table_delete_row(const Strings& s) noexcept;
std::string_view cmd_table_delete_col(const Strings& s) noexcept;
std::string_view cmd_table_delete_table(const Strings& s) noexcept;
std::string_view cmd_table_merge_cells(const Strings& s) noexcept;
std::string_view cmd_table_split_cell(const Strings& s) noexcept;
// `sheet`
std::string_view sheet_menu_edit(const Strings& s) noexcept;
std::string_view sheet_menu_data(const Strings& s) noexcept;
std::string_view sheet_menu_tools(const Strings& s) noexcept;
std::string_view sheet_file_new(const Strings& s) noexcept;
// Taking the address of one of these does not read any text. The field is read at the moment of
// the call, so a table built before the language is chosen is still correct afterwards.
std::string_view sheet_file_print(const Strings& s) noexcept;
std::string_view sheet_view_freeze(const Strings& s) noexcept;
std::string_view sheet_view_toolbar(const Strings& s) noexcept;
std::string_view sheet_insert_row_above(const Strings& s) noexcept;
std::string_view sheet_insert_row_below(const Strings& s) noexcept;
std::string_view sheet_insert_col_left(const Strings& s) noexcept;
std::string_view sheet_insert_col_right(const Strings& s) noexcept;
std::string_view sheet_insert_sheet(const Strings& s) noexcept;
std::string_view sheet_insert_chart(const Strings& s) noexcept;
std::string_view sheet_insert_link(const Strings& s) noexcept;
std::string_view sheet_insert_comment(const Strings& s) noexcept;
std::string_view sheet_format_number(const Strings& s) noexcept;
std::string_view sheet_format_align(const Strings& s) noexcept;
std::string_view sheet_format_wrap(const Strings& s) noexcept;
std::string_view sheet_format_merge(const Strings& s) noexcept;
std::string_view sheet_format_clear(const Strings& s) noexcept;
std::string_view sheet_data_sort_asc(const Strings& s) noexcept;
std::string_view sheet_data_sort_desc(const Strings& s) noexcept;
std::string_view sheet_data_filter(const Strings& s) noexcept;
std::string_view sheet_tools_options(const Strings& s) noexcept;
std::string_view sheet_num_auto(const Strings& s) noexcept;
// A label is display text and differs with the record, so it is unsuitable as a stored key for a
// number format. Keep a language-independent identifier in the row and use the function just for
// painting.
std::string_view sheet_num_plain(const Strings& s) noexcept;
std::string_view sheet_num_number(const Strings& s) noexcept;
std::string_view sheet_num_percent(const Strings& s) noexcept;
std::string_view sheet_num_scientific(const Strings& s) noexcept;
std::string_view sheet_num_currency(const Strings& s) noexcept;
std::string_view sheet_num_currency_rounded(const Strings& s) noexcept;
std::string_view sheet_num_date(const Strings& s) noexcept;
std::string_view sheet_num_time(const Strings& s) noexcept;
std::string_view sheet_num_datetime(const Strings& s) noexcept;
std::string_view sheet_num_more_currency(const Strings& s) noexcept;
std::string_view sheet_num_custom(const Strings& s) noexcept;

// Language-keyed accessors.
// `ui`
std::string_view ui_size_step_up(std::uint8_t lang);
// From here on the parameter is a byte, and a wider integer is narrowed on the way in. The value
// 256 becomes 0 and so selects Vietnamese, although it is not zero before the conversion; reduce
// such a value to 0 or 1 before passing it.
std::string_view ui_size_step_down(std::uint8_t lang);
std::string_view ui_toast_close(std::uint8_t lang);
// `prefs`
std::string_view prefs_theme_install(std::uint8_t lang);
// `find`
std::string_view find_tt_expand(std::uint8_t lang);
// These match LangLabelFn, which has no noexcept, so code calling through the pointer must allow
// for an exception from looking up the record. A function that was noexcept would still convert to
// this type, but the reverse does not hold for LabelFn.
std::string_view find_tt_case(std::uint8_t lang);
std::string_view find_tt_word(std::uint8_t lang);
std::string_view find_tt_marks(std::uint8_t lang);
std::string_view find_tt_keep_case(std::uint8_t lang);
std::string_view find_tt_replace_all(std::uint8_t lang);
std::string_view find_tt_more(std::uint8_t lang);
std::string_view find_tt_replace_hit(std::uint8_t lang);
std::string_view find_tt_exclude_hit(std::uint8_t lang);
std::string_view find_tt_group(std::uint8_t lang);
std::string_view find_tt_scope_all(std::uint8_t lang);
// The scope labels take a language and nothing else. Whether a selection exists has to be checked
// by the caller before it offers the row, since the text is returned either way.
std::string_view find_tt_scope_selection(std::uint8_t lang);
std::string_view find_tt_scope_no_hf(std::uint8_t lang);
// `sheet`
std::string_view sheet_add_sheet(std::uint8_t lang);
// The sheet_ prefix covers both families: sheet_insert_sheet above takes a record, whereas this
// takes a language byte. Check the parameter before adding one to a table, as the name alone does
// not show which pointer type fits.
std::string_view sheet_all_sheets(std::uint8_t lang);
std::string_view sheet_tab_menu(std::uint8_t lang);
std::string_view sheet_tabs_scroll_prev(std::uint8_t lang);
std::string_view sheet_tabs_scroll_next(std::uint8_t lang);
std::string_view sheet_formula_expand(std::uint8_t lang);
// A control that toggles needs both this and sheet_formula_expand, and has to pick again whenever
// its state changes. One stored pointer stays tied to one text.
std::string_view sheet_formula_collapse(std::uint8_t lang);
std::string_view sheet_stats_pick(std::uint8_t lang);
std::string_view sheet_inspector_close(std::uint8_t lang);
std::string_view sheet_chart_color_teal(std::uint8_t lang);
// To add a chart colour, supply the field in the sheet record, the declaration here and the
// definition in labels.cpp, then pair the function with its colour value in the table that uses
// it.
std::string_view sheet_chart_color_blue(std::uint8_t lang);
std::string_view sheet_chart_color_orange(std::uint8_t lang);
std::string_view sheet_chart_color_green(std::uint8_t lang);
std::string_view sheet_chart_color_purple(std::uint8_t lang);

}  // namespace label
}  // namespace viewer::i18n

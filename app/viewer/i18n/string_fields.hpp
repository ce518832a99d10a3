#pragma once
// The field lists of every record of the string tables, in declared order
// (the order of the array form and of the search for absent keys). One list
// per record serves the record's declaration, its reader and the tests, so
// the three cannot drift apart. Each list takes two macros: TEXT(key) for a
// text field and PLURAL(key) for a count-dependent `Plural` field.

// clang-format off
// `App`: 7 fields in declared order.
#define VELM_I18N_APP_FIELDS(TEXT, PLURAL) \
  TEXT(app_name) TEXT(empty_title) TEXT(empty_title_sheet) TEXT(doc_title) TEXT(unsaved_mark) \
  TEXT(page) TEXT(sheet_title)

// `FileMsg`: 9 fields in declared order.
#define VELM_I18N_FILE_FIELDS(TEXT, PLURAL) \
  TEXT(drop_hint) TEXT(open_hint) TEXT(open_failed) TEXT(open_failed_hint) TEXT(open_failed_hint_sheet) \
  TEXT(read_only) TEXT(technical_details) TEXT(choose_file_prompt) TEXT(save_as_prompt)

// `SaveMsg`: 5 fields in declared order.
#define VELM_I18N_SAVE_FIELDS(TEXT, PLURAL) \
  TEXT(saved) TEXT(no_change) TEXT(read_only_not_saved) TEXT(failed) TEXT(failed_after_overwrite)

// `EditMsg`: 5 fields in declared order.
#define VELM_I18N_EDIT_FIELDS(TEXT, PLURAL) \
  TEXT(copy_failed) TEXT(clipboard_read_failed) TEXT(op_rejected_selection) TEXT(op_rejected_char) \
  TEXT(paste_truncated)

// `ErrMsg`: 14 fields in declared order; the sheet_ texts name the
// workbook's own kind of file.
#define VELM_I18N_ERR_FIELDS(TEXT, PLURAL) \
  TEXT(cannot_read_file) TEXT(not_a_workbook) TEXT(zip_broken) TEXT(zip_unsupported) \
  TEXT(part_missing) TEXT(too_complex) TEXT(xml_invalid) TEXT(save_refused) TEXT(encrypted) \
  TEXT(sheet_zip_broken) TEXT(sheet_zip_unsupported) TEXT(sheet_too_complex) TEXT(sheet_xml_invalid) \
  TEXT(formula_unreadable)

// `TimeMsg`: 5 fields in declared order.
#define VELM_I18N_TIME_FIELDS(TEXT, PLURAL) \
  TEXT(just_now) PLURAL(minutes_ago) PLURAL(hours_ago) TEXT(yesterday) TEXT(date)

// `Ui`: 27 fields in declared order: 25 texts and two `Plural`s.
#define VELM_I18N_UI_FIELDS(TEXT, PLURAL) \
  TEXT(not_in_this_build) TEXT(ok) TEXT(cancel) TEXT(open) TEXT(remove_from_list) \
  TEXT(file_missing) TEXT(status_page) TEXT(status_read_only) TEXT(status_zoom) \
  TEXT(status_word_count) TEXT(status_word_count_selection) TEXT(no_value) TEXT(ellipsis) \
  TEXT(tooltip_with_shortcut) TEXT(font_search) TEXT(size_placeholder) TEXT(size_step_up) \
  TEXT(size_step_down) TEXT(tooltip_font) TEXT(tooltip_size) TEXT(tooltip_text_color) \
  TEXT(tooltip_highlight) TEXT(open_folder_failed) TEXT(recent_delete_failed_toast) \
  TEXT(toast_close) PLURAL(status_words) PLURAL(status_paragraphs)

// `Menu`: 86 fields in declared order.
#define VELM_I18N_MENU_FIELDS(TEXT, PLURAL) \
  TEXT(file) TEXT(file_open) TEXT(file_save) TEXT(file_save_as) TEXT(file_close) TEXT(file_quit) \
  TEXT(edit) TEXT(edit_undo) TEXT(edit_redo) TEXT(edit_cut) TEXT(edit_copy) TEXT(edit_paste) \
  TEXT(edit_select_all) TEXT(edit_find) TEXT(insert) TEXT(insert_break) TEXT(insert_page_break) \
  TEXT(insert_line_break) TEXT(insert_horizontal_rule) TEXT(format) TEXT(format_character) \
  TEXT(format_bold) TEXT(format_italic) TEXT(format_underline) TEXT(format_strike) \
  TEXT(format_superscript) TEXT(format_subscript) TEXT(format_text_color) TEXT(format_highlight) \
  TEXT(format_size) TEXT(format_larger) TEXT(format_smaller) TEXT(format_paragraph) \
  TEXT(format_para_custom) TEXT(format_heading_1) TEXT(format_heading_2) TEXT(format_heading_3) \
  TEXT(format_heading_4) TEXT(format_heading_5) TEXT(format_heading_6) TEXT(format_line_single) \
  TEXT(format_line_115) TEXT(format_line_125) TEXT(format_line_150) TEXT(format_line_double) \
  TEXT(format_space_before) TEXT(format_space_after) TEXT(format_apply_defaults) \
  TEXT(format_align_left) TEXT(format_align_center) TEXT(format_align_right) TEXT(format_justify) \
  TEXT(format_list) TEXT(format_list_numbering) TEXT(format_list_bullets) \
  TEXT(format_list_checkbox) TEXT(format_list_multilevel) TEXT(format_list_level_up) \
  TEXT(format_list_level_down) TEXT(format_list_none) TEXT(format_list_recent) \
  TEXT(format_list_library) TEXT(view) TEXT(view_zoom) TEXT(view_zoom_in) TEXT(view_zoom_out) \
  TEXT(view_zoom_100) TEXT(view_fit_width) TEXT(view_left_pane) TEXT(view_right_pane) \
  TEXT(view_appearance) TEXT(view_language) TEXT(view_ruler) TEXT(view_dark_paper) TEXT(view_unit) \
  TEXT(view_unit_cm) TEXT(view_unit_inch) TEXT(view_unit_pt) TEXT(table) TEXT(help) \
  TEXT(help_about) TEXT(mac_window) TEXT(mac_hide_app) TEXT(mac_hide_others) TEXT(mac_services) \
  TEXT(mac_quit_app)

// `Sidebar`: 4 fields in declared order.
#define VELM_I18N_SIDEBAR_FIELDS(TEXT, PLURAL) \
  TEXT(right_title) TEXT(coming_soon) TEXT(tab_outline) TEXT(tab_pages)

// `Home`: 42 fields in declared order.
#define VELM_I18N_HOME_FIELDS(TEXT, PLURAL) \
  TEXT(welcome) TEXT(app_document) TEXT(app_sheet) TEXT(subtitle_document) TEXT(subtitle_sheet) \
  TEXT(search) TEXT(search_sheet) TEXT(nav_home) TEXT(nav_new) TEXT(nav_open) TEXT(nav_prefs) \
  TEXT(nav_account) TEXT(nav_feedback) TEXT(new_section) TEXT(tpl_blank) TEXT(tpl_resume) \
  TEXT(tpl_report) TEXT(tpl_letter) TEXT(tpl_sheet_blank) TEXT(tpl_payroll) TEXT(tpl_budget) \
  TEXT(tpl_gradebook) TEXT(tpl_schedule) TEXT(recent) TEXT(col_name) TEXT(col_modified) \
  TEXT(col_size) TEXT(no_recent) TEXT(recovered) TEXT(recovered_desc) TEXT(recovered_desc_sheet) \
  TEXT(draft_stem_sheet) TEXT(recent_pin) TEXT(recent_unpin) TEXT(recent_share) \
  TEXT(recent_open_folder) TEXT(recent_remove) TEXT(recent_delete) TEXT(confirm_delete_title) \
  TEXT(confirm_delete_recent_body) TEXT(confirm_delete_recovered_body) \
  TEXT(confirm_delete_theme_body)

// `Prefs`: 79 fields in declared order.
#define VELM_I18N_PREFS_FIELDS(TEXT, PLURAL) \
  TEXT(title) TEXT(language) TEXT(vietnamese) TEXT(english) TEXT(appearance) TEXT(light) TEXT(dark) \
  TEXT(match_system) TEXT(color_theme) TEXT(theme_missing) TEXT(theme_cli_override) \
  TEXT(theme_install) TEXT(theme_install_prompt) TEXT(theme_installed) TEXT(theme_install_failed) \
  TEXT(theme_derive) TEXT(theme_derive_saved) TEXT(theme_delete) TEXT(theme_delete_disabled) \
  TEXT(theme_deleted) TEXT(theme_delete_failed) TEXT(canvas_texture) TEXT(page) TEXT(paper) \
  TEXT(paper_a4) TEXT(paper_a5) TEXT(paper_a3) TEXT(paper_a2) TEXT(paper_letter) TEXT(orientation) \
  TEXT(portrait) TEXT(landscape) TEXT(margins) TEXT(margin_nd30) TEXT(margin_normal) \
  TEXT(margin_narrow) TEXT(margin_moderate) TEXT(margin_wide) TEXT(text) TEXT(font) TEXT(size) \
  TEXT(paragraph) TEXT(line_spacing) TEXT(first_line) TEXT(first_line_none) TEXT(first_line_on) \
  TEXT(headings) TEXT(heading_font) TEXT(heading_font_word) TEXT(heading_size) \
  TEXT(heading_size_word) TEXT(heading_color) TEXT(heading_color_word) TEXT(heading_as_shared) \
  TEXT(heading_level_label) TEXT(heading_level_short) TEXT(heading_font_level) \
  TEXT(heading_color_level) TEXT(row_value) TEXT(apply_refused) TEXT(renderer_cpu) \
  TEXT(renderer_gpu) TEXT(renderer_cpu_desc) TEXT(renderer_gpu_desc) TEXT(renderer_apply_note) \
  TEXT(renderer_selected_with_info) TEXT(renderer_tooltip_running) TEXT(paper_custom) \
  TEXT(margin_custom) TEXT(page_custom_dims) TEXT(page_custom_title) TEXT(page_custom_margin_top) \
  TEXT(page_custom_margin_bottom) TEXT(page_custom_margin_left) TEXT(page_custom_margin_right) \
  TEXT(page_custom_paper_w) TEXT(page_custom_paper_h) TEXT(page_custom_invalid) \
  TEXT(page_custom_margin_exceeds)

// `Color`: 20 fields in declared order.
#define VELM_I18N_COLOR_FIELDS(TEXT, PLURAL) \
  TEXT(black) TEXT(red) TEXT(orange) TEXT(yellow) TEXT(green) TEXT(teal) TEXT(blue) TEXT(purple) \
  TEXT(pink) TEXT(white) TEXT(grey) TEXT(grey_light) TEXT(lighter) TEXT(darker) TEXT(shade_name) \
  TEXT(none) TEXT(custom) TEXT(more) TEXT(text) TEXT(highlight)

// `Para`: 13 fields in declared order.
#define VELM_I18N_PARA_FIELDS(TEXT, PLURAL) \
  TEXT(body) TEXT(heading_name) TEXT(style) TEXT(line_spacing) TEXT(indent_increase) \
  TEXT(indent_decrease) TEXT(more) TEXT(line_points) TEXT(para_dialog_title) TEXT(para_dialog_line) \
  TEXT(para_dialog_space_before) TEXT(para_dialog_space_after) TEXT(para_dialog_indent)

// `Update`: 19 fields in declared order.
#define VELM_I18N_UPDATE_FIELDS(TEXT, PLURAL) \
  TEXT(checking) TEXT(up_to_date) TEXT(check_failed) TEXT(ready_title) TEXT(install_restart) \
  TEXT(later) TEXT(installing) TEXT(whats_new_title) TEXT(close) TEXT(about_title) \
  TEXT(about_version) TEXT(about_copyright) TEXT(check_now) TEXT(install_failed) \
  TEXT(installed_relaunch_failed) TEXT(install_fallback_mac) TEXT(install_fallback_linux) \
  TEXT(menu_whats_new) TEXT(menu_check)

// `TabsDialog`: 16 fields in declared order.
#define VELM_I18N_TABS_DIALOG_FIELDS(TEXT, PLURAL) \
  TEXT(title) TEXT(empty) TEXT(kind_label) TEXT(leader_label) TEXT(kind_left) TEXT(kind_center) \
  TEXT(kind_right) TEXT(kind_decimal) TEXT(kind_bar) TEXT(leader_none) TEXT(leader_dot) \
  TEXT(leader_hyphen) TEXT(leader_underscore) TEXT(remove) TEXT(ok) PLURAL(more_rows)

// `Find`: 37 fields in declared order: 35 texts and two `Plural`s.
#define VELM_I18N_FIND_FIELDS(TEXT, PLURAL) \
  TEXT(tab) TEXT(placeholder) TEXT(replace_placeholder) TEXT(summary) TEXT(summary_capped) \
  TEXT(none) TEXT(replaced) TEXT(readonly_hf) TEXT(refused_stale) TEXT(refused_char) \
  TEXT(refused_none) TEXT(scope_all) TEXT(scope_selection) TEXT(scope_no_hf) TEXT(advanced_title) \
  TEXT(regex_soon) TEXT(replace_all_label) TEXT(group_page) TEXT(toggle_case) TEXT(toggle_word) \
  TEXT(toggle_marks) TEXT(toggle_keep_case) TEXT(tt_expand) TEXT(tt_case) TEXT(tt_word) \
  TEXT(tt_marks) TEXT(tt_keep_case) TEXT(tt_replace_all) TEXT(tt_more) TEXT(tt_replace_hit) \
  TEXT(tt_exclude_hit) TEXT(tt_group) TEXT(tt_scope_all) TEXT(tt_scope_selection) \
  TEXT(tt_scope_no_hf) PLURAL(results) PLURAL(pages)

// `DialogDemo`: 6 fields in declared order.
#define VELM_I18N_DIALOG_DEMO_FIELDS(TEXT, PLURAL) \
  TEXT(title) TEXT(checkbox_label) TEXT(radio_option_a) TEXT(radio_option_b) TEXT(radio_option_c) \
  TEXT(switch_label)

// `Sheet`: 104 fields in declared order.
#define VELM_I18N_SHEET_FIELDS(TEXT, PLURAL) \
  TEXT(add_sheet) TEXT(all_sheets) TEXT(tab_menu) TEXT(tabs_scroll_prev) TEXT(tabs_scroll_next) \
  TEXT(formula_expand) TEXT(formula_collapse) TEXT(tool_undo) TEXT(tool_redo) TEXT(tool_print) \
  TEXT(tool_zoom) TEXT(tool_currency) TEXT(tool_percent) TEXT(tool_decimal_dec) \
  TEXT(tool_decimal_inc) TEXT(tool_number_format) TEXT(tool_font) TEXT(tool_size_down) \
  TEXT(tool_size) TEXT(tool_size_up) TEXT(tool_bold) TEXT(tool_italic) TEXT(tool_strike) \
  TEXT(tool_text_color) TEXT(tool_fill_color) TEXT(tool_borders) TEXT(tool_merge) TEXT(tool_halign) \
  TEXT(tool_valign) TEXT(tool_wrap) TEXT(tool_rotate) TEXT(tool_link) TEXT(tool_comment) \
  TEXT(tool_chart) TEXT(tool_filter) TEXT(tool_functions) TEXT(tool_hide_toolbar) TEXT(menu_edit) \
  TEXT(menu_data) TEXT(menu_tools) TEXT(file_new) TEXT(file_print) TEXT(view_freeze) \
  TEXT(view_toolbar) TEXT(insert_row_above) TEXT(insert_row_below) TEXT(insert_col_left) \
  TEXT(insert_col_right) TEXT(insert_sheet) TEXT(insert_chart) TEXT(insert_link) \
  TEXT(insert_comment) TEXT(format_number) TEXT(format_align) TEXT(format_wrap) TEXT(format_merge) \
  TEXT(format_clear) TEXT(data_sort_asc) TEXT(data_sort_desc) TEXT(data_filter) TEXT(tools_options) \
  TEXT(num_auto) TEXT(num_plain) TEXT(num_number) TEXT(num_number_example) TEXT(num_percent) \
  TEXT(num_percent_example) TEXT(num_scientific) TEXT(num_scientific_example) TEXT(num_currency) \
  TEXT(num_currency_example) TEXT(num_currency_rounded) TEXT(num_currency_rounded_example) \
  TEXT(num_date) TEXT(num_date_example) TEXT(num_time) TEXT(num_time_example) TEXT(num_datetime) \
  TEXT(num_datetime_example) TEXT(num_more_currency) TEXT(num_custom) TEXT(stats_sum) \
  TEXT(stats_count) TEXT(stats_avg) TEXT(stats_pick) TEXT(chart_object) TEXT(inspector_close) \
  TEXT(inspector_tab_setup) TEXT(inspector_tab_customize) TEXT(chart_group_type) \
  TEXT(chart_type_column) TEXT(chart_data_range) TEXT(chart_group_x_axis) TEXT(chart_aggregate) \
  TEXT(chart_group_series) TEXT(chart_add_series) TEXT(chart_header_row) TEXT(chart_label_col) \
  TEXT(chart_group_colors) TEXT(chart_color_teal) TEXT(chart_color_blue) TEXT(chart_color_orange) \
  TEXT(chart_color_green) TEXT(chart_color_purple)

// `Table`: 24 fields in declared order.
#define VELM_I18N_TABLE_FIELDS(TEXT, PLURAL) \
  TEXT(menu) TEXT(insert_table) TEXT(insert_row_above) TEXT(insert_row_below) TEXT(insert_col_left) \
  TEXT(insert_col_right) TEXT(delete_row) TEXT(delete_col) TEXT(delete_table) TEXT(merge_cells) \
  TEXT(split_cell) TEXT(size_label) TEXT(size_hint) TEXT(status_pos) TEXT(status_pos_no_total) \
  TEXT(refused_not_in_cell) TEXT(refused_merged_cells) TEXT(refused_too_many_cols) \
  TEXT(refused_malformed) TEXT(refused_has_selection) TEXT(refused_adjacent_table) \
  TEXT(refused_mid_paragraph_in_cell) TEXT(refused_invalid_region) TEXT(refused_column_too_narrow)
// `Strings`: the 19 sections in declared order, each as
// SECTION(key, Record, FIELDS) with FIELDS the record's field list; `cmd`
// holds the nested record `Table` and is spelled out by its users as CMD(cmd).
#define VELM_I18N_SECTIONS(SECTION, CMD)                         \
  SECTION(app, App, VELM_I18N_APP_FIELDS)                        \
  SECTION(file, FileMsg, VELM_I18N_FILE_FIELDS)                  \
  SECTION(save, SaveMsg, VELM_I18N_SAVE_FIELDS)                  \
  SECTION(edit, EditMsg, VELM_I18N_EDIT_FIELDS)                  \
  SECTION(err, ErrMsg, VELM_I18N_ERR_FIELDS)                     \
  SECTION(time, TimeMsg, VELM_I18N_TIME_FIELDS)                  \
  SECTION(ui, Ui, VELM_I18N_UI_FIELDS)                           \
  SECTION(menu, Menu, VELM_I18N_MENU_FIELDS)                     \
  SECTION(sidebar, Sidebar, VELM_I18N_SIDEBAR_FIELDS)            \
  SECTION(home, Home, VELM_I18N_HOME_FIELDS)                     \
  SECTION(prefs, Prefs, VELM_I18N_PREFS_FIELDS)                  \
  SECTION(color, Color, VELM_I18N_COLOR_FIELDS)                  \
  SECTION(para, Para, VELM_I18N_PARA_FIELDS)                     \
  SECTION(update, Update, VELM_I18N_UPDATE_FIELDS)               \
  SECTION(tabs_dialog, TabsDialog, VELM_I18N_TABS_DIALOG_FIELDS) \
  CMD(cmd)                                                       \
  SECTION(find, Find, VELM_I18N_FIND_FIELDS)                     \
  SECTION(dialog_demo, DialogDemo, VELM_I18N_DIALOG_DEMO_FIELDS) \
  SECTION(sheet, Sheet, VELM_I18N_SHEET_FIELDS)
// clang-format on

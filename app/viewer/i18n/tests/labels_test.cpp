// Label accessors: each returns the text of the field it is named after, in
// the record or language it is given, without copying.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.hpp"
#include "viewer/i18n/labels.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
namespace {

using testing::pointer_of;
using testing::table_json;

// Pairs an accessor that reads from a given record with the dotted key path of the field it should
// return. The path is the independent side of the check: it finds the expected text in the JSON
// table and the expected address in the record. A row whose accessor returns a neighbouring field
// therefore fails, even though it compiles.
struct RecordLabel {
  const char* path;
  LabelFn read;
};

// The same pairing for accessors that receive a language byte instead of a record. They have to
// find the right record themselves, so they need tests for the byte's meaning and for loading,
// which the other kind does not.
struct LanguageLabel {
  const char* path;
  LangLabelFn read;
};

// clang-format off
const RecordLabel kRecordLabels[] = {
{"menu.file", &label::menu_file},
    {"menu.file_open", &label::menu_file_open},
    {"menu.file_save", &label::menu_file_save},
    {"menu.file_save_as", &label::menu_file_save_as},
    {"menu.file_close", &label::menu_file_close},
    {"menu.file_quit", &label::menu_file_quit},
    {"menu.edit", &label::menu_edit},
    {"menu.edit_undo", &label::menu_edit_undo},
    {"menu.edit_redo", &label::menu_edit_redo},
    {"menu.edit_cut", &label::menu_edit_cut},
    {"menu.edit_copy", &label::menu_edit_copy},
    {"menu.edit_paste", &label::menu_edit_paste},
    {"menu.edit_select_all", &label::menu_edit_select_all},
    {"menu.edit_find", &label::menu_edit_find},
    {"menu.insert", &label::menu_insert},
    {"menu.insert_break", &label::menu_insert_break},
    {"menu.insert_page_break", &label::menu_insert_page_break},
    {"menu.insert_line_break", &label::menu_insert_line_break},
    {"menu.insert_horizontal_rule", &label::menu_insert_horizontal_rule},
    {"menu.format", &label::menu_format},
    {"menu.format_character", &label::menu_format_character},
    {"menu.format_bold", &label::menu_format_bold},
    {"menu.format_italic", &label::menu_format_italic},
    {"menu.format_underline", &label::menu_format_underline},
    {"menu.format_strike", &label::menu_format_strike},
    {"menu.format_superscript", &label::menu_format_superscript},
    {"menu.format_subscript", &label::menu_format_subscript},
    {"menu.format_text_color", &label::menu_format_text_color},
    {"menu.format_highlight", &label::menu_format_highlight},
    {"menu.format_size", &label::menu_format_size},
    {"menu.format_larger", &label::menu_format_larger},
    {"menu.format_smaller", &label::menu_format_smaller},
    {"menu.format_paragraph", &label::menu_format_paragraph},
    {"menu.format_para_custom", &label::menu_format_para_custom},
    {"menu.format_heading_1", &label::menu_format_heading_1},
    {"menu.format_heading_2", &label::menu_format_heading_2},
    {"menu.format_heading_3", &label::menu_format_heading_3},
    {"menu.format_heading_4", &label::menu_format_heading_4},
    {"menu.format_heading_5", &label::menu_format_heading_5},
    {"menu.format_heading_6", &label::menu_format_heading_6},
    {"menu.format_line_single", &label::menu_format_line_single},
    {"menu.format_line_115", &label::menu_format_line_115},
    {"menu.format_line_125", &label::menu_format_line_125},
    {"menu.format_line_150", &label::menu_format_line_150},
    {"menu.format_line_double", &label::menu_format_line_double},
    {"menu.format_space_before", &label::menu_format_space_before},
    {"menu.format_space_after", &label::menu_format_space_after},
    {"menu.format_apply_defaults", &label::menu_format_apply_defaults},
    {"menu.format_align_left", &label::menu_format_align_left},
    {"menu.format_align_center", &label::menu_format_align_center},
    {"menu.format_align_right", &label::menu_format_align_right},
    {"menu.format_justify", &label::menu_format_justify},
    {"menu.format_list", &label::menu_format_list},
    {"menu.format_list_numbering", &label::menu_format_list_numbering},
    {"menu.format_list_bullets", &label::menu_format_list_bullets},
    {"menu.format_list_checkbox", &label::menu_format_list_checkbox},
    {"menu.format_list_multilevel", &label::menu_format_list_multilevel},
    {"menu.format_list_level_up", &label::menu_format_list_level_up},
    {"menu.format_list_level_down", &label::menu_format_list_level_down},
    {"menu.view", &label::menu_view},
    {"menu.view_zoom", &label::menu_view_zoom},
    {"menu.view_zoom_in", &label::menu_view_zoom_in},
    {"menu.view_zoom_out", &label::menu_view_zoom_out},
    {"menu.view_zoom_100", &label::menu_view_zoom_100},
    {"menu.view_fit_width", &label::menu_view_fit_width},
    {"menu.view_left_pane", &label::menu_view_left_pane},
    {"menu.view_right_pane", &label::menu_view_right_pane},
    {"menu.view_appearance", &label::menu_view_appearance},
    {"menu.view_language", &label::menu_view_language},
    {"menu.view_ruler", &label::menu_view_ruler},
    {"menu.view_dark_paper", &label::menu_view_dark_paper},
    {"menu.view_unit", &label::menu_view_unit},
    {"menu.view_unit_cm", &label::menu_view_unit_cm},
    {"menu.view_unit_inch", &label::menu_view_unit_inch},
    {"menu.view_unit_pt", &label::menu_view_unit_pt},
    {"menu.table", &label::menu_table},
    {"menu.help", &label::menu_help},
    {"menu.help_about", &label::menu_help_about},
    {"home.app_document", &label::home_app_document},
    {"home.app_sheet", &label::home_app_sheet},
    {"home.subtitle_document", &label::home_subtitle_document},
    {"home.subtitle_sheet", &label::home_subtitle_sheet},
    {"home.tpl_blank", &label::home_tpl_blank},
    {"home.tpl_resume", &label::home_tpl_resume},
    {"home.tpl_report", &label::home_tpl_report},
    {"home.tpl_letter", &label::home_tpl_letter},
    {"home.tpl_sheet_blank", &label::home_tpl_sheet_blank},
    {"home.tpl_payroll", &label::home_tpl_payroll},
    {"home.tpl_budget", &label::home_tpl_budget},
    {"home.tpl_gradebook", &label::home_tpl_gradebook},
    {"home.tpl_schedule", &label::home_tpl_schedule},
    {"home.recovered_desc", &label::home_recovered_desc},
    {"home.recovered_desc_sheet", &label::home_recovered_desc_sheet},
    {"home.draft_stem_sheet", &label::home_draft_stem_sheet},
    {"prefs.vietnamese", &label::prefs_vietnamese},
    {"prefs.english", &label::prefs_english},
    {"prefs.light", &label::prefs_light},
    {"prefs.dark", &label::prefs_dark},
    {"prefs.match_system", &label::prefs_match_system},
    {"color.black", &label::color_black},
    {"color.red", &label::color_red},
    {"color.orange", &label::color_orange},
    {"color.yellow", &label::color_yellow},
    {"color.green", &label::color_green},
    {"color.teal", &label::color_teal},
    {"color.blue", &label::color_blue},
    {"color.purple", &label::color_purple},
    {"color.pink", &label::color_pink},
    {"color.white", &label::color_white},
    {"color.none", &label::color_none},
    {"para.body", &label::para_body},
    {"para.style", &label::para_style},
    {"para.line_spacing", &label::para_line_spacing},
    {"para.indent_increase", &label::para_indent_increase},
    {"para.indent_decrease", &label::para_indent_decrease},
    {"update.menu_whats_new", &label::update_menu_whats_new},
    {"update.menu_check", &label::update_menu_check},
    {"cmd.table.insert_table", &label::cmd_table_insert_table},
    {"cmd.table.insert_row_above", &label::cmd_table_insert_row_above},
    {"cmd.table.insert_row_below", &label::cmd_table_insert_row_below},
    {"cmd.table.insert_col_left", &label::cmd_table_insert_col_left},
    {"cmd.table.insert_col_right", &label::cmd_table_insert_col_right},
    {"cmd.table.delete_row", &label::cmd_table_delete_row},
    {"cmd.table.delete_col", &label::cmd_table_delete_col},
    {"cmd.table.delete_table", &label::cmd_table_delete_table},
    {"cmd.table.merge_cells", &label::cmd_table_merge_cells},
    {"cmd.table.split_cell", &label::cmd_table_split_cell},
    {"sheet.menu_edit", &label::sheet_menu_edit},
    {"sheet.menu_data", &label::sheet_menu_data},
    {"sheet.menu_tools", &label::sheet_menu_tools},
    {"sheet.file_new", &label::sheet_file_new},
    {"sheet.file_print", &label::sheet_file_print},
    {"sheet.view_freeze", &label::sheet_view_freeze},
    {"sheet.view_toolbar", &label::sheet_view_toolbar},
    {"sheet.insert_row_above", &label::sheet_insert_row_above},
    {"sheet.insert_row_below", &label::sheet_insert_row_below},
    {"sheet.insert_col_left", &label::sheet_insert_col_left},
    {"sheet.insert_col_right", &label::sheet_insert_col_right},
    {"sheet.insert_sheet", &label::sheet_insert_sheet},
    {"sheet.insert_chart", &label::sheet_insert_chart},
    {"sheet.insert_link", &label::sheet_insert_link},
    {"sheet.insert_comment", &label::sheet_insert_comment},
    {"sheet.format_number", &label::sheet_format_number},
    {"sheet.format_align", &label::sheet_format_align},
    {"sheet.format_wrap", &label::sheet_format_wrap},
    {"sheet.format_merge", &label::sheet_format_merge},
    {"sheet.format_clear", &label::sheet_format_clear},
    {"sheet.data_sort_asc", &label::sheet_data_sort_asc},
    {"sheet.data_sort_desc", &label::sheet_data_sort_desc},
    {"sheet.data_filter", &label::sheet_data_filter},
    {"sheet.tools_options", &label::sheet_tools_options},
    {"sheet.num_auto", &label::sheet_num_auto},
    {"sheet.num_plain", &label::sheet_num_plain},
    {"sheet.num_number", &label::sheet_num_number},
    {"sheet.num_percent", &label::sheet_num_percent},
    {"sheet.num_scientific", &label::sheet_num_scientific},
    {"sheet.num_currency", &label::sheet_num_currency},
    {"sheet.num_currency_rounded", &label::sheet_num_currency_rounded},
    {"sheet.num_date", &label::sheet_num_date},
    {"sheet.num_time", &label::sheet_num_time},
    {"sheet.num_datetime", &label::sheet_num_datetime},
    {"sheet.num_more_currency", &label::sheet_num_more_currency},
    {"sheet.num_custom", &label::sheet_num_custom},
};

// An accessor belongs here or in the table above according to its parameter, not its subject:
// "prefs", "sheet" and other groups have rows in both. The function pointer types enforce this,
// since a function taking a record cannot be stored as one taking a byte. A new row also needs the
// count in the first test raised.
const LanguageLabel kLanguageLabels[] = {
    {"ui.size_step_up", &label::ui_size_step_up},
    {"ui.size_step_down", &label::ui_size_step_down},
    {"ui.toast_close", &label::ui_toast_close},
    {"prefs.theme_install", &label::prefs_theme_install},
    {"find.tt_expand", &label::find_tt_expand},
    {"find.tt_case", &label::find_tt_case},
    {"find.tt_word", &label::find_tt_word},
    {"find.tt_marks", &label::find_tt_marks},
    {"find.tt_keep_case", &label::find_tt_keep_case},
    {"find.tt_replace_all", &label::find_tt_replace_all},
    {"find.tt_more", &label::find_tt_more},
    {"find.tt_replace_hit", &label::find_tt_replace_hit},
    {"find.tt_exclude_hit", &label::find_tt_exclude_hit},
    {"find.tt_group", &label::find_tt_group},
    {"find.tt_scope_all", &label::find_tt_scope_all},
    {"find.tt_scope_selection", &label::find_tt_scope_selection},
    {"find.tt_scope_no_hf", &label::find_tt_scope_no_hf},
    {"sheet.add_sheet", &label::sheet_add_sheet},
    {"sheet.all_sheets", &label::sheet_all_sheets},
    {"sheet.tab_menu", &label::sheet_tab_menu},
    {"sheet.tabs_scroll_prev", &label::sheet_tabs_scroll_prev},
    {"sheet.tabs_scroll_next", &label::sheet_tabs_scroll_next},
    {"sheet.formula_expand", &label::sheet_formula_expand},
    {"sheet.formula_collapse", &label::sheet_formula_collapse},
    {"sheet.stats_pick", &label::sheet_stats_pick},
    {"sheet.inspector_close", &label::sheet_inspector_close},
    {"sheet.chart_color_teal", &label::sheet_chart_color_teal},
    {"sheet.chart_color_blue", &label::sheet_chart_color_blue},
    {"sheet.chart_color_orange", &label::sheet_chart_color_orange},
    {"sheet.chart_color_green", &label::sheet_chart_color_green},
    {"sheet.chart_color_purple", &label::sheet_chart_color_purple},
};
// clang-format on

// The address of the record field at a key path.
const std::string* field_at(const Strings& strings, const std::string& path) {
  // A linear search over the fields is enough for a test. What is returned is the pointer held in
  // the entry, not the address of something in the temporary list, so it stays usable after the
  // loop has ended and the list is gone.
  for (const auto& [name, text] : testing::fields_of(strings)) {
    if (name == path) return text;
  }
  // An unknown path gives null, so a misspelt row can be reported by its path instead of crashing
  // the run.
  return nullptr;
}

// Guards the two tables themselves, since the tests below check only the rows they find and would
// still pass if one were removed. The fixed counts make adding or dropping a row a deliberate
// change in two places.
TEST(Labels, MembersAreDistinctAndComplete) {
  EXPECT_EQ(std::size(kRecordLabels), 163u);
  EXPECT_EQ(std::size(kLanguageLabels), 31u);
  std::vector<std::string> paths;
  // The paths of both tables go into one list, so a field listed once in each of them counts as a
  // duplicate too, not only a repeat within one table.
  for (const RecordLabel& l : kRecordLabels) paths.emplace_back(l.path);
  for (const LanguageLabel& l : kLanguageLabels) paths.emplace_back(l.path);
  // Sorting has to come first: adjacent_find compares neighbours only, so two equal paths far
  // apart would be missed. Reaching the end means that no pair was found.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
}

// Each accessor is checked in three ways for both languages: its text against the JSON table, its
// address against the record, and the absence of placeholders. Comparing text alone would not be
// enough, because two fields may hold the same words and an accessor mixed up between them would
// pass.
TEST(Labels, RecordAccessorsReturnTheirFieldUnchanged) {
  for (const Lang lang : {Lang::En, Lang::Vi}) {
    const nlohmann::ordered_json table = table_json(lang);
    const Strings& strings = strings_for(lang);
    for (const RecordLabel& l : kRecordLabels) {
      const std::string_view text = l.read(strings);
      // The expected text is taken from the JSON and not from the record, so a mistake made while
      // loading the record shows up as well. A path missing from the table makes at() throw, which
      // fails the test.
      EXPECT_EQ(text, table.at(pointer_of(l.path)).get<std::string>()) << l.path;
      // A view into the record itself, never a copy.
      const std::string* field = field_at(strings, l.path);
      // This check is fatal because the next line dereferences the pointer. It ends the whole
      // test, so the remaining rows and languages are not checked until the path is put right.
      ASSERT_NE(field, nullptr) << l.path;
      // Equal text does not prove that nothing was copied, but equal addresses do: a copied string
      // has a buffer of its own, even when it is short enough to be stored inside the string
      // object. Callers can hold the view for as long as the record lives.
      EXPECT_EQ(text.data(), field->data()) << l.path;
      // A label accessor takes no arguments to fill in, so a placeholder in one of these texts
      // would reach the user with its braces. A field that needs values has to go through
      // fill_template instead.
      EXPECT_EQ(text.find('{'), std::string_view::npos) << l.path;
    }
  }
}

// The byte is a flag rather than a list of languages: 0 selects Vietnamese and everything else
// English. An accessor that compared with 1 would pass for 0 and 1 but fail for 2 and 255.
TEST(Labels, LanguageAccessorsTreatEveryNonzeroByteAsEnglish) {
  const nlohmann::ordered_json en = table_json(Lang::En);
  const nlohmann::ordered_json vi = table_json(Lang::Vi);
  for (const LanguageLabel& l : kLanguageLabels) {
    // The English text is kept in a variable because three bytes are compared with it; the
    // Vietnamese text is needed once and is read in place.
    const std::string en_text = en.at(pointer_of(l.path)).get<std::string>();
    EXPECT_EQ(l.read(0), vi.at(pointer_of(l.path)).get<std::string>()) << l.path;
    // 1 is the usual value, 2 the first one beyond it and 255 the largest a byte can hold, so both
    // ends of the nonzero range are covered. The list holds ints, and each fits the byte it is
    // converted to.
    for (const std::uint8_t byte : {1, 2, 255}) EXPECT_EQ(l.read(byte), en_text) << l.path;
    // Being given only a byte, the accessor could build its own string or load a second table. The
    // address shows that it returns a view into the same record that strings_en gives everyone
    // else, so the view does not dangle when the call ends.
    EXPECT_EQ(l.read(1).data(), field_at(strings_en(), l.path)->data()) << l.path;
    EXPECT_EQ(l.read(0).data(), field_at(strings_vi(), l.path)->data()) << l.path;
  }
  // These three lines spell out the result in plain words, without the tables: 1 and 7 give the
  // same English label and 0 the Vietnamese one.
  EXPECT_EQ(label::sheet_add_sheet(1), "Add sheet");
  EXPECT_EQ(label::sheet_add_sheet(0), "Thêm trang tính");
  EXPECT_EQ(label::sheet_add_sheet(7), "Add sheet");
}

// The tests above compare accessors with the table and follow along when its wording changes.
// These literals do not: they fix a few texts exactly, including the single "…" character in place
// of three dots, and have to be edited whenever the wording is changed on purpose.
TEST(Labels, GivenExamples) {
  EXPECT_EQ(label::menu_file_open(strings_en()), "Open…");
  EXPECT_EQ(label::menu_file_open(strings_vi()), "Mở…");
  EXPECT_EQ(label::cmd_table_insert_table(strings_en()), "Insert Table…");
  // For an accessor that takes a byte, 0 means Vietnamese and the 1 on the next line means
  // English, whereas the calls above name the language through the record they pass.
  EXPECT_EQ(label::prefs_theme_install(0), "Cài từ file…");
  EXPECT_EQ(label::find_tt_case(1), "Match case — default OFF (case-insensitive)");
}

// A suite of its own: it needs a process that has not read a table yet.
TEST(LabelsFirstUse, LanguageAccessorLoadsTheTableOnFirstUse) {
  // Nothing in this process has touched the English table yet.
  ASSERT_FALSE(strings_loaded(Lang::En));
  // This call has to be the first to touch the table. Calling strings_en or strings_for before it
  // would load the record by another route, and the check after it would no longer say anything
  // about the accessor.
  const std::string_view close = label::ui_toast_close(1);
  EXPECT_TRUE(strings_loaded(Lang::En));
  EXPECT_EQ(close, "Close");
  // The record is fetched only now, once loading has been confirmed. Equal addresses show that the
  // accessor filled the shared record and that the later fetch neither loaded it again nor moved
  // it, so the view obtained first is still valid.
  EXPECT_EQ(close.data(), strings_for(Lang::En).ui.toast_close.data());
  // Only the language asked for is loaded. Reading one label must not bring in the other table, so
  // this check would fail if loading were changed to fill both at once.
  EXPECT_FALSE(strings_loaded(Lang::Vi));
}

}  // namespace
}  // namespace viewer::i18n

// The two embedded tables: they load, agree in shape, hold the texts the
// screens rely on, and every field of the record carries the text of its key.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "support.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {
namespace {

using testing::fields_of;
using testing::pointer_of;
using testing::table_json;

// The per-language loops below run over this array, so a language missing from it is skipped by
// them without any failure.
constexpr Lang kBoth[] = {Lang::En, Lang::Vi};

// Key paths of a table in file order; leaves only.
void collect_paths(const nlohmann::ordered_json& value, const std::string& prefix,
                   std::vector<std::string>& out) {
  for (const auto& [key, child] : value.items()) {
    // The empty prefix marks the top level, so paths start without a dot: "time", then
    // "time.minutes_ago", then "time.minutes_ago.one".
    const std::string path = prefix.empty() ? key : prefix + "." + key;
    if (child.is_object()) {
      collect_paths(child, path, out);
    } else {
      // Whatever is not an object counts as a leaf. An empty object adds no path, because the
      // recursion finds nothing to push.
      out.push_back(path);
    }
  }
}

// One level only, unlike collect_paths. ordered_json keeps the keys as the file has them, which is
// what makes the order checks below meaningful; a plain nlohmann::json would sort them.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> out;
  for (const auto& [key, child] : object.items()) out.push_back(key);
  return out;
}

// The names between braces, as a set, so that order and repeats do not count.
// "{month}/{day}/{year}" and "{day} thg {month}, {year}" both give day, month, year and compare
// equal, which lets a translation reorder its placeholders.
std::set<std::string> placeholders(std::string_view text) {
  std::set<std::string> out;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open + 1);
    // An opening brace without a closing one ends the scan; names found before it are kept.
    if (close == std::string_view::npos) break;
    // The braces themselves are left out: for "{n} pt" open is 0 and close is 2, so one character
    // from position 1 is taken, "n".
    out.insert(std::string(text.substr(open + 1, close - open - 1)));
  }
  return out;
}

// An ICU error counts as not normalized, so a failure to get the normalizer fails the calling test
// instead of passing it. The instance is a shared one owned by ICU and must not be deleted.
bool is_nfc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const bool normalized = nfc->isNormalized(icu::UnicodeString::fromUTF8(text), status);
  return U_SUCCESS(status) && normalized;
}

TEST(Tables, BothEmbeddedTablesLoadAndMatchTheFiles) {
  for (const Lang lang : kBoth) {
    SCOPED_TRACE(static_cast<int>(lang));
    // Byte for byte, so a table edited on disk without being embedded again fails here.
    EXPECT_EQ(embedded_table(lang), testing::read_file(testing::table_path(lang)));
    const auto record = deserialize_strings(embedded_table(lang));
    // The error is formatted only when the assertion fails; on success there is no error to read.
    ASSERT_TRUE(record.has_value()) << display(record.error());
  }
}

// Walks both files into path lists first, then uses the English list to look up each text in both
// languages. Comparing the lists as vectors checks names and order at once.
TEST(Tables, SameKeysInSameOrderAndSamePlaceholders) {
  const nlohmann::ordered_json en = table_json(Lang::En);
  const nlohmann::ordered_json vi = table_json(Lang::Vi);
  std::vector<std::string> en_paths;
  std::vector<std::string> vi_paths;
  collect_paths(en, "", en_paths);
  collect_paths(vi, "", vi_paths);
  EXPECT_EQ(en_paths, vi_paths);
  // Ties the files to the record: a key added to both tables but not to the record's count fails
  // here.
  EXPECT_EQ(en_paths.size(), kStringsTextCount);

  std::size_t templates = 0;
  for (const std::string& path : en_paths) {
    // at() throws for a path that is absent and get() for a value that is not a string, so a key
    // missing from the Vietnamese table ends the test here, after the list comparison above has
    // already reported it.
    const auto en_text = en.at(pointer_of(path)).get<std::string>();
    const auto vi_text = vi.at(pointer_of(path)).get<std::string>();
    EXPECT_EQ(placeholders(en_text), placeholders(vi_text)) << path;
    // Counts texts, not placeholders: "Page {n} of {total}" adds one.
    if (!placeholders(en_text).empty()) ++templates;
  }
  // A pinned total. Adding or removing a text with placeholders means changing this number too.
  EXPECT_EQ(templates, 71u);
}

// Pins the key order of the files themselves, not of the record. Positions are zero-based, so
// inserting a key ahead of a checked one shifts the indices below.
TEST(Tables, TopLevelAndSectionKeyOrders) {
  for (const Lang lang : kBoth) {
    const nlohmann::ordered_json t = table_json(lang);
    EXPECT_EQ(keys_of(t),
              (std::vector<std::string>{"app", "file", "save", "edit", "err", "time", "ui", "menu", "sidebar",
                                        "home", "prefs", "color", "para", "update", "tabs_dialog", "cmd",
                                        "find", "dialog_demo", "sheet"}));
    // Sections whose table order differs from the declared order.
    const auto app = keys_of(t["app"]);
    EXPECT_EQ(app[5], "sheet_title");
    EXPECT_EQ(app[6], "page");
    EXPECT_EQ(keys_of(t["err"]).back(), "not_a_workbook");
    const auto color = keys_of(t["color"]);
    // Everything from the sixteenth key on must be exactly these five, which also fixes the
    // section at 15 + 5 = 20 keys.
    EXPECT_EQ((std::vector<std::string>(color.begin() + 15, color.end())),
              (std::vector<std::string>{"none", "text", "highlight", "custom", "more"}));
    const auto ui = keys_of(t["ui"]);
    EXPECT_EQ(ui[14], "tooltip_font");
    EXPECT_EQ(ui[18], "font_search");
    const auto menu = keys_of(t["menu"]);
    EXPECT_EQ(menu[24], "format_size");
    EXPECT_EQ(menu[65], "mac_quit_app");
    EXPECT_EQ(menu[66], "mac_services");
    EXPECT_EQ(menu[67], "format_strike");
    EXPECT_EQ(menu.back(), "format_apply_defaults");
    const auto find = keys_of(t["find"]);
    EXPECT_EQ(find[14], "regex_soon");
    EXPECT_EQ(find[21], "advanced_title");
    // The section holds a single nested object, which is why its texts have three-part paths such
    // as "cmd.table.size_label".
    EXPECT_EQ(keys_of(t["cmd"]), std::vector<std::string>{"table"});
  }
}

TEST(Tables, TextsAreNfcAndTheFilesAreWrittenPlainly) {
  for (const Lang lang : kBoth) {
    const std::string file = testing::read_file(testing::table_path(lang));
    EXPECT_TRUE(is_nfc(file));
    // The closing brace and exactly one newline end the file; a blank line after it would fail.
    EXPECT_TRUE(file.ends_with("}\n"));
    // read_file opens in binary mode, so carriage returns reach this check untranslated.
    EXPECT_EQ(file.find('\r'), std::string::npos);
    EXPECT_EQ(file.find('\t'), std::string::npos);
    // Only the escaped quotation mark, in the three confirmation bodies.
    std::size_t escapes = 0;
    // Steps by two to pass over the escaped character, so an escaped backslash would be met once,
    // not twice.
    for (std::size_t at = file.find('\\'); at != std::string::npos; at = file.find('\\', at + 2)) {
      EXPECT_EQ(file[at + 1], '"');
      ++escapes;
    }
    // Per file: three bodies with an opening and a closing quotation mark around the name, 3 × 2 =
    // 6.
    EXPECT_EQ(escapes, 6u);
    // The ten characters are the brace, the newline, two spaces and the six of "app": with its
    // quotes and colon. This fixes the indent and rules out a byte order mark at the start.
    EXPECT_EQ(file.substr(0, 10), "{\n  \"app\":");
  }
}

// Compares the loaded record with the parsed file, path by path. fields_of builds each path from
// the member's own name, so a text loaded into the wrong member shows up under that member's path.
TEST(Tables, EveryFieldHoldsTheTextOfItsKey) {
  for (const Lang lang : kBoth) {
    const nlohmann::ordered_json t = table_json(lang);
    const auto record = deserialize_strings(embedded_table(lang));
    ASSERT_TRUE(record.has_value());
    // The list holds pointers into the record, so the record has to outlive it.
    const auto fields = fields_of(*record);
    ASSERT_EQ(fields.size(), kStringsTextCount);
    for (const auto& [path, text] : fields) {
      EXPECT_EQ(*text, t.at(pointer_of(path)).get<std::string>()) << path;
      EXPECT_TRUE(is_nfc(*text)) << path;
    }
  }
}

// The path is written as fields_of spells it; a plural text needs its form at the end, as in
// "find.results.one".
struct SpotCheck {
  const char* path;
  const char* en;
  const char* vi;
};

// Texts the screens and messages depend on, as given for both languages.
constexpr SpotCheck kSpotChecks[] = {
    {"app.doc_title", "Velm Zovuze — {mark}{name} · {page_label} {n}/{total} · {zoom}%",
     "Velm Zovuze — {mark}{name} · {page_label} {n}/{total} · {zoom}%"},
    {"app.unsaved_mark", "•", "•"},
    {"app.page", "page", "trang"},
    {"time.minutes_ago.one", "{n} minute ago", "{n} phút trước"},
    {"time.date", "{month}/{day}/{year}", "{day} thg {month}, {year}"},
    {"save.failed", "NOT saved (the original file is untouched): {detail}",
     "KHÔNG lưu được (file cũ giữ nguyên): {detail}"},
    {"err.not_a_workbook", "This file is not a valid .xlsx spreadsheet.",
     "Tệp này không phải bảng tính .xlsx hợp lệ."},
    {"ui.no_value", "—", "—"},
    {"ui.ellipsis", "…", "…"},
    {"ui.size_step_up", "Increase font size by 0.5 pt", "Tăng cỡ chữ 0,5 điểm"},
    {"ui.status_page", "Page {n} of {total}", "Trang {n}/{total}"},
    {"ui.status_word_count", "{words} · {paragraphs}", "{words} · {paragraphs}"},
    {"ui.status_words.one", "{n} word", "{n} từ"},
    {"ui.status_paragraphs.other", "{n} paragraphs", "{n} đoạn"},
    {"find.summary", "{results} in {pages}", "{results} trong {pages}"},
    {"find.results.one", "{n} result", "{n} kết quả"},
    {"find.pages.other", "{n} pages", "{n} trang"},
    {"menu.file_open", "Open…", "Mở…"},
    {"menu.format_line_115", "1.15", "1,15"},
    {"menu.mac_quit_app", "Quit {name}", "Thoát {name}"},
    {"menu.edit_undo", "Undo", "Hoàn tác"},
    {"menu.format_smaller", "Smaller", "Nhỏ hơn"},
    {"menu.format_list_multilevel", "Multilevel List", "Danh sách nhiều cấp"},
    {"home.tpl_resume", "Résumé", "Sơ yếu lý lịch"},
    {"home.confirm_delete_recent_body", "\"{name}\" will be moved to the Trash.",
     "\"{name}\" sẽ được đưa vào Thùng rác."},
    {"home.confirm_delete_recovered_body", "The draft \"{name}\" will be deleted — this cannot be undone.",
     "Bản nháp \"{name}\" sẽ bị xoá — không lấy lại được."},
    {"prefs.vietnamese", "Tiếng Việt", "Tiếng Việt"},
    {"prefs.margin_moderate", "Moderate (2.54 top/bottom · 1.91 cm left/right)",
     "Vừa (2,54 trên-dưới · 1,91 cm trái-phải)"},
    {"prefs.page_custom_margin_exceeds", "Margins exceed the paper size", "Lề vượt quá khổ giấy"},
    {"color.custom", "Custom: type a hex code {hex}", "Tuỳ chỉnh: gõ mã màu {hex}"},
    {"color.more", "More colours…", "Màu khác…"},
    {"para.line_points", "{n} pt", "{n} pt"},
    {"update.about_copyright", "© 2026 Velm Zovuze", "© 2026 Velm Zovuze"},
    {"update.install_fallback_linux",
     "The install folder needs root — the new build folder was opened ({path}), run: sudo ./install.sh "
     "--system",
     "Thư mục cài cần quyền root — đã mở thư mục bản mới ({path}), chạy: sudo ./install.sh --system"},
    {"tabs_dialog.more_rows.other", "+{n} more tab stops (use ↑/↓)", "+{n} mốc khác (dùng ↑/↓)"},
    {"cmd.table.size_label", "{rows} × {cols}", "{rows} × {cols}"},
    {"cmd.table.refused_adjacent_table", "Can't insert a table here (next to another table)",
     "Không thể chèn bảng ở vị trí này (kề một bảng khác)"},
    {"find.toggle_marks", "ă", "ă"},
    {"find.tt_group", "Collapse/expand this page's result group", "Thu gọn/mở rộng nhóm kết quả trang này"},
    {"dialog_demo.switch_label", "Allow access", "Cho phép truy cập"},
    {"sheet.add_sheet", "Add sheet", "Thêm trang tính"},
    {"sheet.num_datetime_example", "8/29/2026 3:59 PM", "29/08/2026 15:59"},
    {"sheet.chart_color_purple", "Purple", "Tím"},
};

TEST(Tables, SpotChecksOfGivenTexts) {
  const Strings& en = strings_en();
  const Strings& vi = strings_vi();
  // Both lists come from the same field macros and so have the same order, which lets one index
  // serve both languages below.
  const auto en_fields = fields_of(en);
  const auto vi_fields = fields_of(vi);
  for (const SpotCheck& check : kSpotChecks) {
    bool found = false;
    for (std::size_t i = 0; i < en_fields.size(); ++i) {
      // Compares contents, since the left side is a std::string.
      if (en_fields[i].first != check.path) continue;
      found = true;
      EXPECT_EQ(*en_fields[i].second, check.en) << check.path;
      EXPECT_EQ(*vi_fields[i].second, check.vi) << check.path;
    }
    // Without this a misspelled path would match no field, compare nothing and pass.
    EXPECT_TRUE(found) << check.path;
  }
}

// Reads members by name in sections where file order and declared order part. A loader that filled
// the record by position would leave a neighbour's text in these members.
TEST(Tables, RecordFieldsFollowDeclaredOrderWhereTablesDiffer) {
  const Strings& en = strings_en();
  // Declared positions that the tables' key order does not share.
  EXPECT_EQ(en.app.page, "page");
  EXPECT_EQ(en.app.sheet_title, "Velm Sheet — {mark}{name} · {sheet}");
  EXPECT_EQ(en.color.custom, "Custom: type a hex code {hex}");
  EXPECT_EQ(en.color.highlight, "Highlight colour");
  EXPECT_EQ(en.find.advanced_title, "Advanced");
  EXPECT_EQ(en.ui.font_search, "Search fonts…");
  EXPECT_EQ(en.err.not_a_workbook, "This file is not a valid .xlsx spreadsheet.");
  EXPECT_EQ(en.menu.format_strike, "Strikethrough");
}

// The lookups take a zero-based position, and the same position must mean the same item in both
// languages: 2 gives "Avg:" in English and "TB:" in Vietnamese.
TEST(Tables, IndexedRunsPickByPosition) {
  const Strings& en = strings_en();
  const Strings& vi = strings_vi();
  EXPECT_EQ(sheet_tool_label(en.sheet, 0), "Undo");
  EXPECT_EQ(sheet_tool_label(en.sheet, 29), "Hide toolbar");
  EXPECT_EQ(sheet_tool_label(vi.sheet, 13), "In đậm");
  EXPECT_EQ(sheet_stat_label(en.sheet, 2), "Avg:");
  EXPECT_EQ(sheet_stat_label(vi.sheet, 2), "TB:");
  EXPECT_EQ(tab_kind_text(vi.tabs_dialog, 3), "Thập phân");
  EXPECT_EQ(tab_leader_text(en.tabs_dialog, 1), "......");
  // Compared with the field rather than a literal, so this pins which position leads to which
  // field and leaves the wording free to change.
  EXPECT_EQ(find_refusal_text(en.find, 1), en.find.refused_char);
  EXPECT_EQ(find_refusal_text(vi.find, 2), vi.find.refused_none);
}

}  // namespace
}  // namespace viewer::i18n

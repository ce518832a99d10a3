#pragma once
// The user-interface texts of one language: the `Strings` record of 19
// sections, the language type, the process-wide current language and the
// once-per-process loading of the embedded English and Vietnamese tables.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "viewer/i18n/string_fields.hpp"

namespace viewer::i18n {

// The UI language as one byte. Where a language travels as a plain byte,
// 1 means English and 0 Vietnamese.
enum class Lang : std::uint8_t { Vi = 0, En = 1 };

// The process-wide current UI language; `Vi` until first set. Read without a
// lock from any thread; written by start-up and by the language preference.
Lang current_lang() noexcept;
void set_current_lang(Lang lang) noexcept;

// A count-dependent text; both forms are templates with the placeholder {n}.
struct Plural {
  std::string one;
  std::string other;

  friend bool operator==(const Plural&, const Plural&) = default;
};

// `one` only for exactly one in English; every other count, and every
// Vietnamese count, takes `other`.
const std::string& plural_form(const Plural& plural, Lang lang, std::uint64_t count) noexcept;

#define VELM_I18N_DECLARE_TEXT(key) std::string key;
#define VELM_I18N_DECLARE_PLURAL(key) Plural key;
#define VELM_I18N_DECLARE_RECORD(Record, FIELDS)                    \
  struct Record {                                                   \
    FIELDS(VELM_I18N_DECLARE_TEXT, VELM_I18N_DECLARE_PLURAL)        \
    friend bool operator==(const Record&, const Record&) = default; \
  };

// One record per section (field lists in string_fields.hpp).
VELM_I18N_DECLARE_RECORD(App, VELM_I18N_APP_FIELDS)
VELM_I18N_DECLARE_RECORD(FileMsg, VELM_I18N_FILE_FIELDS)
VELM_I18N_DECLARE_RECORD(SaveMsg, VELM_I18N_SAVE_FIELDS)
VELM_I18N_DECLARE_RECORD(EditMsg, VELM_I18N_EDIT_FIELDS)
VELM_I18N_DECLARE_RECORD(ErrMsg, VELM_I18N_ERR_FIELDS)
VELM_I18N_DECLARE_RECORD(TimeMsg, VELM_I18N_TIME_FIELDS)
VELM_I18N_DECLARE_RECORD(Ui, VELM_I18N_UI_FIELDS)
VELM_I18N_DECLARE_RECORD(Menu, VELM_I18N_MENU_FIELDS)
VELM_I18N_DECLARE_RECORD(Sidebar, VELM_I18N_SIDEBAR_FIELDS)
VELM_I18N_DECLARE_RECORD(Home, VELM_I18N_HOME_FIELDS)
VELM_I18N_DECLARE_RECORD(Prefs, VELM_I18N_PREFS_FIELDS)
VELM_I18N_DECLARE_RECORD(Color, VELM_I18N_COLOR_FIELDS)
VELM_I18N_DECLARE_RECORD(Para, VELM_I18N_PARA_FIELDS)
VELM_I18N_DECLARE_RECORD(Update, VELM_I18N_UPDATE_FIELDS)
VELM_I18N_DECLARE_RECORD(TabsDialog, VELM_I18N_TABS_DIALOG_FIELDS)
VELM_I18N_DECLARE_RECORD(Table, VELM_I18N_TABLE_FIELDS)
VELM_I18N_DECLARE_RECORD(Find, VELM_I18N_FIND_FIELDS)
VELM_I18N_DECLARE_RECORD(DialogDemo, VELM_I18N_DIALOG_DEMO_FIELDS)
VELM_I18N_DECLARE_RECORD(Sheet, VELM_I18N_SHEET_FIELDS)

#undef VELM_I18N_DECLARE_RECORD
#undef VELM_I18N_DECLARE_PLURAL
#undef VELM_I18N_DECLARE_TEXT

// The `cmd` section: the table commands' texts.
struct Cmd {
  Table table;
  friend bool operator==(const Cmd&, const Cmd&) = default;
};

// The complete UI text of one language.
struct Strings {
  App app;
  FileMsg file;
  SaveMsg save;
  EditMsg edit;
  ErrMsg err;
  TimeMsg time;
  Ui ui;
  Menu menu;
  Sidebar sidebar;
  Home home;
  Prefs prefs;
  Color color;
  Para para;
  Update update;
  TabsDialog tabs_dialog;
  Cmd cmd;
  Find find;
  DialogDemo dialog_demo;
  Sheet sheet;

  friend bool operator==(const Strings&, const Strings&) = default;
};

// Number of texts in a `Strings`, counting both forms of each `Plural`.
inline constexpr std::size_t kStringsTextCount = 529;

// Why a table did not read: the message of the reading rule (or of the JSON
// syntax) and the line and column, counted in bytes from 1, where reading
// stopped.
struct StringsError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  friend bool operator==(const StringsError&, const StringsError&) = default;
};

// The error as the load failure shows it:
// Error("<message>", line: <line>, column: <column>).
std::string display(const StringsError& error);

// Reads a whole table (UTF-8 JSON) under the strict reading rules.
std::expected<Strings, StringsError> deserialize_strings(std::string_view table);

// Reads a table and stops the program when it does not read, naming the
// table ("<table_name> sai cấu trúc: Error(...)"). The embedded tables go
// through here; so does any table whose failure is a broken invariant.
Strings load_strings_or_stop(std::string_view table, std::string_view table_name);

// The embedded tables, as built into the executable.
std::string_view embedded_table(Lang lang) noexcept;

// Parse the embedded table of one language; they stop the program when it
// does not read. Only the one-time guards call them.
Strings load_strings_vi();
Strings load_strings_en();

// The process-wide record of one language, loaded on first use under a
// one-time guard per language and never changed or released afterwards.
const Strings& strings_vi();
const Strings& strings_en();
const Strings& strings_for(Lang lang);
// The strings of the language the interface shows now.
const Strings& current_strings();

// Whether a language's record has been loaded in this process.
bool strings_loaded(Lang lang) noexcept;

// Access by position to the runs that screens pick by index.
// The spreadsheet toolbar label of slot 30 + k, for k in 0..29.
const std::string& sheet_tool_label(const Sheet& sheet, std::size_t k) noexcept;
// The statistic name by kind: 0 sum, 1 count, 2 average.
const std::string& sheet_stat_label(const Sheet& sheet, std::size_t kind) noexcept;
// Tab-stop kind (left, center, right, decimal, bar) and leader (none, dot,
// hyphen, underscore) texts by position.
const std::string& tab_kind_text(const TabsDialog& tabs, std::size_t kind) noexcept;
const std::string& tab_leader_text(const TabsDialog& tabs, std::size_t leader) noexcept;
// The message of a refused replace-all: 0 stale, 1 bad character, 2 none.
const std::string& find_refusal_text(const Find& find, std::size_t reason) noexcept;

}  // namespace viewer::i18n

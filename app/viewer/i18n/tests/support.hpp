#pragma once
// Helpers shared by the string-table tests: the tables as files, a table
// built section per line so that errors land on a known line, and every
// field of a record with its key path.

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "viewer/i18n/strings.hpp"

namespace viewer::i18n::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string table_path(Lang lang) {
  return std::string(VELM_I18N_TABLE_DIR) + (lang == Lang::En ? "/en.json" : "/vi.json");
}

inline nlohmann::ordered_json table_json(Lang lang) {
  return nlohmann::ordered_json::parse(read_file(table_path(lang)));
}

// Top-level sections as (key, compact JSON value text), in table order.
using Sections = std::vector<std::pair<std::string, std::string>>;

inline Sections sections_of(Lang lang) {
  Sections out;
  const nlohmann::ordered_json table = table_json(lang);
  for (const auto& [key, value] : table.items()) out.emplace_back(key, value.dump());
  return out;
}

// "{", then one `"key": value` per line, then "}": section i stands on line
// i + 2 and its value starts at column 4 + key length + 1.
inline std::string compose(const Sections& sections) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < sections.size(); ++i) {
    out += "\"" + sections[i].first + "\": " + sections[i].second;
    out += i + 1 < sections.size() ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}

inline std::string& section(Sections& sections, std::string_view key) {
  for (auto& [name, value] : sections) {
    if (name == key) return value;
  }
  throw std::runtime_error("no section " + std::string(key));
}

// Every text of a record with its key path ("app.page", "time.minutes_ago.one",
// "cmd.table.menu"), in declared order.
inline std::vector<std::pair<std::string, const std::string*>> fields_of(const Strings& s) {
  std::vector<std::pair<std::string, const std::string*>> out;
#define VELM_TEST_TEXT(key) out.emplace_back(prefix + #key, &record.key);
#define VELM_TEST_PLURAL(key)                              \
  out.emplace_back(prefix + #key ".one", &record.key.one); \
  out.emplace_back(prefix + #key ".other", &record.key.other);
#define VELM_TEST_SECTION(key, Record, FIELDS) \
  {                                            \
    const std::string prefix = #key ".";       \
    const Record& record = s.key;              \
    FIELDS(VELM_TEST_TEXT, VELM_TEST_PLURAL)   \
  }
#define VELM_TEST_CMD(key)                                   \
  {                                                          \
    const std::string prefix = "cmd.table.";                 \
    const Table& record = s.key.table;                       \
    VELM_I18N_TABLE_FIELDS(VELM_TEST_TEXT, VELM_TEST_PLURAL) \
  }
  VELM_I18N_SECTIONS(VELM_TEST_SECTION, VELM_TEST_CMD)
#undef VELM_TEST_CMD
#undef VELM_TEST_SECTION
#undef VELM_TEST_PLURAL
#undef VELM_TEST_TEXT
  return out;
}

// "a.b.c" as a JSON pointer.
inline nlohmann::ordered_json::json_pointer pointer_of(std::string_view path) {
  std::string text = "/";
  for (const char c : path) text += c == '.' ? '/' : c;
  return nlohmann::ordered_json::json_pointer(text);
}

}  // namespace viewer::i18n::testing

/*
 * Hands out the interface texts for English and Vietnamese from two JSON tables linked into the
 * executable. A request goes from current_strings through strings_for to a per-language static,
 * whose first use parses the embedded table and raises that language's loaded flag; a table that
 * does not read ends the program. The current language is a separate atomic byte, so switching it
 * neither loads nor discards a record. The remaining functions choose one text from a record the
 * caller already holds, by count or by position.
 */
#include "viewer/i18n/strings.hpp"

#include <array>
#include <atomic>
#include <cstddef>

#include <fmt/format.h>

#include "velm_base/fatal.hpp"

// The two tables, placed in the executable by the build (velm_embed).
extern "C" const unsigned char velm_i18n_en_json[];
extern "C" const std::size_t velm_i18n_en_json_size;
extern "C" const unsigned char velm_i18n_vi_json[];
extern "C" const std::size_t velm_i18n_vi_json_size;

namespace viewer::i18n {
namespace {

// Relaxed order is enough for its users because the byte publishes no other data; the records are
// published by their own static guards.
std::atomic<std::uint8_t>& current_lang_byte() noexcept {
  static std::atomic<std::uint8_t> byte{static_cast<std::uint8_t>(Lang::Vi)};
  return byte;
}

std::atomic<bool>& loaded_flag(Lang lang) noexcept {
  static std::array<std::atomic<bool>, 2> flags{};
  // Index 1 is English and 0 Vietnamese, matching the values of `Lang`.
  return flags[lang == Lang::En ? 1 : 0];
}

std::string_view table_name(Lang lang) noexcept {
  return lang == Lang::En ? "assets/i18n/en.json" : "assets/i18n/vi.json";
}

Strings load_and_mark(Lang lang) {
  Strings record = lang == Lang::En ? load_strings_en() : load_strings_vi();
  // Reached only after a successful parse, since a failing table stops the program inside the
  // loader. The release store pairs with the acquire load in strings_loaded.
  loaded_flag(lang).store(true, std::memory_order_release);
  return record;
}

// The array of pointers is the caller's local, but the result refers to the string inside the
// record, so it stays valid as long as that record does. With N = 3, index 2 gives the last text
// and index 3 stops the program.
template <std::size_t N>
const std::string& pick(const std::array<const std::string*, N>& run, std::size_t index,
                        std::string_view what) noexcept {
  if (index >= N) velm_base::fatal(fmt::format("{} index out of range: {}", what, index));
  return *run[index];
}

}  // namespace

Lang current_lang() noexcept {
  // A byte other than 1 reads as Vietnamese.
  return current_lang_byte().load(std::memory_order_relaxed) == static_cast<std::uint8_t>(Lang::En)
             ? Lang::En
             : Lang::Vi;
}

void set_current_lang(Lang lang) noexcept {
  current_lang_byte().store(static_cast<std::uint8_t>(lang), std::memory_order_relaxed);
}

const std::string& plural_form(const Plural& plural, Lang lang, std::uint64_t count) noexcept {
  // English 1 takes `one`, while English 0 and Vietnamese 1 take `other`. The placeholder {n} is
  // still unfilled in the result.
  return lang == Lang::En && count == 1 ? plural.one : plural.other;
}

Strings load_strings_or_stop(std::string_view table, std::string_view name) {
  std::expected<Strings, StringsError> record = deserialize_strings(table);
  if (!record) velm_base::fatal(fmt::format("{} sai cấu trúc: {}", name, display(record.error())));
  // `*record` is an lvalue, so without the move the whole record would be copied.
  return std::move(*record);
}

std::string_view embedded_table(Lang lang) noexcept {
  if (lang == Lang::En) {
    // The explicit size bounds the view, so the table needs no terminating zero.
    return {reinterpret_cast<const char*>(velm_i18n_en_json), velm_i18n_en_json_size};
  }
  return {reinterpret_cast<const char*>(velm_i18n_vi_json), velm_i18n_vi_json_size};
}

Strings load_strings_vi() { return load_strings_or_stop(embedded_table(Lang::Vi), table_name(Lang::Vi)); }
Strings load_strings_en() { return load_strings_or_stop(embedded_table(Lang::En), table_name(Lang::En)); }

// Each record lives in a function-local static: its guard is the one-time
// initialisation (concurrent first callers wait for the single parse), and
// later calls cost only the guard's inline completion check.
const Strings& strings_vi() {
  static const Strings record = load_and_mark(Lang::Vi);
  return record;
}

const Strings& strings_en() {
  static const Strings record = load_and_mark(Lang::En);
  return record;
}

const Strings& strings_for(Lang lang) { return lang == Lang::En ? strings_en() : strings_vi(); }

// The reference stays with the language current at the call; after a switch, callers must ask
// again to get the other record.
const Strings& current_strings() { return strings_for(current_lang()); }

// Only reads the flag, so asking never triggers a load.
bool strings_loaded(Lang lang) noexcept { return loaded_flag(lang).load(std::memory_order_acquire); }

const std::string& sheet_tool_label(const Sheet& s, std::size_t k) noexcept {
  // The order is the contract: k = 0 is undo and k = 29 hide-toolbar. Keep the size equal to the
  // number of entries, as a shorter list would leave null pointers at the end that `pick`
  // dereferences.
  const std::array<const std::string*, 30> run{
      &s.tool_undo,          &s.tool_redo,        &s.tool_print,       &s.tool_zoom,
      &s.tool_currency,      &s.tool_percent,     &s.tool_decimal_dec, &s.tool_decimal_inc,
      &s.tool_number_format, &s.tool_font,        &s.tool_size_down,   &s.tool_size,
      &s.tool_size_up,       &s.tool_bold,        &s.tool_italic,      &s.tool_strike,
      &s.tool_text_color,    &s.tool_fill_color,  &s.tool_borders,     &s.tool_merge,
      &s.tool_halign,        &s.tool_valign,      &s.tool_wrap,        &s.tool_rotate,
      &s.tool_link,          &s.tool_comment,     &s.tool_chart,       &s.tool_filter,
      &s.tool_functions,     &s.tool_hide_toolbar};
  return pick(run, k, "sheet toolbar label");
}

const std::string& sheet_stat_label(const Sheet& s, std::size_t kind) noexcept {
  const std::array<const std::string*, 3> run{&s.stats_sum, &s.stats_count, &s.stats_avg};
  return pick(run, kind, "statistic kind");
}

const std::string& tab_kind_text(const TabsDialog& t, std::size_t kind) noexcept {
  const std::array<const std::string*, 5> run{&t.kind_left, &t.kind_center, &t.kind_right, &t.kind_decimal,
                                              &t.kind_bar};
  return pick(run, kind, "tab stop kind");
}

const std::string& tab_leader_text(const TabsDialog& t, std::size_t leader) noexcept {
  const std::array<const std::string*, 4> run{&t.leader_none, &t.leader_dot, &t.leader_hyphen,
                                              &t.leader_underscore};
  return pick(run, leader, "tab leader");
}

const std::string& find_refusal_text(const Find& f, std::size_t reason) noexcept {
  const std::array<const std::string*, 3> run{&f.refused_stale, &f.refused_char, &f.refused_none};
  return pick(run, reason, "replace-all refusal reason");
}

}  // namespace viewer::i18n

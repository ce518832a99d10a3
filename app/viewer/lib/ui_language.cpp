/*
 * Decides between English and Vietnamese from the environment, the saved settings and the locale
 * variables, and stores the answer for the whole process. `fix_ui_language` gathers the sources
 * and hands them to `choose_ui_language`, which reads nothing but its arguments and so can be
 * exercised without touching the environment. Of the locale list, only the first entry takes part
 * in the choice.
 */
#include "viewer/lib/ui_language.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <dozu_du/palette.hpp>

#include "velm_base/ascii.hpp"
#include "velm_base/env_switch.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"
#include "viewer/settings/settings.hpp"

namespace viewer::lib {

namespace {

// A variable's value when it is set and valid UTF-8.
std::optional<std::string> utf8_text(const char* value) {
  // `getenv` gives null for an unset variable, and a string must not be built from null.
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  if (!velm_base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

// "vi_VN.UTF-8" becomes "vi-VN". With neither mark present the search gives npos and `substr`
// keeps the whole entry.
std::string locale_entry(std::string_view entry) {
  const std::size_t cut = entry.find_first_of(".@");
  std::string out(entry.substr(0, cut));
  std::ranges::replace(out, '_', '-');
  return out;
}

// Everything but English maps to Vietnamese.
i18n::Lang from_code(dozu_du::UiLang lang) {
  return lang == dozu_du::UiLang::En ? i18n::Lang::En : i18n::Lang::Vi;
}

}  // namespace

std::vector<std::string> preferred_locales() {
  std::vector<std::string> out;
  const auto add = [&](std::string_view entry) {
    std::string locale = locale_entry(entry);
    // Repeats are looked for after normalising, so "vi_VN.UTF-8" and "vi_VN" count once, at the
    // earlier position.
    if (std::ranges::find(out, locale) == out.end()) out.push_back(std::move(locale));
  };
  // Only a wholly empty variable is passed over. "vi::en" yields "vi", "" and "en", and a leading
  // ":" puts the empty entry first.
  if (const auto language = utf8_text(std::getenv("LANGUAGE")); language && !language->empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t colon = language->find(':', start);
      add(std::string_view(*language).substr(start,
                                             colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const auto value = utf8_text(std::getenv(name)); value && !value->empty()) add(*value);
  }
  return out;
}

i18n::Lang choose_ui_language(const std::optional<std::string>& velm_lang,
                              const std::optional<std::string>& settings_lang,
                              const std::optional<std::string>& first_locale) {
  if (velm_lang) {
    // A code that does not parse is no answer: the choice falls through to the next source.
    if (const auto lang = dozu_du::parse_lang_code(*velm_lang)) return from_code(*lang);
  }
  if (settings_lang) {
    if (const auto lang = dozu_du::parse_lang_code(*settings_lang)) return from_code(*lang);
  }
  if (first_locale) {
    // Lowering and trimming come first, so " VI-vn" counts as Vietnamese, while a locale of "C"
    // gives English.
    const std::string text = velm_base::ascii_lowered(velm_base::trim_unicode_white_space(*first_locale));
    if (text.empty() || text.starts_with("vi")) return i18n::Lang::Vi;
    return i18n::Lang::En;
  }
  return i18n::Lang::Vi;
}

void fix_ui_language() {
  const auto velm_lang = utf8_text(velm_base::env_switch_value(velm_base::EnvSwitch::Language));
  const settings::Settings saved = settings::load_ui_settings();
  const std::vector<std::string> locales = preferred_locales();
  const std::optional<std::string> first = locales.empty() ? std::nullopt : std::optional(locales.front());
  i18n::set_current_lang(choose_ui_language(velm_lang, saved.lang, first));
}

}  // namespace viewer::lib

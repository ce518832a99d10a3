#pragma once
// The user-interface language of the process, fixed once at start-up from
// `VELM_LANG`, the saved settings and the user's preferred locales.

#include <optional>
#include <string>
#include <vector>

#include "viewer/i18n/strings.hpp"

namespace viewer::lib {

// The user's locales: `LANGUAGE` split at ":" (empty entries count), then
// `LC_ALL`, `LC_MESSAGES` and `LANG`; each cut at "." or "@", "_" made "-",
// repeats dropped.
std::vector<std::string> preferred_locales();

// The language from the three sources, first that applies: `VELM_LANG`,
// the settings' `lang`, the first locale (empty or "vi..." Vietnamese, else
// English), else Vietnamese.
i18n::Lang choose_ui_language(const std::optional<std::string>& velm_lang,
                              const std::optional<std::string>& settings_lang,
                              const std::optional<std::string>& first_locale);

// Reads the three sources and sets the process-wide language.
void fix_ui_language();

}  // namespace viewer::lib

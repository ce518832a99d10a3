#include "velm_style/settings.hpp"

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_wml/settings_part.hpp>
#include <velm_xmltree/tree.hpp>

namespace velm_style {

namespace xt = velm_xmltree;

namespace {

// The parsed part with a root element, or none (with one diagnostic line for
// bytes that are present but unusable).
std::optional<xt::XmlTree> parse_settings(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  auto tree = xt::parse_xml(std::string(bytes));
  if (!tree) {
    velm_base::diag_line(fmt::format("settings part unreadable, defaults used: {}", display(tree.error())));
    return std::nullopt;
  }
  if (!tree->root) {
    velm_base::diag_line("settings part has no root element, defaults used");
    return std::nullopt;
  }
  return std::move(*tree);
}

// The part's values as the model read them; none when the part gives no
// tree to read.
std::optional<velm_wml::WmlSettings> settings_of(std::string_view bytes) {
  const auto tree = parse_settings(bytes);
  if (!tree) return std::nullopt;
  return velm_wml::read_settings_part(*tree, *tree->root);
}

}  // namespace

SettingsValues settings_values_from_model(const velm_wml::WmlSettings& settings) {
  SettingsValues values;
  values.theme_font_lang = settings.theme_font_lang;
  if (settings.default_tab_stop) {
    // The model took only a number that reads and is above zero.
    values.default_tab_stop = static_cast<float>(settings.default_tab_stop->bare_number().value_or(0.0));
  }
  values.compatibility_mode = settings.compatibility_mode;
  return values;
}

std::optional<std::string> read_theme_font_lang(std::string_view bytes) {
  const auto settings = settings_of(bytes);
  return settings ? settings->theme_font_lang : std::nullopt;
}

float read_default_tab_stop(std::string_view bytes) { return read_settings_values(bytes).default_tab_stop; }

std::optional<std::uint32_t> read_compatibility_mode(std::string_view bytes) {
  const auto settings = settings_of(bytes);
  return settings ? settings->compatibility_mode : std::nullopt;
}

SettingsValues read_settings_values(std::string_view bytes) {
  const auto settings = settings_of(bytes);
  return settings ? settings_values_from_model(*settings) : SettingsValues{};
}

}  // namespace velm_style

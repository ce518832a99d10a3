// deps: velm-style velm-numbering
// Reads arbitrary bytes as a styles part, a settings part, a font table and
// a numbering part, then resolves every style and labels every list level:
// nothing may crash, no font entry may be unnamed, no style chain may hold a
// style twice, and a cached run style must equal a fresh resolution.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "velm_numbering/format.hpp"
#include "velm_numbering/state.hpp"
#include "velm_style/font_table.hpp"
#include "velm_style/resolve.hpp"
#include "velm_style/settings.hpp"
#include "velm_style/style_sheet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto settings_model = velm_wml::read_settings_text(bytes);
  const auto settings =
      settings_model ? velm_style::settings_values_from_model(*settings_model) : velm_style::SettingsValues{};
  if (!(settings.default_tab_stop > 0.0f)) std::abort();
  for (const auto& font : velm_wml::read_font_table_text(bytes).fonts) {
    if (font.name.empty()) std::abort();
  }

  const auto sheet = velm_style::parse_styles(bytes, std::nullopt, settings.theme_font_lang);
  for (const auto& [id, style] : sheet.styles) {
    const auto chain = velm_style::style_chain(sheet, id);
    const std::unordered_set<const velm_style::StyleDef*> distinct(chain.begin(), chain.end());
    if (distinct.size() != chain.size() || chain.empty() || chain.back() != &style) std::abort();
    const auto resolved = velm_style::resolve_ppr(sheet, id, nullptr, &style.ppr);
    for (std::size_t i = 1; i < resolved.tabs.size(); ++i) {
      if (resolved.tabs[i].pos < resolved.tabs[i - 1].pos) std::abort();
    }
    const auto first = velm_style::resolve_style(sheet, id, id);
    if (!(velm_style::resolve_style(sheet, id, id) == first)) std::abort();
  }

  const auto views = velm_numbering::read_numbering_views(bytes);
  velm_numbering::ListCounters counters;
  for (const auto& [num_id, levels] : views.defs) {
    for (std::uint8_t ilvl = 0; ilvl < velm_numbering::kListLevels; ++ilvl) {
      const auto values = velm_numbering::advance_list_counter(counters, views.defs, num_id, ilvl);
      const auto text = velm_numbering::render_level_text(views.defs, num_id, ilvl, values);
      if (text.has_value() != levels[ilvl].has_value()) std::abort();
      if (text) velm_numbering::map_symbol_bullets(text->text);
    }
  }
  return 0;
}

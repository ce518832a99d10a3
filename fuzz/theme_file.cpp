// deps: dozu-du
// Reads arbitrary bytes as a theme file. A file that reads must build a
// family, and that family written out as a theme file must read back with the
// same name and colours and without warnings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dozu_du/theme_derive.hpp"
#include "dozu_du/theme_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (dozu_du::utf8_fault_text(text)) return 0;
  const auto parsed = dozu_du::parse_theme_file(text);
  if (!parsed) return 0;
  const dozu_du::ThemePair pair = dozu_du::build_theme_family(*parsed);
  const std::string written = dozu_du::theme_family_text(parsed->name, pair.light.colors, pair.dark.colors);
  const auto again = dozu_du::parse_theme_file(written);
  if (!again || again->name != parsed->name || again->themes.size() != 2) std::abort();
  const dozu_du::ThemePair reread = dozu_du::build_theme_family(*again);
  if (!reread.warnings.empty() || reread.light.colors != pair.light.colors ||
      reread.dark.colors != pair.dark.colors) {
    std::abort();
  }
  return 0;
}

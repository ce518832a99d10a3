#pragma once
// The values of the document settings part the program uses, read once
// where the part enters the model. Elements are found by local name,
// whatever the prefix; what is missing or does not read is left unset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <velm_wml/props.hpp>

namespace velm_wml {

struct WmlSettings {
  // `val` of the first `themeFontLang` among the root's children ("vi-VN").
  std::optional<std::string> theme_font_lang;
  // `val` of the first `defaultTabStop` among the root's children whose
  // value is a number above 0 (as a 32-bit float); none when no child has one.
  std::optional<WmlMeasure> default_tab_stop;
  // `val` of the first `compatSetting` named "compatibilityMode", depth
  // first in document order, whose value reads as an unsigned 32-bit number.
  std::optional<std::uint32_t> compatibility_mode;
  friend bool operator==(const WmlSettings&, const WmlSettings&) = default;
};

// The settings below `root`, the part's root element.
WmlSettings read_settings_part(const XmlTree& tree, NodeId root);

// The settings part read once where the package is loaded. None for empty
// bytes, for bytes that do not parse and for a part without a root element;
// each of the last two says so in one line on the diagnostic channel.
std::optional<WmlSettings> read_settings_text(std::string_view bytes);

}  // namespace velm_wml

#pragma once
// Helpers shared by the modules of the library, not part of its interface.

#include <optional>
#include <string>
#include <string_view>

namespace velm_xmltree::detail {

// `unescape_text` of a raw value, or the raw value with invalid UTF-8
// replaced when it does not decode.
std::string decode_value_lossy(std::string_view raw);

// The qualified name of a start-tag text, read without copying; none when
// the text does not begin with a start or empty-element tag.
std::optional<std::string_view> start_tag_name(std::string_view tag_text);

}  // namespace velm_xmltree::detail

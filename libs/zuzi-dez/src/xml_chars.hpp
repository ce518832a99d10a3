#pragma once
// Cell texts and formulas meet XML here: escaped through the tree library's
// escaping, a character XML cannot carry becoming the workbook's error.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "velm_xmltree/escape.hpp"
#include "zuzi_dez/errors.hpp"

namespace zuzi_dez {

// The character an escaping error names; bytes that are not UTF-8 are
// reported as U+FFFD.
inline char32_t reported_char(const velm_xmltree::EscapeError& error) noexcept {
  return error.invalid_utf8 ? U'\uFFFD' : error.scalar;
}

// Appends `text` escaped for element content, or fails naming `what`.
inline std::expected<void, WorkbookError> append_escaped_text(std::string& out, std::string_view text,
                                                              std::string_view what) {
  if (auto ok = velm_xmltree::escape_text(text, out); !ok)
    return std::unexpected(WorkbookError::BadXmlChar{what, reported_char(ok.error())});
  return {};
}

// Appends `text` escaped for a double-quoted attribute value.
inline std::expected<void, WorkbookError> append_escaped_attr(std::string& out, std::string_view text,
                                                              std::string_view what) {
  if (auto ok = velm_xmltree::escape_attr(text, out); !ok)
    return std::unexpected(WorkbookError::BadXmlChar{what, reported_char(ok.error())});
  return {};
}

// The first character of `text` XML cannot carry, or none.
inline std::optional<char32_t> first_bad_xml_char(std::string_view text) {
  if (const auto bad = velm_xmltree::find_non_xml_char(text)) return reported_char(*bad);
  return std::nullopt;
}

}  // namespace zuzi_dez

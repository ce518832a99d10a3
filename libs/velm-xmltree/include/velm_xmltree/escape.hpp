#pragma once
// Escaping text for XML and the characters XML cannot carry: the one place
// every writer of markup (tree, packages, documents, workbooks) takes them
// from.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velm_xmltree {

// True for the characters XML 1.0 documents may contain.
constexpr bool is_xml_char(char32_t c) noexcept {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// A character that XML 1.0 cannot carry in any form (U+0000-U+0008, U+000B,
// U+000C, U+000E-U+001F, U+FFFE, U+FFFF), or bytes that are not UTF-8.
struct EscapeError {
  std::size_t offset = 0;     // byte offset in the escaped text
  char32_t scalar = 0;        // the character, or the first bad byte
  bool invalid_utf8 = false;  // the bytes at `offset` are not UTF-8
  friend bool operator==(const EscapeError&, const EscapeError&) = default;
};
// "character XML cannot carry: U+0001 at 3" or "invalid UTF-8 at 3".
std::string display(const EscapeError& error);

// The first character of `text` that XML cannot carry, or the first bytes
// that are not UTF-8; none when the whole text can be written.
std::optional<EscapeError> find_non_xml_char(std::string_view text) noexcept;

// Appends `text` escaped for an attribute value between double quotes: "&",
// "<", ">" and '"' become references; tab, line feed and carriage return
// become character references so that attribute-value normalisation cannot
// turn them into spaces. Nothing is appended on error.
[[nodiscard]] std::expected<void, EscapeError> escape_attr(std::string_view text, std::string& out);

// Appends `text` escaped for element content: "&", "<" and ">" become
// references and a carriage return becomes "&#13;" (a bare one would read
// back as a line feed). Nothing is appended on error.
[[nodiscard]] std::expected<void, EscapeError> escape_text(std::string_view text, std::string& out);

// The same escapes for writers that must not fail: every character XML
// cannot carry, and every byte that is not UTF-8, becomes U+FFFD.
void escape_attr_replacing(std::string_view text, std::string& out);
void escape_text_replacing(std::string_view text, std::string& out);

}  // namespace velm_xmltree

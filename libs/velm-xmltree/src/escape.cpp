// Escaping text for XML and finding what XML cannot carry.

#include "velm_xmltree/escape.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "velm_base/utf8.hpp"

namespace velm_xmltree {

std::string display(const EscapeError& error) {
  if (error.invalid_utf8) return fmt::format("invalid UTF-8 at {}", error.offset);
  return fmt::format("character XML cannot carry: U+{:04X} at {}", static_cast<std::uint32_t>(error.scalar),
                     error.offset);
}

std::optional<EscapeError> find_non_xml_char(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (!is_xml_char(byte)) return EscapeError{i, byte, false};
      ++i;
      continue;
    }
    const auto decoded = velm_base::decode_utf8_at(text, i);
    if (!decoded) return EscapeError{i, byte, true};
    if (!is_xml_char(decoded->value)) return EscapeError{i, decoded->value, false};
    i += decoded->length;
  }
  return std::nullopt;
}

namespace {

// Escapes with `reference(byte)` giving the replacement of an ASCII byte
// (empty to copy it); checks every character on the way.
template <typename Reference>
std::expected<void, EscapeError> escape_into(std::string_view text, std::string& out, Reference reference) {
  const std::size_t original = out.size();
  out.reserve(out.size() + text.size());
  std::size_t copied = 0;  // text[copied, i) is still to be appended
  std::size_t i = 0;
  const auto refuse = [&](EscapeError error) -> std::expected<void, EscapeError> {
    out.resize(original);
    return std::unexpected(error);
  };
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const auto decoded = velm_base::decode_utf8_at(text, i);
      if (!decoded) return refuse(EscapeError{i, byte, true});
      if (!is_xml_char(decoded->value)) return refuse(EscapeError{i, decoded->value, false});
      i += decoded->length;
      continue;
    }
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
      return refuse(EscapeError{i, byte, false});
    const std::string_view replacement = reference(byte);
    if (!replacement.empty()) {
      out.append(text.substr(copied, i - copied));
      out.append(replacement);
      copied = i + 1;
    }
    ++i;
  }
  out.append(text.substr(copied));
  return {};
}

}  // namespace

namespace {

// The reference an ASCII byte becomes, or empty to copy it. Attribute values
// also escape the double quote, and tab and line feed, which attribute-value
// normalisation would turn into spaces.
template <bool kAttribute>
std::string_view reference_for(unsigned char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      return "&#13;";
    case '"':
      return kAttribute ? "&quot;" : "";
    case '\t':
      return kAttribute ? "&#9;" : "";
    case '\n':
      return kAttribute ? "&#10;" : "";
    default:
      return {};
  }
}

}  // namespace

std::expected<void, EscapeError> escape_attr(std::string_view text, std::string& out) {
  return escape_into(text, out, reference_for<true>);
}

std::expected<void, EscapeError> escape_text(std::string_view text, std::string& out) {
  return escape_into(text, out, reference_for<false>);
}

namespace {

// `text` with every character XML cannot carry, and every byte that is not
// UTF-8, replaced by U+FFFD.
std::string replaced_non_xml(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto scalar = velm_base::decode_utf8_at(text, offset);
    if (scalar && is_xml_char(scalar->value)) {
      clean.append(text.substr(offset, scalar->length));
      offset += scalar->length;
    } else {
      velm_base::append_utf8(clean, U'\uFFFD');
      offset += scalar ? scalar->length : 1;
    }
  }
  return clean;
}

}  // namespace

void escape_attr_replacing(std::string_view text, std::string& out) {
  if (escape_attr(text, out)) return;
  (void)escape_attr(replaced_non_xml(text), out);
}

void escape_text_replacing(std::string_view text, std::string& out) {
  if (escape_text(text, out)) return;
  (void)escape_text(replaced_non_xml(text), out);
}

}  // namespace velm_xmltree

// Escaping text for XML and finding what XML cannot carry.

#include "velm_xmltree/escape.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "velm_base/byte_word.hpp"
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

// What the escaper does with a byte. Most text is plain ASCII, skipped eight
// bytes at a time; a table lookup decides for the bytes around the rare ones.
enum class ByteAction : std::uint8_t {
  Copy,       // appended as it stands
  Reference,  // becomes a character or entity reference
  Refuse,     // a control character XML cannot carry
  Decode,     // the first byte of a multi-byte (or broken) UTF-8 sequence
};

struct EscapeTable {
  std::array<ByteAction, 256> action{};
  std::array<std::string_view, 128> reference{};
};

// Attribute values also escape the double quote, and tab and line feed,
// which attribute-value normalisation would turn into spaces.
constexpr EscapeTable make_escape_table(bool attribute) {
  EscapeTable table;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (byte >= 0x80) {
      table.action[byte] = ByteAction::Decode;
    } else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      table.action[byte] = ByteAction::Refuse;
    }
  }
  const auto reference = [&](unsigned char byte, std::string_view text) {
    table.action[byte] = ByteAction::Reference;
    table.reference[byte] = text;
  };
  reference('&', "&amp;");
  reference('<', "&lt;");
  reference('>', "&gt;");
  reference('\r', "&#13;");
  if (attribute) {
    reference('"', "&quot;");
    reference('\t', "&#9;");
    reference('\n', "&#10;");
  }
  return table;
}

constexpr EscapeTable kAttributeTable = make_escape_table(true);
constexpr EscapeTable kTextTable = make_escape_table(false);

using velm_base::kByteHighBits;
using velm_base::kByteOnes;

// Whether any byte of `word` equals `byte`.
constexpr bool has_byte(std::uint64_t word, unsigned char byte) {
  return velm_base::bytes_equal(word, byte) != 0;
}

// Whether eight bytes are all copied as they stand: no byte at or above 0x80,
// none below 0x20 and none that takes a reference. Tab and line feed fail the
// test in text too; the byte loop copies those.
template <bool kAttribute>
bool plain_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const bool low = ((word - kByteOnes * 0x20) & ~word & kByteHighBits) != 0;
  if ((word & kByteHighBits) != 0 || low) return false;
  if (has_byte(word, '&') || has_byte(word, '<') || has_byte(word, '>')) return false;
  return !kAttribute || !has_byte(word, '"');
}

// Escapes by the attribute or the text table, checking every character on
// the way; plain stretches are skipped eight bytes at a time.
template <bool kAttribute>
std::expected<void, EscapeError> escape_into(std::string_view text, std::string& out) {
  const EscapeTable& table = kAttribute ? kAttributeTable : kTextTable;
  const std::size_t original = out.size();
  out.reserve(out.size() + text.size());
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t copied = 0;  // text[copied, i) is still to be appended
  std::size_t i = 0;
  const auto refuse = [&](EscapeError error) -> std::expected<void, EscapeError> {
    out.resize(original);
    return std::unexpected(error);
  };
  while (true) {
    while (true) {
      if (i + 8 <= size && plain_word<kAttribute>(data + i)) {
        i += 8;
      } else if (i < size && table.action[static_cast<unsigned char>(data[i])] == ByteAction::Copy) {
        ++i;
      } else {
        break;
      }
    }
    if (i == size) break;
    const auto byte = static_cast<unsigned char>(data[i]);
    switch (table.action[byte]) {
      case ByteAction::Copy:
        break;
      case ByteAction::Reference:
        out.append(data + copied, i - copied);
        out.append(table.reference[byte]);
        copied = ++i;
        break;
      case ByteAction::Refuse:
        return refuse(EscapeError{i, byte, false});
      case ByteAction::Decode: {
        const auto decoded = velm_base::decode_utf8_at(text, i);
        if (!decoded) return refuse(EscapeError{i, byte, true});
        if (!is_xml_char(decoded->value)) return refuse(EscapeError{i, decoded->value, false});
        i += decoded->length;
        break;
      }
    }
  }
  out.append(data + copied, size - copied);
  return {};
}

}  // namespace

std::expected<void, EscapeError> escape_attr(std::string_view text, std::string& out) {
  return escape_into<true>(text, out);
}

std::expected<void, EscapeError> escape_text(std::string_view text, std::string& out) {
  return escape_into<false>(text, out);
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

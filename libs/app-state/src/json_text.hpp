#pragma once
// JSON text pieces shared by the journal writer and the crash hook; templated
// on the output so the crash hook can write without allocating.

#include <cstddef>
#include <string_view>

#include "velm_base/utf8.hpp"

namespace app_state::detail {

// Writes `text` as a JSON string: quotation mark and backslash escaped, the
// five short control escapes, other controls as \u00xx (lowercase hex), every
// other character as its UTF-8 bytes; ill-formed bytes become U+FFFD.
template <class Sink>
void write_json_string(Sink& sink, std::string_view text) noexcept {
  static constexpr char kHex[] = "0123456789abcdef";
  sink.put('"');
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) {
      switch (byte) {
        case '"':
          sink.put(std::string_view("\\\""));
          break;
        case '\\':
          sink.put(std::string_view("\\\\"));
          break;
        case '\b':
          sink.put(std::string_view("\\b"));
          break;
        case '\t':
          sink.put(std::string_view("\\t"));
          break;
        case '\n':
          sink.put(std::string_view("\\n"));
          break;
        case '\f':
          sink.put(std::string_view("\\f"));
          break;
        case '\r':
          sink.put(std::string_view("\\r"));
          break;
        default:
          if (byte < 0x20) {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            sink.put(std::string_view(escaped, 6));
          } else {
            sink.put(static_cast<char>(byte));
          }
      }
      ++offset;
      continue;
    }
    if (const auto scalar = velm_base::decode_utf8_at(text, offset)) {
      sink.put(text.substr(offset, scalar->length));
      offset += scalar->length;
    } else {
      sink.put(std::string_view("\xEF\xBF\xBD"));
      ++offset;
    }
  }
  sink.put('"');
}

// Shortest round-trip text of a finite double in JSON form: positional for
// decimal exponents from -5 to 16 ("0.00001", "1e16" and "1e-6" otherwise),
// an integral value keeping ".0". `out` needs 32 bytes; gives the length.
std::size_t format_json_double(double value, char* out) noexcept;

}  // namespace app_state::detail

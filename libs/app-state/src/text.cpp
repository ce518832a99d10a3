/*
 * Turns arbitrary bytes into valid UTF-8, copying what decodes and putting one U+FFFD in place of
 * each ill-formed piece.
 */
#include "app_state/text.hpp"

#include "velm_base/utf8.hpp"

namespace app_state {

namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// Length of the ill-formed piece at `offset`: the lead byte with the
// continuation bytes that could still have begun a valid sequence.
std::size_t ill_formed_length(std::string_view bytes, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(bytes[offset]);
  std::size_t need = 0;
  // Only the second byte can have a narrower range: it excludes overlong forms after E0 and F0,
  // surrogates after ED, and values above U+10FFFF after F4.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (in_range(lead, 0xC2, 0xDF)) {
    need = 2;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  // F0 9F 98 followed by "a" gives 3, hence one replacement. E0 80 gives 1, so the 80 is then
  // judged alone and gets a second one.
  std::size_t length = 1;
  if (offset + 1 < bytes.size() && in_range(static_cast<unsigned char>(bytes[offset + 1]), low, high)) {
    length = 2;
    while (length < need && offset + length < bytes.size() &&
           in_range(static_cast<unsigned char>(bytes[offset + length]), 0x80, 0xBF)) {
      ++length;
    }
  }
  return length;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a starting size: a single bad byte grows to three.
  out.reserve(bytes.size());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    if (const auto scalar = velm_base::decode_utf8_at(bytes, offset)) {
      out.append(bytes.substr(offset, scalar->length));
      offset += scalar->length;
    } else {
      out.append("\xEF\xBF\xBD");
      offset += ill_formed_length(bytes, offset);
    }
  }
  return out;
}

}  // namespace app_state

#include "text_util.hpp"

#include <unicode/uchar.h>

#include "velm_base/number.hpp"
#include "velm_base/utf8.hpp"

namespace velm_dml::detail {
namespace {

bool space_at(std::string_view text, std::size_t i, std::size_t& length) {
  const auto d = velm_base::decode_utf8_at(text, i);
  length = d ? d->length : 1;
  return d && u_hasBinaryProperty(static_cast<UChar32>(d->value), UCHAR_WHITE_SPACE);
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && space_at(text, begin, length)) begin += length;
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!space_at(text, start, length)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::int64_t> parse_i64_in_range(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
  const auto value = velm_base::parse_signed_i64(trim_unicode_space(text));
  if (!value || *value < minimum || *value > maximum) return std::nullopt;
  return value;
}

}  // namespace velm_dml::detail

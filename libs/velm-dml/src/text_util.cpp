/*
 * Turns text into a bounded integer; unparsable and out-of-range input both give nullopt, so a
 * caller cannot tell the two cases apart.
 */
#include "text_util.hpp"

#include "velm_base/number.hpp"
#include "velm_base/text_repair.hpp"

namespace velm_dml::detail {

std::optional<std::int64_t> parse_i64_in_range(std::string_view text, std::int64_t minimum,
                                               std::int64_t maximum) {
  const auto value = velm_base::parse_signed_i64(velm_base::trim_unicode_white_space(text));
  if (!value || *value < minimum || *value > maximum) return std::nullopt;
  return value;
}

}  // namespace velm_dml::detail

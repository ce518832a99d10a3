/*
 * Turns doubles into text and rounds them to 15 significant digits by way of decimal text.
 */
#include "zuzi_dez/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "velm_base/number.hpp"

namespace zuzi_dez {

std::string number_text(double value) {
  if (value == 0.0) return "0";  // either sign
  // Below 1e15 a whole number fits a 64-bit integer, so the cast can't overflow.
  if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    return velm_base::format_integer(static_cast<std::int64_t>(value));
  }
  return velm_base::format_plain(value);
}

double round_to_15_digits(double value) noexcept {
  if (value == 0.0 || !std::isfinite(value)) return value;
  // to_chars with a precision rounds the exact binary value, ties to even.
  std::array<char, 64> buffer{};
  // Fourteen digits after the first make fifteen: 0.30000000000000004 comes back as 0.3. Zero,
  // infinities and NaN were returned unchanged above.
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific, 14);
  if (written.ec != std::errc{}) return value;
  double rounded = 0;
  const auto read = std::from_chars(buffer.data(), written.ptr, rounded);
  if (read.ec != std::errc{} || !std::isfinite(rounded)) return value;
  return rounded;
}

}  // namespace zuzi_dez

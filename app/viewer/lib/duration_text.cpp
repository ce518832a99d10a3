/*
 * Formats a duration by picking the largest unit that fits, then writing either a rounded decimal
 * or the exact digits by integer arithmetic.
 */
#include "viewer/lib/duration_text.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace viewer::lib {

std::string duration_text(std::chrono::nanoseconds duration, std::optional<int> decimals) {
  struct Unit {
    std::int64_t ns;
    int digits;
    std::string_view symbol;
  };
  constexpr std::array<Unit, 4> kUnits{
      {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}, {1, 0, "ns"}}};
  // Negative durations print as zero; zero matches no unit below and keeps ns.
  const std::int64_t ns = duration.count() < 0 ? 0 : duration.count();
  Unit unit = kUnits.back();
  for (const Unit& candidate : kUnits) {
    if (ns >= candidate.ns) {
      unit = candidate;
      break;
    }
  }
  // The unit is not chosen again after rounding: 999,999 ns with 0 decimals gives 1000µs.
  if (decimals) {
    return fmt::format("{:.{}f}{}", static_cast<double>(ns) / static_cast<double>(unit.ns), *decimals,
                       unit.symbol);
  }
  std::string text = fmt::format("{}", ns / unit.ns);
  if (unit.digits > 0 && ns % unit.ns != 0) {
    // Zero padding keeps the place value: 1,050,000 ns leaves 50000, padded to 050000, giving
    // 1.05ms.
    std::string fraction = fmt::format("{:0{}}", ns % unit.ns, unit.digits);
    while (fraction.ends_with('0')) fraction.pop_back();
    text += "." + fraction;
  }
  return text + std::string(unit.symbol);
}

}  // namespace viewer::lib

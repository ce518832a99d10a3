/*
 * Looks up flags by a linear search of the argument list and converts their values; the typed
 * readers build on flag_value. A percentile helper for sorted durations stands beside them.
 */
#include "viewer/lib/flags.hpp"

#include <algorithm>
#include <cmath>

#include "velm_base/fatal.hpp"
#include "velm_base/number.hpp"

namespace viewer::lib {

std::optional<std::string> flag_value(Args args, std::string_view name) {
  const auto it = std::ranges::find(args, name);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  // The next argument is taken whatever it looks like: in `--only --tol`, the value of --only is
  // "--tol".
  return *(it + 1);
}

bool has_flag(Args args, std::string_view name) { return std::ranges::find(args, name) != args.end(); }

std::optional<std::uint32_t> flag_u32(Args args, std::string_view name) {
  const auto value = flag_value(args, name);
  if (!value) return std::nullopt;
  // An absent flag and an unreadable number both give no value, so callers cannot tell them apart.
  return velm_base::parse_unsigned<std::uint32_t>(*value);
}

std::optional<std::uint64_t> flag_u64(Args args, std::string_view name) {
  const auto value = flag_value(args, name);
  if (!value) return std::nullopt;
  return velm_base::parse_unsigned_u64(*value);
}

std::optional<double> parse_f64_arg(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return velm_base::parse_f64(*value);
}

std::optional<float> parse_f32_arg(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return velm_base::parse_f32(*value);
}

std::string_view default_mode() noexcept { return "light"; }
std::string_view default_kind() noexcept { return "all"; }

std::chrono::nanoseconds percentile(std::span<const std::chrono::nanoseconds> sorted, double q) {
  if (sorted.empty()) velm_base::fatal("percentile of no samples");
  const double product = static_cast<double>(sorted.size() - 1) * q;
  // Five samples with q 0.95 give 3.8, so index 3. NaN and negative products go to the first
  // element; the clamp below holds q above 1 to the last.
  const std::size_t index =
      std::isnan(product) || product < 0 ? 0 : velm_base::saturating_cast<std::size_t>(std::trunc(product));
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace viewer::lib

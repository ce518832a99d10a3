#pragma once
// The command line is a flat list of UTF-8 strings that every mode searches
// for the few flags it needs: a flag matches an argument byte for byte, and
// a flag's value is the argument after its first occurrence.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace viewer::lib {

using Args = std::span<const std::string>;

// The argument after the first argument equal to `name`; none when the flag
// is absent or its first occurrence is the last argument.
std::optional<std::string> flag_value(Args args, std::string_view name);

// True when some argument equals `name`.
bool has_flag(Args args, std::string_view name);

// The value of a flag read as an unsigned 32-bit decimal ("+" allowed).
std::optional<std::uint32_t> flag_u32(Args args, std::string_view name);

// The value of a flag read as an unsigned 64-bit decimal ("+" allowed).
std::optional<std::uint64_t> flag_u64(Args args, std::string_view name);

std::optional<double> parse_f64_arg(const std::optional<std::string>& value);
std::optional<float> parse_f32_arg(const std::optional<std::string>& value);

std::string_view default_mode() noexcept;
std::string_view default_kind() noexcept;

// The element at truncate((n − 1) × q) of durations sorted ascending; the
// list must not be empty.
std::chrono::nanoseconds percentile(std::span<const std::chrono::nanoseconds> sorted, double q);

}  // namespace viewer::lib

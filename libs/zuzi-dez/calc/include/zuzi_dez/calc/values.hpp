#pragma once
// How the engine converts, compares and finishes values: one definition for
// operators, criteria, lookups and every built-in.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zuzi_dez/value.hpp"

namespace zuzi_dez::calc {

inline constexpr double kSmallestNormal = 2.2250738585072014e-308;

CellError na_error_text();
CellError num_error_text();
CellError name_error_text();
CellError value_error_text();
CellError div0_error_text();
CellError ref_error_text();

// NaN and infinities give "#NUM!"; magnitudes below the smallest normal
// float (both zeros included) give +0.
CellValue finite_number(double x);

// Decimal text with "." as the point, surrounding Unicode white space
// ignored, a trailing "%" dividing by 100; words such as "inf" and "nan" and
// texts with "," are no numbers.
std::optional<double> text_to_number(std::string_view text);

std::expected<double, CellError> value_to_number(const CellValue& value);
// Numbers through number_to_text with "," as the decimal separator.
std::expected<std::string, CellError> value_to_text(const CellValue& value);
std::expected<bool, CellError> value_to_bool(const CellValue& value);

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

// Full Unicode upper-casing, then scalar by scalar.
Ordering compare_text(std::string_view a, std::string_view b);
// Errors first (left wins), Empty as the other side's neutral value, then
// number < text < boolean; numbers compare at 15 significant digits.
std::expected<Ordering, CellError> compare_values(const CellValue& a, const CellValue& b);

// "*", "?" and "~" matching of a whole text (both already upper-cased by the
// caller when case must not count). A lone "~" at the end of the pattern
// matches nothing.
bool wildcard_match(std::u32string_view pattern, std::u32string_view text);
bool has_wildcard(std::string_view text);

}  // namespace zuzi_dez::calc

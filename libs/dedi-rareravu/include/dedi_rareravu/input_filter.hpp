#pragma once
// Which characters a text input admits and how they are rewritten, and the
// stepping of numeric fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace dedi_rareravu {

// Every character is admitted unchanged.
struct PlainFilter {
  bool operator==(const PlainFilter&) const = default;
};

// A decimal number. `decimal_sep` is the separator the field writes ("." in
// English, "," in Vietnamese); `decimals` 0 also forbids typing one.
struct NumericFilter {
  double min = 0.0;
  double max = 0.0;
  double step = 1.0;
  char32_t decimal_sep = U'.';
  std::uint8_t decimals = 0;
  bool operator==(const NumericFilter&) const = default;
};

// Hexadecimal digits, written upper case, with an optional leading "#".
struct HexColorFilter {
  bool operator==(const HexColorFilter&) const = default;
};

using InputFilter = std::variant<PlainFilter, NumericFilter, HexColorFilter>;

// The admitted part of `insert`. `context` is the field's text as it will be
// around the insert: the whole text without the chars the insert replaces, so
// that a separator or sign being replaced does not refuse its successor.
std::string textline_filter_input(const InputFilter& filter, std::string_view context,
                                  std::string_view insert);

// Fixed-point text with exactly `decimals` fraction digits, correctly rounded
// (ties to even), trailing fraction zeros and a bare point removed, "." then
// replaced by `decimal_sep`. A value that rounds to zero has no sign.
std::string textline_format_number(double value, std::uint8_t decimals, char32_t decimal_sep);

// The text after `steps` steps from the number in `text` (from `min` when the
// text holds none), clamped to [min, max]. Bounds that are not numbers or a
// minimum above the maximum leave the text unchanged, as does a step that
// gives no number.
std::string textline_step_number(const NumericFilter& filter, std::string_view text, std::int32_t steps);

}  // namespace dedi_rareravu

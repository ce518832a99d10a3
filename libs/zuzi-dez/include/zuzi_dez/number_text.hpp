#pragma once
// The text a cell number is saved under, and rounding to 15 significant digits.

#include <string>

namespace zuzi_dez {

// Shortest exact text in plain positional notation ("0" for either zero,
// integers below 1e15 as integers, never an exponent). NaN gives "NaN" and
// the infinities "inf" and "-inf".
[[nodiscard]] std::string number_text(double value);

// The number cut to 15 significant decimal digits (ties to even on the exact
// binary value); zeros, infinities, NaN and results that would overflow come
// back unchanged.
[[nodiscard]] double round_to_15_digits(double value) noexcept;

}  // namespace zuzi_dez

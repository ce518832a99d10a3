/*
 * Checks the reading of hex digits, digit pairs and six-digit colours. Single characters are
 * tested at both ends of each digit range and just outside them. Pairs and colours then show that
 * one bad character rejects the whole text.
 */
#include "velm_base/hex.hpp"
#include "velm_base/colour.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>

namespace {

using Rgb = velm_base::Rgba;

TEST(Hex, DigitsOfEitherCaseAndNothingElse) {
  static_assert(velm_base::hex_digit_value('f') == 15);
  struct Case {
    char c;
    int value;
  };
  // The neighbours of each digit range ('/', ':', '@', 'G', '`', 'g') are not digits.
  const Case cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'/', -1},
                        {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {' ', -1}, {'\xC3', -1}};
  // '\xC3' is negative where char is signed, so the lookup must cope with values below zero as
  // well as above 127.
  for (const Case& c : cases) {
    EXPECT_EQ(velm_base::hex_digit_value(c.c), c.value) << c.c;
    EXPECT_EQ(velm_base::is_hex_digit(c.c), c.value >= 0) << c.c;
  }
  // The first digit is the high one: 7*16 + 15 = 127.
  EXPECT_EQ(velm_base::hex_pair_value('7', 'f'), std::optional<std::uint8_t>(0x7F));
  EXPECT_EQ(velm_base::hex_pair_value('F', 'F'), std::optional<std::uint8_t>(0xFF));
  EXPECT_EQ(velm_base::hex_pair_value('0', 'x'), std::nullopt);
}

TEST(Hex, RgbFromExactlySixDigits) {
  struct Case {
    std::string_view text;
    std::optional<Rgb> rgb;
  };
  const Case cases[] = {
      {"4472C4", Rgb{0x44, 0x72, 0xC4}}, {"ffffff", Rgb{0xFF, 0xFF, 0xFF}},
      {"000000", Rgb{0, 0, 0}},          {"auto", std::nullopt},
      {"#4472C4", std::nullopt},         {"4472C", std::nullopt},
      {"4472C40", std::nullopt},         {" 4472C4", std::nullopt},
      {"4472G4", std::nullopt},          {"", std::nullopt},
  };
  // Comparing optionals keeps black, a valid colour of zeros, distinct from text that is rejected.
  for (const Case& c : cases) EXPECT_EQ(velm_base::parse_hex_rgb(c.text), c.rgb) << c.text;
}

}  // namespace

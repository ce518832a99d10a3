/*
 * Checks the path from one accent colour to a finished theme file. derive_theme_colors computes
 * one appearance's colours, audit_derived_family and contrast_referee list the pairs with too
 * little contrast, and derive_theme_text writes both appearances as TOML, repairing or replacing
 * colours that fail. The text tests feed the result back through load_theme_text and the referee,
 * so the writer, the reader and the contrast rules must agree with each other. The tests share
 * only the built-in defaults, which they copy before changing.
 */
#include "dozu_du/theme_derive.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dozu_du/theme_file.hpp"

namespace dozu_du {
namespace {

using T = ThemeToken;

// Comparing text instead of Rgba values makes a failed check print the colour in hex.
std::string hex(Rgba colour) { return theme_color_text(colour); }

// A newline closes a line rather than separating two, so "a\n\nb\n" gives "a", "" and "b" with no
// empty entry at the end.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// #3366CC is hue 220, saturation 60, lightness 50. The dark accent is the same hue and saturation
// lifted to lightness 65, the caret the same at lightness 40.
TEST(DeriveThemeColors, WorkedExampleOfABlueAccent) {
  const Rgba accent{0x33, 0x66, 0xCC, 255};
  const ThemeColors light = derive_theme_colors(accent, false);
  const ThemeColors dark = derive_theme_colors(accent, true);
  const auto at = [](const ThemeColors& c, T token) { return hex(c[token_index(token)]); };
  EXPECT_EQ(at(light, T::Text), "#1D1E20");
  EXPECT_EQ(at(light, T::TextMuted), "#4F5259");
  EXPECT_EQ(at(light, T::WindowBackground), "#F7F7F8");
  EXPECT_EQ(at(light, T::DocumentCanvas), "#E9EAEC");
  EXPECT_EQ(at(light, T::DocumentCaret), "#2952A3");
  // The text on the accent flips between appearances. By the WCAG formula white reaches about
  // 5.4:1 on #3366CC, while black reaches about 7:1 on the lighter #7094DB.
  EXPECT_EQ(at(light, T::AccentForeground), "#FFFFFF");
  EXPECT_EQ(at(dark, T::Accent), "#7094DB");
  EXPECT_EQ(at(dark, T::AccentForeground), "#000000");
  EXPECT_EQ(at(dark, T::Text), "#E7E8E9");
  EXPECT_EQ(at(dark, T::WindowBackground), "#1C1E21");
  EXPECT_TRUE(audit_derived_family(light, dark).empty());
  // The paper roles and the status colours do not depend on the appearance
  // or come from velm-default.
  EXPECT_EQ(light[token_index(T::DocumentCaret)], dark[token_index(T::DocumentCaret)]);
  EXPECT_EQ(light[token_index(T::Error)], defaults().light.color(T::Error));
  EXPECT_EQ(dark[token_index(T::Shadow)], defaults().dark.color(T::Shadow));
}

TEST(DeriveThemeColors, AccentEdgeCases) {
  // A grey accent gives exact greys everywhere, the caret included.
  const ThemeColors grey = derive_theme_colors(Rgba{0x80, 0x80, 0x80, 255}, false);
  // With saturation 0 the red, green and blue channels must be equal at whatever lightness a role
  // uses.
  for (T token : {T::Text, T::WindowBackground, T::DocumentCaret, T::Border}) {
    const Rgba c = grey[token_index(token)];
    EXPECT_TRUE(c.r == c.g && c.g == c.b) << token_name(token);
  }
  // Alpha is dropped from the accent.
  EXPECT_EQ(derive_theme_colors(Rgba{0x33, 0x66, 0xCC, 0x80}, false)[0], (Rgba{0x33, 0x66, 0xCC, 255}));
  // The dark accent keeps a lightness above 65 and lifts one below it.
  const Rgba pale = hsl_to_rgb(100, 50, 80);
  // Index 0 is the accent token. Lightness 80 is already above 65, so the colour must come back
  // bit for bit.
  EXPECT_EQ(derive_theme_colors(pale, true)[0], pale);
  // Rounding to 8 bits can move the lightness by about 0.2, hence the tolerance.
  EXPECT_NEAR(rgb_to_hsl(derive_theme_colors(hsl_to_rgb(100, 50, 30), true)[0]).lightness, 65.0, 0.3);
  // Saturation caps: neutrals at 8, text at 6.
  const ThemeColors five = derive_theme_colors(hsl_to_rgb(200, 5, 50), false);
  const ThemeColors seven = derive_theme_colors(hsl_to_rgb(200, 7, 50), false);
  // The expected colours start from what rgb_to_hsl reads back, not from 5 and 7, because 8-bit
  // channels cannot hold those saturations exactly. With rounding to nearest they become about 5.1
  // and 6.7.
  const Hsl five_accent = rgb_to_hsl(hsl_to_rgb(200, 5, 50));
  const Hsl seven_accent = rgb_to_hsl(hsl_to_rgb(200, 7, 50));
  EXPECT_EQ(five[token_index(T::Border)], hsl_to_rgb(five_accent.hue, five_accent.saturation, 55));
  EXPECT_EQ(five[token_index(T::TextMuted)], hsl_to_rgb(five_accent.hue, five_accent.saturation, 33));
  // About 6.7 lies between the two caps: the border keeps it, while the muted text is cut to 6.
  EXPECT_EQ(seven[token_index(T::Border)], hsl_to_rgb(seven_accent.hue, seven_accent.saturation, 55));
  EXPECT_EQ(seven[token_index(T::TextMuted)], hsl_to_rgb(seven_accent.hue, 6, 33));
}

TEST(ContrastReferee, FindsFailuresInCheckOrderAndCompositesAlpha) {
  Theme light = defaults().light;
  Theme dark = defaults().dark;
  // The untouched defaults must pass first. Otherwise the failures below could not be blamed on
  // the two colours changed next.
  EXPECT_TRUE(contrast_referee(light, dark).empty());

  light.color(T::TextMuted) = light.color(T::WindowBackground);
  dark.color(T::FocusRing) = dark.color(T::DialogBackground);
  const std::vector<ContrastFailure> failures = contrast_referee(light, dark);
  // Each changed foreground fails on ten backgrounds: ten failures for light, then ten for dark.
  ASSERT_EQ(failures.size(), 20u);
  for (std::size_t i = 0; i < 10; ++i) {
    // The ten backgrounds are consecutive tokens starting at WindowBackground, so inserting or
    // moving a token in that run breaks this loop.
    const ThemeToken background = token_at(token_index(T::WindowBackground) + i);
    EXPECT_EQ(failures[i].background, background);
    EXPECT_EQ(failures[i].foreground, T::TextMuted);
    // Text needs 4.5:1, the focus ring only 3:1.
    EXPECT_EQ(failures[i].minimum, 4.5);
    EXPECT_FALSE(failures[i].dark);
    EXPECT_EQ(failures[10 + i].background, background);
    EXPECT_EQ(failures[10 + i].foreground, T::FocusRing);
    EXPECT_EQ(failures[10 + i].minimum, 3.0);
    EXPECT_TRUE(failures[10 + i].dark);
  }
  // A ratio of exactly 1 marks the background whose own colour was copied: the window at 0, the
  // dialog at 10 + 8.
  EXPECT_EQ(failures[0].ratio, 1.0);
  EXPECT_EQ(failures[18].ratio, 1.0);

  // A transparent foreground is composited over the window background and
  // so disappears against it.
  Theme faded = defaults().light;
  // With alpha 0 the black channels must not count. Read as opaque black, this text would pass
  // easily on a light background.
  faded.color(T::Text) = Rgba{0, 0, 0, 0};
  const auto faded_failures = contrast_referee(faded, defaults().dark);
  ASSERT_FALSE(faded_failures.empty());
  EXPECT_EQ(faded_failures[0].background, T::WindowBackground);
  EXPECT_EQ(faded_failures[0].foreground, T::Text);
  EXPECT_DOUBLE_EQ(faded_failures[0].ratio, 1.0);
}

TEST(DeriveThemeText, BlueAccentWritesTheWholeFileAndReloadsCleanly) {
  const DerivedThemeText derived = derive_theme_text("Derived #3366CC", Rgba{0x33, 0x66, 0xCC, 255});
  EXPECT_TRUE(derived.fallbacks.empty());
  const std::vector<std::string> lines = lines_of(derived.text);
  // Three header lines, then for each appearance a blank line, the table header, name, appearance
  // and style header plus one line per token: 3 + 2 * (5 + 64) = 141.
  ASSERT_EQ(lines.size(), 3u + 2u * (5u + kThemeTokenCount));
  EXPECT_EQ(lines[0], "# Generated by Velm Zovuze (--derive-theme / the colour-mix swatches).");
  EXPECT_EQ(lines[1], "# Safe to edit by hand: this is the file the app reads.");
  EXPECT_EQ(lines[2], "name = \"Derived #3366CC\"");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "[[themes]]");
  EXPECT_EQ(lines[5], "name = \"Derived #3366CC Light\"");
  EXPECT_EQ(lines[6], "appearance = \"light\"");
  EXPECT_EQ(lines[7], "[themes.style]");
  EXPECT_EQ(lines[8], "\"accent\" = \"#3366CC\"");
  EXPECT_EQ(lines[8 + 64 + 2], "name = \"Derived #3366CC Dark\"");
  EXPECT_EQ(lines[8 + 64 + 3], "appearance = \"dark\"");
  EXPECT_EQ(lines.back(), "\"document.ref6\" = \"#F08C00\"");
  EXPECT_EQ(derived.text.back(), '\n');
  EXPECT_EQ(derived.text.find("schema"), std::string::npos);
  // Only scrim and shadow are translucent.
  std::size_t eight_digit_lines = 0;
  for (const std::string& line : lines) {
    // In a value like "#RRGGBBAA" the hash is the tenth character from the end; with six digits
    // that place holds a space. The length test keeps the subtraction from wrapping on short and
    // blank lines.
    if (line.size() > 12 && line.ends_with("\"") && line[line.size() - 10] == '#') ++eight_digit_lines;
  }
  // Two translucent tokens in each of two appearances.
  EXPECT_EQ(eight_digit_lines, 4u);

  auto reloaded = load_theme_text(derived.text);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(reloaded->warnings.empty());
  EXPECT_EQ(hex(reloaded->dark.color(T::Accent)), "#7094DB");
  EXPECT_TRUE(contrast_referee(reloaded->light, reloaded->dark).empty());
}

TEST(DeriveThemeText, YellowAccentIsRepairedByNudging) {
  const Rgba yellow{0xFF, 0xFF, 0x00, 255};
  // The audit of the unrepaired colours shows there is something to repair. Without it, the empty
  // fallback list below would prove little.
  const auto initial =
      audit_derived_family(derive_theme_colors(yellow, false), derive_theme_colors(yellow, true));
  ASSERT_EQ(initial.size(), 10u);
  for (const ContrastFailure& failure : initial) {
    EXPECT_EQ(failure.foreground, T::FocusRing);
    EXPECT_FALSE(failure.dark);
  }
  const DerivedThemeText derived = derive_theme_text("Y", yellow);
  EXPECT_TRUE(derived.fallbacks.empty());
  auto reloaded = load_theme_text(derived.text);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(contrast_referee(reloaded->light, reloaded->dark).empty());
  // Yellow itself has lightness 50, so a lower value shows that the ring was darkened. The accent
  // the user chose must stay as it was.
  EXPECT_LT(rgb_to_hsl(reloaded->light.color(T::FocusRing)).lightness, 50.0);
  EXPECT_EQ(reloaded->light.color(T::Accent), yellow);
}

TEST(DeriveThemeText, WhiteAccentFallsBackPairByPair) {
  const DerivedThemeText derived = derive_theme_text("W", Rgba{0xFF, 0xFF, 0xFF, 255});
  // The order is part of the result and is not token order: WindowBackground, which the referee
  // checks first, comes fifth here.
  const std::vector<T> expected_order = {
      T::ElevatedSurfaceBackground, T::PanelBackground,   T::MenuBackground,    T::DialogBackground,
      T::WindowBackground,          T::SurfaceBackground, T::MenuBarBackground, T::ToolbarBackground,
      T::StatusBarBackground,       T::DocumentCanvas,
  };
  ASSERT_EQ(derived.fallbacks.size(), expected_order.size());
  for (std::size_t i = 0; i < expected_order.size(); ++i) {
    EXPECT_EQ(derived.fallbacks[i],
              (DeriveFallback{DeriveFallbackKind::Pair, false, expected_order[i], T::FocusRing}))
        << i;
  }
  auto reloaded = load_theme_text(derived.text);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_TRUE(contrast_referee(reloaded->light, reloaded->dark).empty());
  // Once its pairs have fallen back, the ring holds the default light colour.
  EXPECT_EQ(reloaded->light.color(T::FocusRing), defaults().light.color(T::FocusRing));
}

TEST(HueName, BandsAndRounding) {
  // Colours whose hue is exact: 60 * (g - b) / (r - b) with red the largest.
  struct Case {
    Rgba colour;
    double hue;
    const char* name;
  };
  // The first two rows pin a band edge: 60 * 17 / 120 = 8.5 already takes the next name, while 60
  // * 7 / 50 = 8.4 does not. The third gives -0.5, which is 359.5, and shares its name with hue 0.
  // Grey has no hue and counts as 0.
  const Case cases[] = {
      {{120, 17, 0, 255}, 8.5, "Cam Đất"},          {{50, 7, 0, 255}, 8.4, "Đỏ Son"},
      {{120, 0, 1, 255}, 359.5, "Đỏ Son"},          {{255, 0, 0, 255}, 0, "Đỏ Son"},
      {{120, 62, 0, 255}, 31, "Cam Đất"},           {{120, 64, 0, 255}, 32, "Vàng Hạ"},
      {{0x33, 0x66, 0xCC, 255}, 220, "Chàm"},       {{0, 255, 0, 255}, 120, "Xanh Ngọc"},
      {{0, 255, 255, 255}, 180, "Xanh Biển Đêm"},   {{0, 0, 255, 255}, 240, "Tím Huế"},
      {{255, 0, 255, 255}, 300, "Hồng Mơ"},         {{255, 0, 128, 255}, 329.9, "Hồng Đào"},
      {{128, 255, 0, 255}, 89.9, "Xanh Nõn Chuối"}, {{0, 255, 191, 255}, 165, "Xanh Thiên Thanh"},
      {{0, 128, 255, 255}, 209.9, "Chàm"},          {{128, 0, 255, 255}, 270.1, "Tím Sim"},
      {{0x80, 0x80, 0x80, 255}, 0, "Đỏ Son"},
  };
  for (const Case& c : cases) {
    // Checking the hue first separates a wrong conversion from a wrong band.
    EXPECT_NEAR(rgb_to_hsl(c.colour).hue, c.hue, 0.1) << c.name;
    EXPECT_EQ(hue_name(c.colour), std::string_view(c.name)) << c.hue;
  }
}

TEST(TomlStringLiteral, EscapesWhatABasicStringCannotCarry) {
  struct Case {
    std::string text;
    std::string literal;
  };
  // The text with a NUL needs an explicit length, since a plain C string would end there. The
  // stray byte FF becomes U+FFFD, written as EF BF BD.
  const Case cases[] = {
      {"Derived #3366CC", "\"Derived #3366CC\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\tnew\nret\rff\fbs\b", "\"tab\\tnew\\nret\\rff\\fbs\\b\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"del\x7F", "\"del\\u007F\""},
      {"Giấy Dó '''", "\"Giấy Dó '''\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toml_string_literal(c.text), c.literal);
    // Every name survives a round trip through the reader.
    auto parsed = parse_theme_file("name = " + toml_string_literal(c.text) + "\n");
    ASSERT_TRUE(parsed.has_value()) << c.literal;
  }
  // The loop only shows that the literals parse; it cannot compare values, because the invalid
  // byte is replaced for good. Here a quote, a newline and a NUL must come back unchanged.
  auto parsed = parse_theme_file("name = " + toml_string_literal(std::string("x\"\n\0y", 5)) + "\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->name, std::string("x\"\n\0y", 5));
}

}  // namespace
}  // namespace dozu_du

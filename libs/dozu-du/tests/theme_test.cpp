/*
 * Pins the fixed tables and text forms of a theme: token names, keys and indices, the foreground
 * paired with a background, colour parsing and writing, canvas texture ids, and the built-in light
 * and dark defaults. Lookups by key or id must match exactly, with no trimming or case folding,
 * and a miss gives an empty optional.
 */
#include "dozu_du/theme.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dozu_du/texture_id.hpp"

namespace dozu_du {
namespace {

using T = ThemeToken;

TEST(ThemeTokens, NamesKeysAndLookupAreExact) {
  EXPECT_EQ(token_name(T::TextMuted), "TextMuted");
  EXPECT_EQ(token_key(T::TextMuted), "text.muted");
  // Indices are written out as numbers, so inserting or reordering tokens before one of these
  // fails here even when names and keys still agree.
  EXPECT_EQ(token_index(T::TextMuted), 15u);
  EXPECT_EQ(token_key(T::FocusRing), "focus_ring");
  EXPECT_EQ(token_index(T::FocusRing), 54u);
  EXPECT_EQ(token_key(T::DocumentRef6), "document.ref6");
  EXPECT_EQ(token_index(T::DocumentRef6), 63u);

  EXPECT_EQ(token_from_key("accent.foreground"), T::AccentForeground);
  EXPECT_EQ(token_from_key("accent"), T::Accent);
  // The last entry misses because that key is spelled with an underscore, unlike the dotted keys.
  for (const char* miss : {"Accent", "accent ", " accent", "ACCENT", "", "focus.ring"}) {
    EXPECT_EQ(token_from_key(miss), std::nullopt) << miss;
  }
  // Sets drop duplicates, so a size equal to the token count proves that no two tokens share a key
  // or a name. The loop also sends each token through its key and back.
  std::set<std::string_view> keys;
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kThemeTokenCount; ++i) {
    keys.insert(token_key(token_at(i)));
    names.insert(token_name(token_at(i)));
    EXPECT_EQ(token_from_key(token_key(token_at(i))), token_at(i));
  }
  EXPECT_EQ(keys.size(), kThemeTokenCount);
  EXPECT_EQ(names.size(), kThemeTokenCount);
}

TEST(ThemeTokens, ForegroundPairing) {
  // DocumentCanvas belongs with the window surfaces and pairs with Text, while DocumentPage below
  // has DocumentText.
  for (T background : {T::WindowBackground, T::SurfaceBackground, T::MenuBarBackground, T::ToolbarBackground,
                       T::StatusBarBackground, T::ElevatedSurfaceBackground, T::PanelBackground,
                       T::MenuBackground, T::DialogBackground, T::DocumentCanvas}) {
    EXPECT_EQ(token_foreground(background), T::Text) << token_name(background);
  }
  EXPECT_EQ(token_foreground(T::ControlHover), T::ControlForeground);
  EXPECT_EQ(token_foreground(T::ControlActive), T::ControlForeground);
  EXPECT_EQ(token_foreground(T::Accent), T::AccentForeground);
  EXPECT_EQ(token_foreground(T::DocumentPage), T::DocumentText);
  EXPECT_EQ(token_foreground(T::GridHeader), T::GridHeaderForeground);
  // A disabled control, a text colour, lines and a reference colour have no partner. The byte form
  // cannot be empty, so kNoThemeToken takes the place of nullopt.
  for (T none : {T::ControlDisabled, T::Text, T::Border, T::DocumentRef1, T::FocusRing}) {
    EXPECT_EQ(token_foreground(none), std::nullopt) << token_name(none);
    EXPECT_EQ(token_foreground_byte(none), kNoThemeToken);
  }
  EXPECT_EQ(token_foreground_byte(T::Accent), 1u);
}

// Six digits mean opaque, so alpha becomes 255. Eight digits carry the alpha themselves: hex 52 is
// 5 × 16 + 2 = 82.
TEST(ThemeColorText, ParseAcceptsSixOrEightHexDigits) {
  EXPECT_EQ(theme_parse_color("#006A63"), (Rgba{0x00, 0x6A, 0x63, 255}));
  EXPECT_EQ(theme_parse_color("#006a63"), theme_parse_color("#006A63"));
  EXPECT_EQ(theme_parse_color("#00000052"), (Rgba{0, 0, 0, 82}));
  EXPECT_EQ(theme_parse_color("#FfFfFf"), (Rgba{255, 255, 255, 255}));
  // FFFFFFFF0 has nine characters, the length of a full colour with alpha, so a length check alone
  // would let it through. #+1FFFFF catches number parsing that accepts a sign.
  for (const char* refused : {"#FFF", "#FFFFFFF", "#FFFFFFFFF0", " #FFFFFF", "#FFFFFF ", "#FFFFFG", "FFFFFF",
                              "", "#", "##FFFFFF", "#FF FFFF", "#+1FFFFF", "FFFFFFFF0"}) {
    EXPECT_EQ(theme_parse_color(refused), std::nullopt) << '"' << refused << '"';
  }
}

// Digits come out in upper case. Alpha 0 is still written, since text without alpha would read
// back as opaque.
TEST(ThemeColorText, WritesAlphaOnlyWhenTranslucent) {
  EXPECT_EQ(theme_color_text(Rgba{0x33, 0x66, 0xCC, 255}), "#3366CC");
  EXPECT_EQ(theme_color_text(Rgba{0, 0, 0, 0x52}), "#00000052");
  EXPECT_EQ(theme_color_text(Rgba{0xab, 0xcd, 0xef, 0}), "#ABCDEF00");
}

TEST(CanvasTextureIds, OnlyExactIdsAndTheListsOwnText) {
  // The id comes back as text that outlives the caller's: the theme keeps it
  // after the file's text is gone.
  std::string id = "lotus";
  const auto lotus = canonical_texture_id(id);
  ASSERT_TRUE(lotus.has_value());
  // The new text is as long as lotus, so it overwrites the string's own buffer; a view into that
  // buffer would now read xxxxx.
  id.assign("xxxxx");
  EXPECT_EQ(*lotus, "lotus");
  EXPECT_EQ(*lotus, kCanvasTextureIds[4]);
  EXPECT_EQ(canonical_texture_id("do-paper"), kCanvasTextureIds[0]);
  for (const char* miss : {"Lotus", " lotus", "lotus ", "", "do_paper"}) {
    EXPECT_EQ(canonical_texture_id(miss), std::nullopt) << miss;
  }
}

TEST(ThemeDefaults, AreVelmDefaultWithoutTexture) {
  const ThemePairDefaults& pair = defaults();
  // The address check requires one shared object, not a fresh pair per call.
  EXPECT_EQ(&pair, &defaults());
  EXPECT_EQ(pair.light.appearance, Appearance::Light);
  EXPECT_EQ(pair.dark.appearance, Appearance::Dark);
  EXPECT_EQ(pair.light.canvas_texture, std::nullopt);
  EXPECT_EQ(pair.dark.canvas_texture, std::nullopt);
  struct Case {
    T token;
    const char* light;
    const char* dark;
  };
  // Scrim and Shadow are translucent, so their text has eight digits. The shadow is stronger in
  // the dark theme: hex 7A is 122, against hex 29, which is 41.
  const Case cases[] = {
      {T::Accent, "#006A63", "#65C9BF"},       {T::AccentForeground, "#FFFFFF", "#003B36"},
      {T::Text, "#1B1B1F", "#E7E7EB"},         {T::WindowBackground, "#F7F7F8", "#202125"},
      {T::Scrim, "#00000052", "#00000052"},    {T::Shadow, "#00000029", "#0000007A"},
      {T::FocusRing, "#16877E", "#7BD8CE"},    {T::GridHeaderForeground, "#5F5F68", "#A9AAB3"},
      {T::DocumentRef6, "#F08C00", "#F08C00"}, {T::DocumentCanvas, "#E5E5E8", "#18191C"},
  };
  // Comparing the written text covers all four channels at once, and a mismatch prints as a
  // readable colour.
  for (const Case& c : cases) {
    EXPECT_EQ(theme_color_text(pair.light.color(c.token)), c.light) << token_name(c.token);
    EXPECT_EQ(theme_color_text(pair.dark.color(c.token)), c.dark) << token_name(c.token);
  }
}

}  // namespace
}  // namespace dozu_du

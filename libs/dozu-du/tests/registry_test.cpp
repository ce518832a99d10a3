/*
 * Checks how the theme registry is put together and searched. theme_registry_load puts seven
 * embedded families first, in a fixed order, then adds the families read from a folder's TOML
 * files, sorted by id; files it can't use become warnings and don't stop the load. The embedded
 * themes are checked for their pinned colours, for contrast and against derive_theme_colors.
 * theme_resolve_id and theme_story_text are then tested on top, the first by index, so the
 * embedded order matters throughout.
 */
#include "dozu_du/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dozu_du/theme_derive.hpp"
#include "theme_test_support.hpp"

namespace dozu_du {
namespace {

using dozu_du_test::ScratchFolder;
using dozu_du_test::write_file;
using T = ThemeToken;

// The embedded ids in registry order. Other tests count on these positions, such as 4 for sen and
// 6 for thu-ha-noi.
const char* const kIds[] = {"velm-default", "velm-pink",    "giay-do",   "pho-co",
                            "sen",          "vinh-ha-long", "thu-ha-noi"};

// Gives six digits for an opaque colour and eight when alpha matters, as with the scrim below.
std::string hex(const Theme& theme, T token) { return theme_color_text(theme.color(token)); }

TEST(ThemeRegistry, EmptyOrMissingFolderGivesTheSevenEmbeddedFamilies) {
  ScratchFolder folder;
  // An empty folder, one that doesn't exist and an empty path all count as having no user themes,
  // and none of them gives a warning.
  for (const std::filesystem::path& path : {folder.path(), folder / "missing", std::filesystem::path()}) {
    const ThemeRegistry registry = theme_registry_load(path);
    ASSERT_EQ(registry.families.size(), 7u);
    EXPECT_TRUE(registry.warnings.empty());
    for (std::size_t i = 0; i < 7; ++i) {
      EXPECT_EQ(registry.families[i].id, kIds[i]);
      // A family without a path is an embedded one; user families carry the path of their file.
      EXPECT_EQ(registry.families[i].path, std::nullopt);
    }
  }
}

TEST(ThemeRegistry, EmbeddedFamiliesCarryTheirNamesStoriesAndTextures) {
  const ThemeRegistry registry = theme_registry_load({});
  struct Case {
    const char* name;
    std::optional<std::string_view> texture;
    const char* story_en_start;
  };
  // The rows follow the order of kIds. Both themes of a family share one texture, and the first
  // two families have none.
  const Case cases[] = {
      {"Velm Default", std::nullopt, "Neutral and quiet"},
      {"Velm Pink", std::nullopt, "The pink edition"},
      {"Giấy Dó", "do-paper", "Dó paper"},
      {"Phố Cổ", "old-quarter", "Old Quarter"},
      {"Sen", "lotus", "Sen — lotus-pink"},
      {"Vịnh Hạ Long", "ha-long-bay", "Vịnh Hạ Long — jade-green"},
      {"Thu Hà Nội", "hanoi-autumn", "Hanoi autumn"},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const ThemeFamily& family = registry.families[i];
    EXPECT_EQ(family.display_name, cases[i].name);
    EXPECT_EQ(family.light.canvas_texture, cases[i].texture) << family.id;
    EXPECT_EQ(family.dark.canvas_texture, cases[i].texture) << family.id;
    EXPECT_EQ(family.light.appearance, Appearance::Light);
    EXPECT_EQ(family.dark.appearance, Appearance::Dark);
    // The flag asks for English. The text is tested only by its start, so the rest of a story can
    // be edited freely.
    const auto english = theme_story_text(family.story, true);
    ASSERT_TRUE(english.has_value());
    EXPECT_TRUE(english->starts_with(cases[i].story_en_start)) << *english;
    EXPECT_TRUE(theme_story_text(family.story, false).has_value());
  }
  EXPECT_EQ(theme_story_text(registry.families[0].story, false), "Trung tính, tập trung vào trang giấy.");
  // The first family must equal the built-in defaults in full, so a change to either one has to be
  // made in both.
  EXPECT_EQ(registry.families[0].light, defaults().light);
  EXPECT_EQ(registry.families[0].dark, defaults().dark);
}

TEST(ThemeRegistry, EmbeddedFamiliesKeepTheirCharacteristicColours) {
  const ThemeRegistry registry = theme_registry_load({});
  struct Case {
    const char* accent[2];
    const char* window[2];
    const char* canvas[2];
    const char* text[2];
  };
  // Each pair holds the light value, then the dark one. The rows start at the second family, since
  // the first is compared with the defaults elsewhere.
  const Case cases[] = {
      {{"#D6336C", "#FFB1C8"}, {"#FFF7F9", "#191114"}, {"#EDD3DD", "#140C10"}, {"#201A1C", "#EDE0E3"}},
      {{"#B3382C", "#E08A76"}, {"#F7EFD9", "#241A11"}, {"#E7D8AE", "#17110A"}, {"#2B2118", "#EAE0CE"}},
      {{"#A84E1B", "#F0A272"}, {"#F3E4C0", "#23180D"}, {"#DCC594", "#160F07"}, {"#3B2A16", "#EEE0C7"}},
      {{"#C13A72", "#F09AC0"}, {"#EFF5EA", "#171F12"}, {"#D7E4C8", "#10150C"}, {"#202B18", "#E4EBDC"}},
      {{"#176A64", "#7DD3C7"}, {"#EDF3F2", "#101917"}, {"#D2E0DF", "#0B1211"}, {"#172624", "#DEE7E5"}},
      {{"#8A6A1E", "#E8B84A"}, {"#F2E7C7", "#0E1420"}, {"#EFE0BE", "#090D16"}, {"#2A2312", "#DCE2EE"}},
  };
  for (std::size_t i = 0; i < 6; ++i) {
    const ThemeFamily& family = registry.families[i + 1];
    const Theme* themes[2] = {&family.light, &family.dark};
    for (int d = 0; d < 2; ++d) {
      EXPECT_EQ(hex(*themes[d], T::Accent), cases[i].accent[d]) << family.id;
      EXPECT_EQ(hex(*themes[d], T::WindowBackground), cases[i].window[d]) << family.id;
      EXPECT_EQ(hex(*themes[d], T::DocumentCanvas), cases[i].canvas[d]) << family.id;
      EXPECT_EQ(hex(*themes[d], T::Text), cases[i].text[d]) << family.id;
    }
  }
}

TEST(ThemeRegistry, EveryEmbeddedFamilyKeepsTheSharedValuesAndPassesTheReferee) {
  const ThemeRegistry registry = theme_registry_load({});
  for (std::size_t i = 0; i < 7; ++i) {
    const ThemeFamily& family = registry.families[i];
    // The referee judges both themes of a family together and returns what fails, so an empty
    // result is a pass.
    EXPECT_TRUE(contrast_referee(family.light, family.dark).empty()) << family.id;
    for (const Theme* theme : {&family.light, &family.dark}) {
      // The page, its text and the grid lines belong to the document, so they have the same
      // colours in light and dark themes.
      EXPECT_EQ(hex(*theme, T::DocumentPage), "#FFFFFF") << family.id;
      EXPECT_EQ(hex(*theme, T::DocumentText), "#1B1B1F") << family.id;
      EXPECT_EQ(hex(*theme, T::GridLine), "#E2E3E3") << family.id;
      // The last two digits are alpha: 0x52 is 82 of 255, about a third.
      EXPECT_EQ(hex(*theme, T::Scrim), "#00000052") << family.id;
      // These three roles have tokens of their own but must repeat another token's value. Changing
      // the source colour in a theme means changing its copy too.
      EXPECT_EQ(theme->color(T::GridHeader), theme->color(T::SurfaceBackground)) << family.id;
      EXPECT_EQ(theme->color(T::GridHeaderForeground), theme->color(T::TextMuted)) << family.id;
      EXPECT_EQ(theme->color(T::BorderVariant), theme->color(T::BorderSubtle)) << family.id;
      for (std::size_t r = 0; r < 6; ++r) {
        // The six reference colours are reached by counting on from DocumentRef1, so their tokens
        // must stay next to each other in the enum. Dark themes are held to the light defaults as
        // well.
        const T ref = token_at(token_index(T::DocumentRef1) + r);
        EXPECT_EQ(theme->color(ref), defaults().light.color(ref)) << family.id;
      }
    }
    // Some of these have no fixed value above, such as the caret and the selection. A family may
    // choose them, but its light and dark themes must agree.
    for (T paper : {T::DocumentPage, T::DocumentText, T::GridLine, T::Scrim, T::DocumentPageBorder,
                    T::DocumentCaret, T::DocumentSelection, T::DocumentSelectionForeground,
                    T::DocumentDarkPaperPage, T::DocumentDarkPaperText}) {
      EXPECT_EQ(family.light.color(paper), family.dark.color(paper)) << family.id << " " << token_name(paper);
    }
  }
}

// The six other families are velm-default's derivation from their light
// accent with their characteristic colours pinned: the accent (and the roles
// drawn from it), the window, the desk and the text (and the roles the
// derivation gives the text's value). Any other difference is a hand edit
// that the referee has not seen through the derivation.
TEST(ThemeRegistry, EmbeddedFamiliesFollowTheDerivationWithTheirPins) {
  const ThemeRegistry registry = theme_registry_load({});
  // Tokens listed here are left out of the comparison with the derivation. The roles copied from
  // the accent or the text are checked one by one below instead; a token missing from this list
  // must match the derivation exactly.
  const std::vector<T> pinned = {T::Accent,    T::AccentForeground,       T::RulerMarker,
                                 T::FocusRing, T::WindowBackground,       T::DocumentCanvas,
                                 T::Text,      T::ElementHoverForeground, T::ControlForeground};
  for (std::size_t i = 1; i < 7; ++i) {
    const ThemeFamily& family = registry.families[i];
    const Rgba accent = family.light.color(T::Accent);
    // Both sets start from the light accent, the dark one too. Deriving the dark set from the dark
    // accent would give other colours and fail the comparison. Index 0 is light and 1 is dark, as
    // in themes.
    const ThemeColors derived[2] = {derive_theme_colors(accent, false), derive_theme_colors(accent, true)};
    const Theme* themes[2] = {&family.light, &family.dark};
    for (int d = 0; d < 2; ++d) {
      const Theme& theme = *themes[d];
      // The foreground follows the accent of the theme at hand, which is pinned separately for
      // light and dark, so it can't be taken from the derived set.
      EXPECT_EQ(theme.color(T::AccentForeground), black_or_white_text(theme.color(T::Accent))) << family.id;
      EXPECT_EQ(theme.color(T::FocusRing), theme.color(T::Accent)) << family.id;
      EXPECT_EQ(theme.color(T::RulerMarker), theme.color(T::Accent)) << family.id;
      EXPECT_EQ(theme.color(T::ElementHoverForeground), theme.color(T::Text)) << family.id;
      EXPECT_EQ(theme.color(T::ControlForeground), theme.color(T::Text)) << family.id;
      for (std::size_t t = 0; t < kThemeTokenCount; ++t) {
        const T token = token_at(t);
        if (std::ranges::find(pinned, token) != pinned.end()) continue;
        // One repair: Phố Cổ's light muted text is a step darker so that it
        // reads on the ochre desk.
        const bool repaired =
            family.id == "pho-co" && d == 0 &&
            (token == T::TextMuted || token == T::GridHeaderForeground || token == T::RulerLabel);
        // Only the direction of the repair is checked, so the exact shade may change as long as it
        // stays darker than the derived one.
        if (repaired) {
          EXPECT_LT(rgb_to_hsl(theme.colors[t]).lightness, rgb_to_hsl(derived[d][t]).lightness);
          continue;
        }
        EXPECT_EQ(theme.colors[t], derived[d][t])
            << family.id << (d ? " dark " : " light ") << token_name(token);
      }
    }
  }
}

TEST(ThemeRegistry, UserFilesFollowSortedByIdWithTheirWarnings) {
  ScratchFolder folder;
  write_file(folder / "b.toml", "name = \"Bee\"\n");
  // The extension matches in any case, and an empty name falls back to the id, which is the file
  // name without its extension.
  write_file(folder / "a.TOML", "name = \"\"\n[story]\nen = \"Only English\"\n");
  write_file(folder / "c.txt", "name = \"ignored\"\n");
  // This id is already taken by an embedded family, so the file is loaded as sen-user. The unknown
  // key is only counted in a warning, and the accent beside it still applies.
  write_file(folder / "sen.toml",
             "name = \"My Sen\"\n[[themes]]\nname = \"L\"\nappearance = \"light\"\n"
             "[themes.style]\n\"accent\" = \"#010203\"\n\"nope\" = \"#FFFFFF\"\n");
  write_file(folder / "broken.toml", "name = \n");
  // A lone E9 byte is not valid UTF-8. It follows the eight bytes of the name, the spaces, the
  // equals sign and the opening quote, hence index 8 in the message.
  write_file(folder / "latin1.toml", "name = \"\xE9\"\n");
  std::filesystem::create_directory(folder / "dir.toml");

  const ThemeRegistry registry = theme_registry_load(folder.path());
  // Seven embedded families plus a, b and sen. The text file is passed over without a warning,
  // while the two bad files and the folder named like a theme give one each.
  ASSERT_EQ(registry.families.size(), 10u);
  EXPECT_EQ(registry.families[7].id, "a");
  EXPECT_EQ(registry.families[7].display_name, "a");
  // The id drops the extension, but the path keeps its spelling from the disk.
  EXPECT_EQ(registry.families[7].path, folder / "a.TOML");
  EXPECT_EQ(theme_story_text(registry.families[7].story, false), "Only English");
  EXPECT_EQ(registry.families[8].id, "b");
  EXPECT_EQ(registry.families[8].display_name, "Bee");
  EXPECT_EQ(registry.families[9].id, "sen-user");
  EXPECT_EQ(registry.families[9].display_name, "My Sen");
  EXPECT_EQ(registry.families[9].light.color(T::Accent), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(registry.families[4].id, "sen");
  // A user file can't take over an embedded id: the plain id still leads to the embedded family,
  // and the user's own needs the suffix.
  EXPECT_EQ(theme_resolve_id(registry, "sen").index, 4u);
  EXPECT_EQ(theme_resolve_id(registry, "sen-user").index, 9u);

  ASSERT_EQ(registry.warnings.size(), 4u);
  // The order of the warnings is left open. With exactly four of them and each flag set, every
  // expected id appears once.
  bool saw[4] = {};
  for (const auto& [id, warning] : registry.warnings) {
    if (id == "sen-user") {
      EXPECT_EQ(warning.kind, ThemeWarningKind::Entry);
      // A warning about entries inside a file that did load has no path, while one about a file
      // that could not be loaded names it.
      EXPECT_EQ(warning.path, "");
      EXPECT_EQ(warning.unrecognized_keys, 1u);
      saw[0] = true;
    } else if (id == "broken") {
      EXPECT_EQ(warning.kind, ThemeWarningKind::Parse);
      EXPECT_EQ(warning.path, (folder / "broken.toml").string());
      saw[1] = true;
    } else if (id == "latin1") {
      EXPECT_EQ(warning.kind, ThemeWarningKind::Read);
      EXPECT_EQ(warning.message, "not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 8");
      saw[2] = true;
    } else if (id == "dir") {
      EXPECT_EQ(warning.message, "not a regular file");
      saw[3] = true;
    }
  }
  EXPECT_TRUE(saw[0] && saw[1] && saw[2] && saw[3]);
}

TEST(ThemeRegistry, UserFamiliesStopAtTheCap) {
  ScratchFolder folder;
  // The loop includes the cap itself, so it writes one file too many. Padding the number to four
  // digits makes text order the same as number order for the ids.
  for (std::size_t i = 0; i <= kUserThemeCap; ++i) {
    write_file(folder / fmt::format("t{:04}.toml", i), fmt::format("name = \"T{}\"\n", i));
  }
  // Failing files do not count toward the cap.
  write_file(folder / "bad.toml", "not toml");
  const ThemeRegistry registry = theme_registry_load(folder.path());
  EXPECT_EQ(registry.families.size(), 7u + kUserThemeCap);
  // The cap warning is found by its message, because bad.toml leaves a warning too and a folder
  // may be listed in any order.
  const auto cap_warning = std::ranges::find_if(registry.warnings, [](const auto& entry) {
    return entry.second.message == "too many user themes (cap 512), skipped";
  });
  ASSERT_NE(cap_warning, registry.warnings.end());
  EXPECT_EQ(cap_warning->second.kind, ThemeWarningKind::Read);
  EXPECT_TRUE(cap_warning->second.path.starts_with(folder.path().string()));
  // The warning is the last thing the scan did; the file it names was not loaded.
  EXPECT_EQ(&*cap_warning, &registry.warnings.back());
  // Which file is left out depends on the listing order, so its id is taken from the warning.
  const std::string skipped_id = cap_warning->first;
  for (const ThemeFamily& family : registry.families) EXPECT_NE(family.id, skipped_id);
  // Starts with the second user family, since the embedded ones keep their own order. The strict
  // comparison also rules out duplicate ids.
  for (std::size_t i = 8; i < registry.families.size(); ++i) {
    EXPECT_LT(registry.families[i - 1].id, registry.families[i].id);
  }
}

TEST(ThemeRegistry, ResolveIds) {
  ScratchFolder folder;
  write_file(folder / "velm-default.toml", "name = \"Mine\"\n");
  const ThemeRegistry registry = theme_registry_load(folder.path());
  ASSERT_EQ(registry.families.size(), 8u);
  EXPECT_EQ(registry.families[7].id, "velm-default-user");

  const ResolvedTheme none = theme_resolve_id(registry, std::nullopt);
  // Asking for no theme is not an error: it gives the first family and reports nothing missing.
  EXPECT_EQ(none.index, 0u);
  EXPECT_EQ(none.missing, std::nullopt);
  EXPECT_EQ(theme_resolve_id(registry, "velm-default").index, 0u);
  EXPECT_EQ(theme_resolve_id(registry, "velm-default-user").index, 7u);
  // No family has this id, yet it leads to thu-ha-noi and is not reported missing, so it works as
  // another name for that family.
  const ResolvedTheme renamed = theme_resolve_id(registry, "dem-ha-noi");
  EXPECT_EQ(renamed.index, 6u);
  EXPECT_EQ(renamed.missing, std::nullopt);
  const ResolvedTheme unknown = theme_resolve_id(registry, "no-such");
  // An unknown id falls back to the first family but is handed back in missing, so a caller can
  // tell this from a real choice.
  EXPECT_EQ(unknown.index, 0u);
  EXPECT_EQ(unknown.missing, "no-such");
  // Ids are case-sensitive: sen is a family, Sen is not.
  EXPECT_EQ(theme_resolve_id(registry, "Sen").missing, "Sen");
}

TEST(ThemeStoryText, LanguageFallbacks) {
  // A story is either a plain string, a pair of optional texts with Vietnamese first, or empty. A
  // missing language falls back to the other one, a plain string serves both, and only an empty
  // story gives nothing.
  const ThemeStory only_vi = ThemeStoryTexts{"vi text", std::nullopt};
  const ThemeStory only_en = ThemeStoryTexts{std::nullopt, "en text"};
  const ThemeStory both = ThemeStoryTexts{"vi text", "en text"};
  EXPECT_EQ(theme_story_text(only_vi, true), "vi text");
  EXPECT_EQ(theme_story_text(only_en, false), "en text");
  EXPECT_EQ(theme_story_text(both, true), "en text");
  EXPECT_EQ(theme_story_text(both, false), "vi text");
  EXPECT_EQ(theme_story_text(ThemeStory{std::string("plain")}, true), "plain");
  EXPECT_EQ(theme_story_text(ThemeStory{std::string("plain")}, false), "plain");
  EXPECT_EQ(theme_story_text(ThemeStory{}, false), std::nullopt);
}

}  // namespace
}  // namespace dozu_du

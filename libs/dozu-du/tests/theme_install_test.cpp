/*
 * Checks how theme text and picked theme files are saved into a themes folder: the name chosen,
 * the validation, the refusals and the place where the result lands. Apart from the stem test,
 * each test works in a ScratchFolder and compares the returned value or warning with what is
 * really on disk. The last two tests change environment variables, which belong to the whole
 * process, so their effect reaches any code that runs after them.
 */
#include "dozu_du/theme_install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "dozu_du/registry.hpp"
#include "theme_test_support.hpp"

namespace dozu_du {
namespace {

using dozu_du_test::read_file;
using dozu_du_test::ScratchFolder;
using dozu_du_test::write_file;
namespace fs = std::filesystem;

// Counts direct children only, subfolders included, so a leftover file shows up as a higher
// number. directory_iterator throws when the folder does not exist.
std::size_t entries_in(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(ThemeInstall, SameStemTwiceGetsTheNextFreeName) {
  ScratchFolder folder;
  // Neither level exists yet, so the first save has to create both.
  const fs::path themes = folder / "state" / "themes";
  // An empty name passes validation, and the display name then falls back to the stem that was
  // finally chosen, suffix included.
  const std::string text = "name = \"\"\n";
  for (const char* expected : {"ocean", "ocean-2", "ocean-3"}) {
    auto installed = theme_save_atomic(text, "ocean", themes);
    ASSERT_TRUE(installed.has_value()) << theme_warning_detail(installed.error());
    EXPECT_EQ(installed->stem, expected);
    EXPECT_EQ(installed->display_name, expected);
    EXPECT_EQ(installed->path, themes / (std::string(expected) + ".toml"));
    EXPECT_EQ(read_file(installed->path), text);
  }
  // Nothing else is left in the folder (no temporary files).
  EXPECT_EQ(entries_in(themes), 3u);
  auto named = theme_save_atomic("name = \"Ocean Blue\"\n", "ocean", themes);
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->display_name, "Ocean Blue");
  EXPECT_EQ(named->stem, "ocean-4");

  // The registry lists the installed files.
  const ThemeRegistry registry = theme_registry_load(themes);
  // The four saved files leave seven other families; with those at indices 0 to 6, ocean lands at
  // 7 and the total is 11.
  ASSERT_EQ(registry.families.size(), 11u);
  EXPECT_EQ(registry.families[7].id, "ocean");
}

TEST(ThemeInstall, TextIsValidatedBeforeAnythingIsWritten) {
  ScratchFolder folder;
  const fs::path themes = folder / "themes";
  struct Case {
    std::string bytes;
    ThemeWarningKind kind;
    std::string message_part;
  };
  // The text before \xC3 is 11 bytes long, so the lone lead byte sits at index 11. The last case
  // is one byte over the cap: 1048576 + 1 = 1048577.
  const Case cases[] = {
      {"story = \"no name\"\n", ThemeWarningKind::Parse, "`name`"},
      {"name = \"x\"\n\xC3", ThemeWarningKind::Parse, "incomplete utf-8 byte sequence from index 11"},
      {std::string(kThemeFileCap + 1, '#'), ThemeWarningKind::Read,
       "file too large (1048577 bytes, cap 1048576 bytes)"},
  };
  for (const Case& c : cases) {
    auto installed = theme_save_atomic(c.bytes, "ocean", themes);
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().kind, c.kind);
    // No target file has been chosen at this point, so the warning's path carries the requested
    // stem instead.
    EXPECT_EQ(installed.error().path, "ocean");
    EXPECT_NE(installed.error().message.find(c.message_part), std::string::npos) << installed.error().message;
    // Even the folder must be absent, so validation has to come before folder creation.
    EXPECT_FALSE(fs::exists(themes));
  }
}

TEST(ThemeInstall, TextAtTheCapWithUnknownKeysInstalls) {
  ScratchFolder folder;
  // The final newline matters: the padding added below must start on its own line to be read as a
  // comment. The size is then exactly the cap, which is still accepted.
  std::string text =
      "name = \"Big\"\n[[themes]]\nname = \"L\"\nappearance = \"light\"\n[themes.style]\n\"what\" = 1\n";
  text.resize(kThemeFileCap, '#');  // the rest is one long comment
  auto installed = theme_save_atomic(text, "big", folder.path());
  ASSERT_TRUE(installed.has_value()) << theme_warning_detail(installed.error());
  EXPECT_EQ(fs::file_size(installed->path), kThemeFileCap);
}

TEST(ThemeInstall, FolderAndNameFailures) {
  ScratchFolder folder;
  const std::string text = "name = \"x\"\n";

  write_file(folder / "blocked", "a file where the folder should be");
  // Since blocked is a regular file, no folder can be created beneath it. The warning then names
  // the folder, not the stem, and carries the system's error text.
  auto blocked = theme_save_atomic(text, "ocean", folder / "blocked" / "themes");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().kind, ThemeWarningKind::Read);
  EXPECT_EQ(blocked.error().path, (folder / "blocked" / "themes").string());
  EXPECT_NE(blocked.error().message.find("os error"), std::string::npos) << blocked.error().message;

  // An unknown folder would mean the working directory: refused.
  auto nowhere = theme_save_atomic(text, "ocean", fs::path());
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_EQ(nowhere.error().kind, ThemeWarningKind::Read);

  // Each stem is empty, a dot name or contains a separator. Joined to the themes folder, ../escape
  // would land in the scratch folder itself, which is where the check after the loop looks.
  for (const char* stem : {"", ".", "..", "../escape", "a/b"}) {
    auto bad = theme_save_atomic(text, stem, folder / "themes");
    ASSERT_FALSE(bad.has_value()) << stem;
    EXPECT_EQ(bad.error().message, "not a usable file name");
  }
  EXPECT_FALSE(fs::exists(folder / "escape.toml"));
}

TEST(ThemeInstall, AllNamesTakenCreatesNothing) {
  ScratchFolder folder;
  // Together, ocean.toml and ocean-2 to ocean-10000 make 10000 files, one for each name the save
  // may try. The unchanged count and the still empty ocean.toml show that nothing was added or
  // overwritten.
  write_file(folder / "ocean.toml", "");
  for (std::size_t n = 2; n <= kInstallNameTries; ++n)
    write_file(folder / fmt::format("ocean-{}.toml", n), "");
  auto installed = theme_save_atomic("name = \"x\"\n", "ocean", folder.path());
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().kind, ThemeWarningKind::Read);
  EXPECT_EQ(installed.error().path, folder.path().string());
  EXPECT_EQ(installed.error().message, "could not allocate a unique name for stem ocean after 10000 tries");
  EXPECT_EQ(entries_in(folder.path()), kInstallNameTries);
  EXPECT_EQ(read_file(folder / "ocean.toml"), "");
}

// Only the last extension is dropped, so a.b.toml gives a.b. A name that is not valid UTF-8, or a
// path without a file name, falls back to theme.
TEST(ThemeInstall, StemOfThePickedFile) {
  EXPECT_EQ(install_stem_for("/home/u/Downloads/ocean.toml"), "ocean");
  EXPECT_EQ(install_stem_for("/home/u/a.b.toml"), "a.b");
  EXPECT_EQ(install_stem_for("/home/u/\xFF.toml"), "theme");
  EXPECT_EQ(install_stem_for("/home/u/"), "theme");
}

// Runs alone in its process: the state directory is resolved once.
TEST(ThemeInstall, PickedFileGoesToTheStateThemesFolder) {
  ScratchFolder folder;
  // Has to be set before the first call that looks up the state directory, because a later change
  // would not be seen in this process.
  ASSERT_EQ(::setenv("VELM_STATE_DIR", (folder / "state").c_str(), 1), 0);
  write_file(folder / "Sunset.toml", "name = \"Sunset\"\n");
  auto installed = theme_install_file(folder / "Sunset.toml");
  ASSERT_TRUE(installed.has_value()) << theme_warning_detail(installed.error());
  EXPECT_EQ(installed->path, folder / "state" / "themes" / "Sunset.toml");
  EXPECT_EQ(user_themes_folder(), folder / "state" / "themes");

  // Sunset.json does not exist, yet the expected kind is Parse rather than Read: the name is
  // refused before the file's absence matters.
  auto json = theme_install_file(folder / "Sunset.json");
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error().kind, ThemeWarningKind::Parse);
}

// A suite of its own, so its process has not met a state folder before.
TEST(ThemeInstallWithoutState, UnknownStateFolderRefusesInstalling) {
  ScratchFolder folder;
  ::unsetenv("VELM_STATE_DIR");
  ::unsetenv("HOME");
  ::unsetenv("USERPROFILE");
  write_file(folder / "Sunset.toml", "name = \"Sunset\"\n");
  // The working directory becomes the scratch folder, so a save that fell back to a relative path
  // would show up in the entry count. It is put back before the assertions, since a failing ASSERT
  // leaves the test at once.
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  auto installed = theme_install_file(folder / "Sunset.toml");
  fs::current_path(before);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().kind, ThemeWarningKind::Read);
  EXPECT_EQ(installed.error().message, "no user themes folder: the state directory is unknown");
  // The one entry is the source file, Sunset.toml.
  EXPECT_EQ(entries_in(folder.path()), 1u);
  EXPECT_EQ(user_themes_folder(), std::nullopt);
}

}  // namespace
}  // namespace dozu_du

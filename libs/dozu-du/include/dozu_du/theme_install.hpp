#pragma once
// Installing a theme file the user picked into the user themes folder. The
// text is validated first, the name is chosen among free names, and the file
// appears whole under its name or not at all; an existing file is never
// replaced.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "dozu_du/theme_file.hpp"

namespace dozu_du {

// Names tried for one stem: the stem, then "-2" up to "-10000" appended.
inline constexpr std::size_t kInstallNameTries = 10000;

struct InstalledTheme {
  std::string display_name;  // the file's "name", or the chosen stem when that is empty
  std::string stem;          // the chosen name without ".toml"
  std::filesystem::path path;
};

// Installs the bytes as "<stem>.toml" (or the first free "<stem>-N.toml") in
// the folder, created when missing. Refuses text the theme reader refuses, and
// an empty folder path (it would mean the working directory).
std::expected<InstalledTheme, ThemeWarning> theme_save_atomic(std::string_view bytes, std::string_view stem,
                                                              const std::filesystem::path& folder);

// The stem an installed copy of the picked file starts from: its file stem,
// or "theme" when it has none that is valid UTF-8.
std::string install_stem_for(const std::filesystem::path& picked);

// Reads the picked file and installs it into the user themes folder; refused
// when the state directory is unknown.
std::expected<InstalledTheme, ThemeWarning> theme_install_file(const std::filesystem::path& picked);

}  // namespace dozu_du
